// Which way up a photo is meant to be shown. A camera stores the sensor's rows as they came and
// writes the way the phone was held into the photo's EXIF data (the Orientation tag, 1 to 8);
// the decoder turns and mirrors the pixels by it, so a portrait photo stored landscape comes out
// portrait wherever a picture is read.
#pragma once

#include <cstdint>
#include <span>

#include "platform/render/Texture.h"

namespace pm {

// The EXIF Orientation values: where the stored picture's first row and first column belong.
enum class ImageOrientation : int {
    Upright = 1,             // first row at the top, first column at the left
    Mirrored = 2,            // mirrored left to right
    UpsideDown = 3,          // turned half a turn
    MirroredUpsideDown = 4,  // mirrored top to bottom
    Transposed = 5,          // first row at the left, first column at the top
    TurnedRight = 6,         // shown after a quarter turn clockwise
    Transversed = 7,         // first row at the right, first column at the bottom
    TurnedLeft = 8,          // shown after a quarter turn anticlockwise
};

// The Orientation tag of a JPEG's first EXIF segment (APP1 "Exif"), looked for among the marker
// segments before the first scan; Upright when there is none. The data is hostile: every offset
// and count is checked against the bytes there are, and anything that does not read (a segment
// cut short, a wrong byte order mark, an IFD past the end, a tag of the wrong type, a value
// outside 1..8) counts as no orientation.
[[nodiscard]] ImageOrientation JpegExifOrientation(std::span<const std::uint8_t> jpeg);

// The same, for the TIFF structure inside the EXIF segment (after "Exif\0\0").
[[nodiscard]] ImageOrientation TiffOrientation(std::span<const std::uint8_t> tiff);

// True for the orientations that swap width and height (5 to 8).
[[nodiscard]] constexpr bool SwapsSides(ImageOrientation orientation) {
    return static_cast<int>(orientation) >= 5;
}

// `stored` as it is meant to be shown: turned and mirrored by `orientation`, its format and name
// kept (width and height swapped for 5 to 8). Upright gives a copy.
[[nodiscard]] Texture Oriented(const Texture& stored, ImageOrientation orientation);

}  // namespace pm
