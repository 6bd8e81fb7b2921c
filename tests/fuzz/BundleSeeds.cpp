// Writes the seeds of bundle_entries_fuzz into the folder named on the command line: bundles in
// the form the pack tool makes (a preview, a full pack, a locked pack), with small real PNG and
// JPEG pictures, as entries (BundleEntries.h).
#include <cstdio>
#include <fstream>
#include <string>

#include "BundleEntries.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/Texture.h"

namespace {

// Builds three bundles in memory, flattens each with JoinEntries and writes it as one file in the
// given folder. Picture supplies their images: red grows with x and green with y, so at width 24
// the last column's red is 23 * 255 / 24 = 244. Alpha falls by one per column, which matters only
// for the RGBA32 picture. A failed encode gives an empty string, and the entry is then written
// without bytes.
std::string Picture(int w, int h, bool jpeg, pm::TextureFormat format = pm::TextureFormat::RGB24) {
    pm::Texture t(w, h, format);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            t.SetPixel(x, y,
                       {static_cast<std::uint8_t>(x * 255 / w), static_cast<std::uint8_t>(y * 255 / h), 90,
                        static_cast<std::uint8_t>(255 - x)});
        }
    }
    const auto bytes = jpeg ? pm::EncodeJpeg(t) : pm::EncodePng(t);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

// Takes exactly one argument, a folder that must already exist, since opening a file stream
// creates no directories.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    using pm::net::ZipEntry;
    const std::string cover = Picture(24, 16, true);
    // The first two seeds leave the deflate flag at ZipEntry's default; the last sets it to false,
    // so its entries begin with 'S', as in "SDataHolder.json". Its JSON keys also differ in letter
    // case from the others'.
    const struct {
        const char* name;
        std::vector<ZipEntry> entries;
    } seeds[] = {
        {"preview",
         {{"DataHolder.json",
           R"({"imageCategories": [{"name": "Colour Waves", "sprite": "cover.jpg", "inAppId": "", "price": 0, "locked": false, "isPreview": true, "imageDataList": []}]})"},
          {"cover.jpg", cover}}},
        {"full",
         {{"DataHolder.json",
           R"({"imageCategories": [{"name": "Colour Waves", "sprite": "cover.jpg", "isPreview": false, "imageDataList": [{"sprite": "waves.jpg", "locked": false, "id": "pack_waves"}, {"sprite": "ribbon.png", "locked": true, "id": "pack_ribbon"}]}, {"name": "More", "sprite": "ribbon.png", "imageDataList": [{"sprite": "waves.jpg", "id": "pack_more"}]}]})"},
          {"cover.jpg", cover},
          {"waves.jpg", Picture(32, 20, true)},
          {"ribbon.png", Picture(12, 18, false, pm::TextureFormat::RGBA32)}}},
        {"locked-stored",
         {{"DataHolder.json",
           R"({"IMAGECATEGORIES": [{"Name": "Wood", "Sprite": "c.png", "InAppId": "pack_wood", "Price": 40, "Locked": true, "IsPreview": true}]})",
           false},
          {"c.png", Picture(8, 8, false), false}}},
    };
    for (const auto& seed : seeds) {
        // Binary mode keeps newline bytes inside the pictures unchanged on every platform. The
        // temporary stream closes at the end of the statement, and a file of the same name is
        // overwritten.
        std::ofstream(std::string(argv[1]) + "/" + seed.name, std::ios::binary)
            << pm::fuzz::JoinEntries(seed.entries);
    }
    return 0;
}
