// The EXIF orientation reader under libFuzzer: the input is taken both as a whole JPEG (the marker
// walk) and as the TIFF body of an EXIF segment placed in a JPEG's header (the directory walk),
// so the fuzzer reaches the IFD entries without having to find the JPEG framing first. Any bytes
// must give one of the eight orientations, never a read outside them; the orientation found turns
// a small picture, which must come out with its sides as the orientation says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/render/ImageOrientation.h"

namespace {

void Check(pm::ImageOrientation orientation) {
    const int value = static_cast<int>(orientation);
    if (value < 1 || value > 8) {
        std::abort();
    }
    pm::Texture picture(3, 2, pm::TextureFormat::RGB24);
    const pm::Texture shown = pm::Oriented(picture, orientation);
    const bool swap = pm::SwapsSides(orientation);
    if (shown.width() != (swap ? 2 : 3) || shown.height() != (swap ? 3 : 2)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    Check(pm::JpegExifOrientation(bytes));
    // The body in an APP1 segment of a JPEG's header; a segment holds at most 65533 bytes.
    const std::size_t body = size < 65525 ? size : 65525;
    std::vector<std::uint8_t> jpeg = {0xFF,
                                      0xD8,
                                      0xFF,
                                      0xE1,
                                      static_cast<std::uint8_t>((body + 8) >> 8),
                                      static_cast<std::uint8_t>(body + 8),
                                      'E',
                                      'x',
                                      'i',
                                      'f',
                                      0,
                                      0};
    jpeg.insert(jpeg.end(), data, data + body);
    Check(pm::JpegExifOrientation(jpeg));
    return 0;
}
