// Resampling a texture to a new size: point sampling (the save thumbnail) and bilinear (imported
// pictures larger than 512 pixels). Named after the game's texture resampler.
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

}  // namespace pm::TextureScale
