#include "platform/render/VectorFillRaster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <glm/geometric.hpp>

#include "platform/render/VectorFillContour.h"

namespace pm::vector_fill {

using glm::vec2;

namespace {

// floor and ceil for the small, finite values of the raster (std::floor is a library call on
// plain x86-64).
inline int FloorInt(float v) {
    const int i = static_cast<int>(v);
    return i - (v < static_cast<float>(i) ? 1 : 0);
}
inline int CeilInt(float v) {
    const int i = static_cast<int>(v);
    return i + (v > static_cast<float>(i) ? 1 : 0);
}

inline std::int32_t ToFixed(float v) {
    const float f = v * static_cast<float>(kOne);
    return static_cast<std::int32_t>(f + std::copysign(0.5f, f));  // round half away, no branch
}

}  // namespace

void Raster::Line(vec2 p0, vec2 p1) {
    if (p0.y == p1.y) {
        return;
    }
    float dir = 1.0f;
    if (p0.y > p1.y) {
        std::swap(p0, p1);
        dir = -1.0f;
    }
    // Everything lies inside the raster by construction; clamping only guards the buffer (a
    // cell index up to width + 1 is in range). min/max rather than std::clamp: no branches.
    const float maxX = static_cast<float>(width);
    p0.x = std::min(std::max(p0.x, 0.0f), maxX);
    p1.x = std::min(std::max(p1.x, 0.0f), maxX);
    const float dxdy = (p1.x - p0.x) / (p1.y - p0.y);
    const int rows = height;
    const float yEnd = std::min(p1.y, static_cast<float>(rows));
    const float yStart = p0.y;
    float x = p0.x;
    int y = FloorInt(yStart);
    if (y < 0) {
        x -= yStart * dxdy;
        y = 0;
    }
    // Locals, so that the stores below cannot make the compiler reload the members.
    std::int32_t* const cells = acc;
    std::uint8_t* const blockFlags = touched;
    const std::size_t cellStride = static_cast<std::size_t>(stride);
    const std::size_t flagStride = cellStride >> kBlockShift;
    const int column = FloorInt(std::min(p0.x, p1.x));
    if (CeilInt(std::max(p0.x, p1.x)) <= column + 1) {
        // The whole line within one pixel column (the usual case for steep lines): every row
        // splits its height between that cell and the next by the crossing's mean position.
        const float left = static_cast<float>(column);
        for (float fy = static_cast<float>(y); y < rows && fy < yEnd; ++y, fy += 1.0f) {
            const float top = std::min(fy + 1.0f, yEnd);
            const float d = (top - std::max(fy, yStart)) * dir;
            const float xNext = p0.x + dxdy * (top - yStart);
            const std::int32_t total = ToFixed(d);
            const std::int32_t right = ToFixed(d * (0.5f * (x + xNext) - left));
            std::int32_t* row = cells + static_cast<std::size_t>(y) * cellStride;
            row[column] += total - right;
            row[column + 1] += right;
            std::uint8_t* flags = blockFlags + static_cast<std::size_t>(y) * flagStride;
            flags[column >> kBlockShift] = 1;
            flags[(column + 1) >> kBlockShift] = 1;
            x = xNext;
        }
        return;
    }
    for (; y < rows && static_cast<float>(y) < yEnd; ++y) {
        std::int32_t* row = cells + static_cast<std::size_t>(y) * cellStride;
        std::uint8_t* flags = blockFlags + static_cast<std::size_t>(y) * flagStride;
        const float dy = std::min(static_cast<float>(y + 1), yEnd) - std::max(static_cast<float>(y), yStart);
        // From the line's start rather than from x, so that rows do not wait on each other.
        const float along = std::min(static_cast<float>(y + 1), yEnd) - yStart;
        const float xNext = std::min(std::max(p0.x + dxdy * along, 0.0f), maxX);
        const float d = dy * dir;
        const std::int32_t total = ToFixed(d);
        const float x0 = std::min(x, xNext);
        const float x1 = std::max(x, xNext);
        const int x0i = FloorInt(x0);
        const int x1i = CeilInt(x1);
        if (x1i <= x0i + 1) {
            // Within one pixel column: split by the crossing's mean position.
            const std::int32_t right = ToFixed(d * (0.5f * (x + xNext) - static_cast<float>(x0i)));
            row[x0i] += total - right;
            row[x0i + 1] += right;
            flags[x0i >> kBlockShift] = 1;
            flags[(x0i + 1) >> kBlockShift] = 1;
        } else {
            // Across several columns: a triangle in the first, trapezoids in between, the
            // rest in the last.
            const float s = 1.0f / (x1 - x0);
            const float x0f = x0 - static_cast<float>(x0i);
            const float a0 = 0.5f * s * (1.0f - x0f) * (1.0f - x0f);
            const float x1f = x1 - static_cast<float>(x1i) + 1.0f;
            const float am = 0.5f * s * x1f * x1f;
            const std::int32_t first = ToFixed(d * a0);
            const std::int32_t last = ToFixed(d * am);
            std::int32_t added = first + last;
            row[x0i] += first;
            if (x1i > x0i + 2) {
                const float a1 = s * (1.5f - x0f);
                const std::int32_t second = ToFixed(d * (a1 - a0));
                const std::int32_t step = ToFixed(d * s);
                row[x0i + 1] += second;
                added += second;
                for (int xi = x0i + 2; xi < x1i - 1; ++xi) {
                    row[xi] += step;
                    added += step;
                }
            }
            row[x1i - 1] += total - added;  // the remainder keeps the row's sum exact
            row[x1i] += last;
            for (int b = x0i >> kBlockShift; b <= x1i >> kBlockShift; ++b) {
                flags[b] = 1;
            }
        }
        x = xNext;
    }
}

void Raster::Curve(vec2 p0, vec2 p1, vec2 p2, vec2 p3) {
    // Uniform steps: the distance to the chords is at most ¾ · max|second difference| / n².
    const vec2 dd0 = p0 - 2.0f * p1 + p2;
    const vec2 dd1 = p1 - 2.0f * p2 + p3;
    const float dd = std::sqrt(std::max(glm::dot(dd0, dd0), glm::dot(dd1, dd1)));
    const int n =
        std::clamp(static_cast<int>(std::ceil(std::sqrt(0.75f * dd / kFlatteningTolerancePx))), 1, 500);
    vec2 previous = p0;
    const Cubic c{p0, p1, p2, p3};
    for (int i = 1; i < n; ++i) {
        const vec2 p = CubicAt(c, static_cast<float>(i) / n);
        Line(previous, p);
        previous = p;
    }
    Line(previous, p3);
}

namespace {

// The walk over a row's blocks shared by both versions: runs of untouched blocks repeat the
// level reached so far; `resolveBlock(cells, coverage, sum)` turns one touched block's cells
// into coverage bytes, zeroes them and returns the running sum after them.
template <class ResolveBlock>
inline void ResolveRow(std::int32_t* acc, std::uint8_t* flags, int firstBlock, int lastBlock,
                       std::uint8_t* coverage, ResolveBlock resolveBlock) {
    std::int32_t sum = 0;
    std::uint8_t level = 0;  // CoverageByte(sum), which an untouched block repeats
    for (int b = firstBlock; b <= lastBlock; ++b) {
        if (flags[b] == 0) {
            // A run of untouched blocks (ends at lastBlock at the latest): one level throughout.
            int end = b + 1;
            while (flags[end] == 0) {
                ++end;
            }
            FillBlocks(coverage, b, end, level);
            b = end - 1;
            continue;
        }
        flags[b] = 0;
        const int block = b * kBlock;
        sum = resolveBlock(acc + block, coverage + block, sum);
        level = CoverageByte(sum);
    }
}

}  // namespace

void ResolveCoverageRowGeneric(std::int32_t* acc, std::uint8_t* flags, int firstBlock, int lastBlock,
                               std::uint8_t* coverage) {
    ResolveRow(acc, flags, firstBlock, lastBlock, coverage,
               [](std::int32_t* cells, std::uint8_t* out, std::int32_t sum) {
                   for (int x = 0; x < kBlock; ++x) {
                       sum += cells[x];
                       cells[x] = 0;
                       out[x] = CoverageByte(sum);
                   }
                   return sum;
               });
}

#if defined(__SSE2__)
void ResolveCoverageRowSse2(std::int32_t* acc, std::uint8_t* flags, int firstBlock, int lastBlock,
                            std::uint8_t* coverage) {
    ResolveRow(acc, flags, firstBlock, lastBlock, coverage,
               [](std::int32_t* block, std::uint8_t* out, std::int32_t sum) {
                   // The running sum of eight cells as two prefix sums of four, then CoverageByte on
                   // all eight at once (|sum| capped at kOne, × 255 as 256 − 1, rounded, in 32-bit
                   // lanes).
                   static_assert(kBlock == 8);
                   auto* cells = reinterpret_cast<__m128i*>(block);
                   __m128i lo = _mm_loadu_si128(cells);
                   __m128i hi = _mm_loadu_si128(cells + 1);
                   lo = _mm_add_epi32(lo, _mm_slli_si128(lo, 4));
                   hi = _mm_add_epi32(hi, _mm_slli_si128(hi, 4));
                   lo = _mm_add_epi32(lo, _mm_slli_si128(lo, 8));
                   hi = _mm_add_epi32(hi, _mm_slli_si128(hi, 8));
                   lo = _mm_add_epi32(lo, _mm_set1_epi32(sum));
                   hi = _mm_add_epi32(hi, _mm_shuffle_epi32(lo, 0xFF));
                   sum = _mm_cvtsi128_si32(_mm_shuffle_epi32(hi, 0xFF));
                   _mm_storeu_si128(cells, _mm_setzero_si128());
                   _mm_storeu_si128(cells + 1, _mm_setzero_si128());
                   const __m128i one = _mm_set1_epi32(kOne);
                   auto toByte = [one](__m128i v) {
                       const __m128i sign = _mm_srai_epi32(v, 31);
                       v = _mm_sub_epi32(_mm_xor_si128(v, sign), sign);
                       const __m128i over = _mm_cmpgt_epi32(v, one);
                       v = _mm_or_si128(_mm_and_si128(over, one), _mm_andnot_si128(over, v));
                       v = _mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(v, 8), v), _mm_set1_epi32(kOne / 2));
                       return _mm_srli_epi32(v, kOneShift);
                   };
                   const __m128i words = _mm_packs_epi32(toByte(lo), toByte(hi));
                   _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
                   return sum;
               });
}
#endif

}  // namespace pm::vector_fill
