// The vector fill's sampling (private to the fill's files): the arithmetic every path shares and
// the kernels, the row loops that carry nearly all of the per-pixel cost.
//
// The kernels come in three sets, one file each: SSSE3 (VectorFillSsse3.cpp, on x86-64 CPUs that
// have it, chosen at run time), SSE2 (VectorFillSse2.cpp, every x86-64 CPU) and generic
// (VectorFillGeneric.cpp: the compiler's generic vectors, which GCC and Clang lower to NEON on
// phones; it is built everywhere, so x86-64 machines can run the phones' path too). All three
// give the same bytes, 16 at a time.
//
// Interpolation weights have 7 bits, as pixman's: w in 0..127 for the second sample and 128 − w
// for the first, so that SSSE3's multiply-add of unsigned by signed bytes takes a weight pair at
// once. Every path computes exactly (a × (128 − w) + b × w + 64) >> 7, so results do not depend
// on the CPU.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/render/VectorFill.h"
#include "platform/render/VectorFillContour.h"

namespace pm::vector_fill {

inline constexpr int kWeightShift = 7;
inline constexpr unsigned kWeightOne = 1u << kWeightShift;

// Bytes the row buffers keep spare at their end, so that the row loops may run their last 16-byte
// step past `count` instead of finishing byte by byte.
inline constexpr std::size_t kRowSlack = 32;

inline std::uint8_t LerpByte(unsigned a, unsigned b, unsigned w) {
    return static_cast<std::uint8_t>((a * (kWeightOne - w) + b * w + kWeightOne / 2) >> kWeightShift);
}

// (a × b) / 255, rounded, for bytes.
inline std::uint32_t MulDiv255(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Splits a sample position into a whole index and a weight in 1/128 for the next index.
inline void SplitPosition(double position, int& index, int& weight) {
    // Positions stay within a few sprite widths of the fill; the clamp only keeps the integer
    // conversion defined.
    position = std::clamp(position, -1e6, 1e6);
    const int truncated = static_cast<int>(position);
    index = truncated - (position < truncated ? 1 : 0);
    weight = static_cast<int>((position - index) * kWeightOne + 0.5);
    if (weight == static_cast<int>(kWeightOne)) {
        ++index;
        weight = 0;
    }
}

inline void StorePixel(std::uint8_t* out, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                       std::uint32_t a) {
    out[0] = static_cast<std::uint8_t>(r);
    out[1] = static_cast<std::uint8_t>(g);
    out[2] = static_cast<std::uint8_t>(b);
    out[3] = static_cast<std::uint8_t>(a);
}

// Pixels [x, count) of a merged row (see FillKernels::mergeRow), one at a time: the end every
// kernel finishes with.
inline void MergeRowFrom(int x, const std::uint8_t* line, int bpp, const std::uint8_t* coverage, int count,
                         std::uint8_t* out) {
    for (; x < count; ++x) {
        const std::uint8_t* p = line + static_cast<std::size_t>(x) * bpp;
        StorePixel(out + 4 * x, p[0], p[1], p[2], bpp == 3 ? coverage[x] : MulDiv255(p[3], coverage[x]));
    }
}

// The fill: a region of a texture; reads outside the region clamp to its edge pixels.
struct FillImage {
    const std::uint8_t* pixels = nullptr;
    std::size_t byteCount = 0;
    int textureWidth = 0;
    int bpp = 4;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive region bounds

    const std::uint8_t* Row(int y) const {
        return pixels + static_cast<std::size_t>(std::clamp(y, y0, y1)) * textureWidth * bpp;
    }
    const std::uint8_t* At(int x, int y) const {
        return Row(y) + static_cast<std::size_t>(std::clamp(x, x0, x1)) * bpp;
    }
};

// A sample map from output pixels to the fill's pixel-index space (the value at whole-number
// (i, j) is the fill's pixel (i, j)), following the pieces' bounding-box mapping.
struct SampleMap {
    double xx, xy, x0;  // X = xx·dx + xy·dy + x0
    double yx, yy, y0;  // Y = yx·dx + yy·dy + y0
};

SampleMap MakeSampleMap(const SpriteFrame& frame, const FillTransform& m, int fillWidth, int fillHeight);

// One instruction set's row loops.
struct FillKernels {
    FillPath path;
    // ResolveCoverageRow* of VectorFillRaster.h.
    void (*resolveCoverageRow)(std::int32_t* acc, std::uint8_t* flags, int firstBlock, int lastBlock,
                               std::uint8_t* coverage);
    // out[i] = lerp(a[i], b[i]) with weight w in 0..127. With `overrun`, the last step may read and
    // write up to 15 bytes past `count`; the caller guarantees they exist and that the extra output
    // is dispensable.
    void (*lerpBytes)(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t count,
                      unsigned w, bool overrun);
    // The same with a weight per byte, given as (128 − w, w) byte pairs, always with overrun (of
    // `pairs` too).
    void (*lerpBytesWeighted)(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* pairs,
                              std::uint8_t* out, std::size_t count);
    // Writes one output row from fill bytes `line` (the fill's format, one pixel per output pixel,
    // readable 4 bytes past the end) and the coverage row: colour as sampled, alpha = the fill's
    // alpha × coverage.
    void (*mergeRow)(const std::uint8_t* line, int bpp, const std::uint8_t* coverage, int count,
                     std::uint8_t* out);
    // The 1:1 case of the row loop in one pass, for RGB fills: output pixels [x0, x1) of one row
    // sample fill column dx + shift (clamped to the region) of rows r0 and r1 blended by wy.
    // Null where the instruction set has no such loop; the fill then blends and merges in turn.
    void (*blendMergeRgbRow)(const FillImage& image, const std::uint8_t* r0, const std::uint8_t* r1,
                             unsigned wy, int shift, const std::uint8_t* coverage, int x0, int x1,
                             std::uint8_t* out);
};

extern const FillKernels kGenericKernels;
#if defined(__SSE2__)
extern const FillKernels kSse2Kernels;
extern const FillKernels kSsse3Kernels;
// Four pixels at a time from pixel x on (MergeRow of the SSE2 set, which the SSSE3 set continues).
void MergeRowSse2From(int x, const std::uint8_t* line, int bpp, const std::uint8_t* coverage, int count,
                      std::uint8_t* out);
#endif

// The kernels fills use now (see ActiveFillPath).
const FillKernels& ActiveKernels();

// Columns of the blended fill row [first, first + count), clamped to the region: the middle run
// is contiguous in the fill, the ends repeat the edge pixels. wy weighs row r1 against r0.
void BlendColumns(const FillKernels& kernels, const FillImage& image, const std::uint8_t* r0,
                  const std::uint8_t* r1, unsigned wy, int first, int count, std::uint8_t* out);

}  // namespace pm::vector_fill
