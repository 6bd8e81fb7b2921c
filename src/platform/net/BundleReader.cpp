/*
 * Checks a zip archive held in memory and turns it into one JSON text plus decoded textures.
 * ReadBundle walks the entries once, in archive order, and puts the cheap tests first: what the
 * archive declares about an entry is judged before it is unpacked, and a picture's header before
 * it is decoded. Each failure returns at once, so a caller gets a whole Bundle or an error and
 * nothing in between. All working state is local to the call.
 */
#include "platform/net/BundleReader.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include "platform/render/ImageCodec.h"

namespace pm::net {
namespace {

nrbf::Error Fail(std::string message) {
    return nrbf::Error{std::move(message)};
}

// Only `s` is lowered, so the suffix must be given in lower case: "A.PNG" ends with ".png", but
// nothing ends with ".PNG".
bool EndsWith(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i]) {
            return false;
        }
    }
    return true;
}

bool IsPictureName(std::string_view name) {
    return EndsWith(name, ".png") || EndsWith(name, ".jpg") || EndsWith(name, ".jpeg");
}

// Closes the archive on each of ReadBundle's many returns. zip_discard also releases the source,
// which belongs to the archive once it is open.
struct ZipArchive {
    zip_t* archive = nullptr;
    ~ZipArchive() {
        if (archive) {
            zip_discard(archive);
        }
    }
};

// Big-endian, as JPEG stores its numbers: 0x01 0x02 gives 258. The caller makes sure that two
// bytes are there.
int Be16(const std::uint8_t* p) {
    return (p[0] << 8) | p[1];
}

}  // namespace

// The limit of 128 counts bytes, not characters. The leading dot test also covers "..", while dots
// further in, as in "a..png", are allowed.
bool IsPlainEntryName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') {
        return false;
    }
    for (const char c : name) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fall under the
        // control character test below.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '/' || c == '\\' || c == ':') {
            return false;
        }
    }
    return true;
}

bool PictureHeaderSize(std::span<const std::uint8_t> bytes, int& width, int& height) {
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes reach to the end of the height: signature 8, chunk length 4, chunk type 4, width 4,
    // height 4. Hence the offsets 16 and 20 below.
    if (bytes.size() >= 24 && std::equal(kPng, kPng + 8, bytes.begin())) {
        if (!(bytes[12] == 'I' && bytes[13] == 'H' && bytes[14] == 'D' && bytes[15] == 'R')) {
            return false;
        }
        const auto be32 = [&](std::size_t at) {
            return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                   (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
        };
        const std::uint32_t w = be32(16);
        const std::uint32_t h = be32(20);
        // Anything above this would turn negative in the casts to int.
        if (w > 0x7fffffffu || h > 0x7fffffffu) {
            return false;
        }
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return true;
    }
    if (bytes.size() < 4 || bytes[0] != 0xff || bytes[1] != 0xd8) {
        return false;
    }
    // From here `at` stands on the 0xff of a marker, first the one right after the two-byte start
    // of image. Each pass needs four bytes: the marker and the segment length behind it.
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xff) {
            return false;
        }
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xff) {
            ++at;  // fill byte
            continue;
        }
        // These markers stand alone, with no length behind them, so only their own two bytes are
        // skipped.
        if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
            at += 2;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda) {
            return false;  // image data or its end before any frame header
        }
        // The length counts its own two bytes but not the marker. A segment at 2 with length 16
        // therefore ends at 20, where the next marker is due.
        const int length = Be16(&bytes[at + 2]);
        if (length < 2 || at + 2 + static_cast<std::size_t>(length) > bytes.size()) {
            return false;
        }
        // The start-of-frame markers. The three left out share their range but carry Huffman
        // tables (c4), a reserved extension (c8) and arithmetic coding conditions (cc).
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            // Length 2, precision 1, height 2 and width 2 make 7. With the bounds check above,
            // this keeps the reads up to at + 8 inside the data. Height comes before width.
            if (length < 7) {
                return false;
            }
            height = Be16(&bytes[at + 5]);
            width = Be16(&bytes[at + 7]);
            return true;
        }
        at += 2 + static_cast<std::size_t>(length);
    }
    return false;
}

nrbf::Result<Bundle> ReadBundle(std::span<const std::uint8_t> zip, const BundleLimits& limits) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads straight from `zip`, which must stay
    // valid until this function returns.
    zip_source_t* source = zip_source_buffer_create(zip.data(), zip.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return Fail("the bundle cannot be opened");
    }
    ZipArchive archive;
    archive.archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive.archive) {
        std::string why = zip_error_strerror(&error);
        // A failed open leaves the source with the caller; after a successful one, freeing it here
        // would release it twice.
        zip_source_free(source);
        zip_error_fini(&error);
        return Fail("the bundle is not a readable zip archive (" + why + ")");
    }
    zip_error_fini(&error);
    const zip_int64_t count = zip_get_num_entries(archive.archive, 0);
    if (count < 0 || static_cast<std::size_t>(count) > limits.maxEntries) {
        return Fail("the bundle holds " + std::to_string(count) + " entries, more than " +
                    std::to_string(limits.maxEntries));
    }
    Bundle bundle;
    // A flag of its own, because an empty DataHolder.json leaves the same empty string as a
    // missing one.
    bool haveDataHolder = false;
    std::set<std::string> seen;
    std::size_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // libzip marks which fields it could fill. Name and size must be known, since the rules
        // below rest on them.
        if (zip_stat_index(archive.archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE)) {
            return Fail("entry " + std::to_string(i) + " of the bundle cannot be read");
        }
        const std::string name = stat.name;
        if (!IsPlainEntryName(name)) {
            return Fail("entry \"" + name + "\" is not a plain file name (folders and paths are refused)");
        }
        // Names are compared exactly, so "A.png" and "a.png" are two entries. Without this test a
        // second DataHolder.json would replace the first, and a second picture would be dropped by
        // emplace.
        if (!seen.insert(name).second) {
            return Fail("entry \"" + name + "\" appears twice");
        }
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
            return Fail("entry \"" + name + "\" is encrypted");
        }
        const bool isDataHolder = name == kDataHolderEntry;
        if (!isDataHolder && !IsPictureName(name)) {
            return Fail("entry \"" + name + "\" is neither DataHolder.json nor a picture");
        }
        const std::size_t cap = isDataHolder ? limits.maxDataHolderBytes : limits.maxEntryBytes;
        if (stat.size > cap) {
            return Fail("entry \"" + name + "\" is " + std::to_string(stat.size) + " bytes, more than " +
                        std::to_string(cap));
        }
        // Declared sizes are summed before unpacking. With the default limits, ten pictures of 16
        // MiB fill the 160 MiB exactly, and one further byte in a later entry refuses the bundle.
        total += static_cast<std::size_t>(stat.size);
        if (total > limits.maxTotalBytes) {
            return Fail("the bundle's entries are larger than " + std::to_string(limits.maxTotalBytes) +
                        " bytes");
        }
        zip_file_t* file = zip_fopen_index(archive.archive, static_cast<zip_uint64_t>(i), 0);
        if (!file) {
            return Fail("entry \"" + name + "\" cannot be opened");
        }
        // The spare byte shows up an entry that unpacks to more than it declares: for a declared
        // 10, a read that returns 11 is refused below.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.size) + 1);
        const zip_int64_t got = zip_fread(file, bytes.data(), bytes.size());
        zip_fclose(file);
        if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
            return Fail("entry \"" + name + "\" does not hold the size it declares");
        }
        bytes.resize(static_cast<std::size_t>(got));
        if (isDataHolder) {
            bundle.dataHolderJson.assign(bytes.begin(), bytes.end());
            haveDataHolder = true;
            continue;
        }
        int width = 0;
        int height = 0;
        if (!PictureHeaderSize(bytes, width, height)) {
            return Fail("picture \"" + name + "\" has no readable PNG or JPEG header");
        }
        // A side equal to the limit passes. Zero is caught too: a JPEG frame header may give its
        // height as 0.
        if (width <= 0 || height <= 0 || width > limits.maxPictureSide || height > limits.maxPictureSide) {
            return Fail("picture \"" + name + "\" is " + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels, more than " +
                        std::to_string(limits.maxPictureSide) + " on a side");
        }
        std::string why;
        // The decoded size is held against the header's, since only the header's was checked
        // against the limit. A header of 800 x 600 accepts a texture of 600 x 800 as well.
        std::optional<Texture> texture = DecodeImage(bytes, &why);
        // A JPEG's EXIF orientation may turn it a quarter: its sides then swap.
        const bool sizeAsHeader = texture && ((texture->width() == width && texture->height() == height) ||
                                              (texture->width() == height && texture->height() == width));
        if (!sizeAsHeader) {
            return Fail("picture \"" + name + "\" cannot be decoded" + (why.empty() ? "" : ": " + why));
        }
        // IsPictureName has ensured an extension, so rfind finds a dot; "a.b.png" becomes "a.b".
        // The map key keeps the extension, so a.png and a.jpg can both be stored.
        texture->name = name.substr(0, name.rfind('.'));
        bundle.pictures.emplace(name, std::make_shared<Texture>(std::move(*texture)));
    }
    // Asked only after the loop, as DataHolder.json may stand anywhere in the archive. An empty
    // archive ends here too.
    if (!haveDataHolder) {
        return Fail("the bundle has no DataHolder.json");
    }
    return bundle;
}

}  // namespace pm::net
