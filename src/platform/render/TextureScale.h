// Resampling a texture to a new size: point sampling (the save thumbnail) and bilinear (imported
// pictures larger than 512 pixels, pictures too large to cut). Named after the game's texture
// resampler. Also the flattening of a transparent picture onto a backdrop.
#pragma once

#include "platform/render/Texture.h"

namespace pm::TextureScale {

// Both map pixel centres onto pixel centres (destination pixel x samples the source at
// (x + 0.5) × srcWidth / width − 0.5), so a picture keeps its position when scaled and the result
// does not depend on the row order. The format is kept; RGBA is resampled with straight alpha.
// A size below 1 gives an empty texture; an empty source gives a zeroed one.
[[nodiscard]] Texture ScaledPoint(const Texture& source, int width, int height);
[[nodiscard]] Texture ScaledBilinear(const Texture& source, int width, int height);

// In place, as the game's resampler works: the texture object (and its name) stays, its pixels
// and size change.
void Point(Texture& texture, int width, int height);
void Bilinear(Texture& texture, int width, int height);

// The size of a width × height picture shrunk to fit within maxSide × maxSide, aspect kept (each
// side rounded, at least 1); the size itself when it fits already.
struct Size {
    int width = 0;
    int height = 0;
};
[[nodiscard]] Size FitWithin(int width, int height, int maxSide);

// Shrunk bilinearly to FitWithin(maxSide); a plain copy when it fits already. The name is kept.
// Bilinear taps average pixel pairs for shrinks up to one half, which covers every decodable
// picture brought to the largest playable size.
[[nodiscard]] Texture ScaledToFit(const Texture& source, int maxSide);

// RGB24: every pixel composited over `backdrop` by its alpha, so a transparent picture becomes
// an opaque one; an RGB24 source comes back as a copy. The name is kept.
[[nodiscard]] Texture Flattened(const Texture& source, Color32 backdrop);

}  // namespace pm::TextureScale
