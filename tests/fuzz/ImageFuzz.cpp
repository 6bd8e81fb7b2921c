// The picture decoder under libFuzzer, through the game's own entry points: DecodeImage (the
// catalogue's, the packs' and the saved lists' pictures) and DecodeImageReduced at the import's
// 512 and a thumbnail's 64 pixels, PNG and JPEG, the EXIF orientation of a JPEG included. Any
// bytes must give a picture or a refusal, never a crash, a leak or an overrun; a picture must be
// what its size says, and the reduced decode of a picture that decodes whole must come out with
// the same size as shown and a longer side in the range the reduction promises. A PNG whose chunk
// checksums a mutation broke is decoded a second time with them mended, so the fuzzer reaches
// the decoder behind libpng's checks instead of stopping at them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "platform/render/ImageCodec.h"

namespace {

void CheckTexture(const pm::Texture& t) {
    if (t.width() < 1 || t.height() < 1 || t.width() > pm::kMaxImageSide || t.height() > pm::kMaxImageSide) {
        std::abort();
    }
    if (t.format() != pm::TextureFormat::RGB24 && t.format() != pm::TextureFormat::RGBA32) {
        std::abort();
    }
    if (t.data().size() != t.rowBytes() * static_cast<std::size_t>(t.height())) {
        std::abort();
    }
}

void CheckReduced(const pm::ReducedImage& image, int minLongerSide, const std::optional<pm::Texture>& whole) {
    CheckTexture(image.texture);
    const int w = image.texture.width(), h = image.texture.height();
    if (w > image.sourceWidth || h > image.sourceHeight) {
        std::abort();  // a reduction never grows a side
    }
    const int sourceLonger = std::max(image.sourceWidth, image.sourceHeight);
    const int longer = std::max(w, h);
    if (longer < std::min(minLongerSide, sourceLonger)) {
        std::abort();  // reduced below what was asked for
    }
    if (sourceLonger >= 2 * minLongerSide && longer >= 2 * minLongerSide) {
        std::abort();  // left twice too large
    }
    if (whole && (whole->width() != image.sourceWidth || whole->height() != image.sourceHeight ||
                  whole->format() != image.texture.format())) {
        std::abort();  // the two roads disagree on the picture's size as shown, or its format
    }
}

// The PNG with every chunk's CRC made right; false when it is no PNG or nothing was wrong.
bool MendPngChecksums(std::vector<std::uint8_t>& png) {
    static const auto table = [] {
        std::vector<std::uint32_t> t(256);
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    if (pm::DetectImageFormat(png) != pm::ImageFileFormat::Png) {
        return false;
    }
    bool mended = false;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                                   (std::size_t{png[at + 2]} << 8) | png[at + 3];
        if (length > png.size() - at - 12) {
            break;
        }
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::size_t i = at + 4; i < at + 8 + length; ++i) {
            crc = table[(crc ^ png[i]) & 0xFF] ^ (crc >> 8);
        }
        crc ^= 0xFFFFFFFFu;
        std::uint8_t* stored = &png[at + 8 + length];
        const std::uint8_t want[4] = {static_cast<std::uint8_t>(crc >> 24),
                                      static_cast<std::uint8_t>(crc >> 16),
                                      static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
        if (!std::equal(want, want + 4, stored)) {
            std::copy(want, want + 4, stored);
            mended = true;
        }
        at += 12 + length;
    }
    return mended;
}

void Decode(std::span<const std::uint8_t> bytes) {
    const std::optional<pm::Texture> whole = pm::DecodeImage(bytes);
    if (whole) {
        CheckTexture(*whole);
    }
    for (const int minLongerSide : {512, 64}) {
        const std::optional<pm::ReducedImage> reduced = pm::DecodeImageReduced(bytes, minLongerSide);
        if (whole && !reduced) {
            std::abort();  // what decodes whole decodes reduced
        }
        if (reduced) {
            CheckReduced(*reduced, minLongerSide, whole);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Decode(std::span<const std::uint8_t>(data, size));
    std::vector<std::uint8_t> mended(data, data + size);
    if (MendPngChecksums(mended)) {
        Decode(mended);
    }
    return 0;
}
