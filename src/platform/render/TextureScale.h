// Resampling a texture to a new size: point sampling (the save thumbnail) and bilinear (imported
// pictures larger than 512 pixels, pictures too large to cut). Named after the game's texture
// resampler. Also the flattening of a transparent picture onto a backdrop, and the bilinear line
// sampler the software renderer draws turned sprites with.
#pragma once

#include <cstdint>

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

// A premultiplied r, g, b, a image, rows from the top (one level of the renderer's chain of
// halvings), and the texel rectangle [sLo, sHi) × [tLo, tHi) a line samples: taps outside it
// repeat its edge, so nothing bleeds in from beside a sprite.
struct PremultipliedImage {
    const std::uint8_t* px = nullptr;
    int width = 0;  // pixels per row
    int sLo = 0, sHi = 0, tLo = 0, tHi = 0;
};

// Fixed-point texel coordinates: 16 fraction bits; integer values fall on texel centres.
inline constexpr int kSampleFractionBits = 16;

enum class SamplePath {
    Fastest,  // SSE2 where the build has it (every x86-64 CPU), else generic
    Generic,  // plain integer code, as phones run it
};

// Makes Fastest mean Generic for the whole process while `on` (tests run the phones' path
// through the renderer this way).
void ForceGenericSampling(bool on);

// `count` pixels along a line: pixel i samples the image bilinearly at (s + i·ds, t + i·dt)
// (fixed point), with 7-bit weights (a × (128 − w) + b × w, across then down, in integers),
// rounded to premultiplied bytes, back to straight alpha by a table of 255 / a and times `tint`,
// as ARGB8888 words (no alpha: 0). Integers throughout, so both paths give the same words.
void SampleLine(const PremultipliedImage& image, std::int32_t s, std::int32_t t, std::int32_t ds,
                std::int32_t dt, int count, Color32 tint, std::uint32_t* out,
                SamplePath path = SamplePath::Fastest);

}  // namespace pm::TextureScale
