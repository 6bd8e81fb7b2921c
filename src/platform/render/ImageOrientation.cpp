#include "platform/render/ImageOrientation.h"

#include <cstring>
#include <vector>

namespace pm {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::size_t kIfdEntryBytes = 12;

// Reads 16 and 32-bit numbers of the TIFF's byte order; the caller has checked the bounds.
struct TiffReader {
    std::span<const std::uint8_t> bytes;
    bool littleEndian = false;

    std::uint16_t U16(std::size_t at) const {
        const unsigned a = bytes[at];
        const unsigned b = bytes[at + 1];
        return static_cast<std::uint16_t>(littleEndian ? (b << 8) | a : (a << 8) | b);
    }
    std::uint32_t U32(std::size_t at) const {
        const std::uint32_t hi = U16(at);
        const std::uint32_t lo = U16(at + 2);
        return littleEndian ? (lo << 16) | hi : (hi << 16) | lo;
    }
};

}  // namespace

ImageOrientation TiffOrientation(std::span<const std::uint8_t> tiff) {
    // Header: "II" or "MM", 42, the offset of the first IFD (which describes the main picture).
    if (tiff.size() < 8) {
        return ImageOrientation::Upright;
    }
    TiffReader in{tiff, false};
    if (tiff[0] == 'I' && tiff[1] == 'I') {
        in.littleEndian = true;
    } else if (!(tiff[0] == 'M' && tiff[1] == 'M')) {
        return ImageOrientation::Upright;
    }
    if (in.U16(2) != 42) {
        return ImageOrientation::Upright;
    }
    // 64-bit sizes: an offset near 4 GiB plus an entry does not wrap.
    const std::uint64_t size = tiff.size();
    const std::uint64_t ifd = in.U32(4);
    if (ifd + 2 > size) {
        return ImageOrientation::Upright;
    }
    const std::uint64_t count = in.U16(static_cast<std::size_t>(ifd));
    for (std::uint64_t k = 0; k < count; ++k) {
        const std::uint64_t entry = ifd + 2 + k * kIfdEntryBytes;
        if (entry + kIfdEntryBytes > size) {
            break;  // a directory cut short: what is there has no orientation
        }
        const auto at = static_cast<std::size_t>(entry);
        if (in.U16(at) != kOrientationTag) {
            continue;
        }
        // One SHORT, held in the first two bytes of the value field.
        if (in.U16(at + 2) != kTypeShort || in.U32(at + 4) < 1) {
            return ImageOrientation::Upright;
        }
        const int value = in.U16(at + 8);
        return value >= 1 && value <= 8 ? static_cast<ImageOrientation>(value) : ImageOrientation::Upright;
    }
    return ImageOrientation::Upright;
}

ImageOrientation JpegExifOrientation(std::span<const std::uint8_t> jpeg) {
    static constexpr std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    const std::size_t n = jpeg.size();
    if (n < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) {
        return ImageOrientation::Upright;
    }
    std::size_t i = 2;
    while (i + 4 <= n) {
        if (jpeg[i] != 0xFF) {
            return ImageOrientation::Upright;
        }
        const std::uint8_t marker = jpeg[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // segments without a length
            i += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {
            return ImageOrientation::Upright;  // the picture data begins: no EXIF before it
        }
        const std::size_t length = (static_cast<std::size_t>(jpeg[i + 2]) << 8) | jpeg[i + 3];
        if (length < 2 || length > n - i - 2) {
            return ImageOrientation::Upright;
        }
        if (marker == 0xE1 && length >= 2 + sizeof kExif &&
            std::memcmp(&jpeg[i + 4], kExif, sizeof kExif) == 0) {
            // The first EXIF segment is the photo's; offsets inside it count from the TIFF header.
            return TiffOrientation(jpeg.subspan(i + 4 + sizeof kExif, length - 2 - sizeof kExif));
        }
        i += 2 + length;
    }
    return ImageOrientation::Upright;
}

Texture Oriented(const Texture& stored, ImageOrientation orientation) {
    const int w = stored.width();
    const int h = stored.height();
    if (orientation == ImageOrientation::Upright || stored.empty()) {
        return stored;
    }
    const bool swap = SwapsSides(orientation);
    const int outW = swap ? h : w;
    const int outH = swap ? w : h;
    const int bpp = stored.bytesPerPixel();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(outW) * outH * bpp);
    const std::uint8_t* src = stored.data().data();
    // In picture terms, rows counted from the top: shown pixel (x, y) comes from stored (sx, sy).
    // Texture rows are stored bottom-up, hence the flips of the row index on both sides.
    for (int y = 0; y < outH; ++y) {
        std::uint8_t* out = pixels.data() + static_cast<std::size_t>(outH - 1 - y) * outW * bpp;
        for (int x = 0; x < outW; ++x) {
            int sx = x;
            int sy = y;
            switch (orientation) {
                case ImageOrientation::Upright:
                    break;
                case ImageOrientation::Mirrored:
                    sx = w - 1 - x;
                    break;
                case ImageOrientation::UpsideDown:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                case ImageOrientation::MirroredUpsideDown:
                    sy = h - 1 - y;
                    break;
                case ImageOrientation::Transposed:
                    sx = y;
                    sy = x;
                    break;
                case ImageOrientation::TurnedRight:
                    sx = y;
                    sy = h - 1 - x;
                    break;
                case ImageOrientation::Transversed:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                case ImageOrientation::TurnedLeft:
                    sx = w - 1 - y;
                    sy = x;
                    break;
            }
            std::memcpy(out + static_cast<std::size_t>(x) * bpp,
                        src + (static_cast<std::size_t>(h - 1 - sy) * w + sx) * bpp, bpp);
        }
    }
    Texture result(outW, outH, stored.format(), std::move(pixels));
    result.name = stored.name;
    return result;
}

}  // namespace pm
