// How the fill works, and why not through cairo: board construction fills some 200 pieces in
// one pass before the first frame, with a budget of a few block copies per piece. cairo spends
// 25-30 µs on the geometry of one piece outline alone (its path-to-polygon step and scan
// converter), and more than 200 µs with a picture source, ~10-80× a block copy. So the fill
// rasterises the outline itself with exact-area coverage (each line adds the signed area it
// covers to an accumulation row; a running sum per row gives coverage, as in font-rs and
// stb_truetype), and samples the picture in the same pass, reading RGB or RGBA bytes straight
// from the block, with row-wise fast paths for the axis-aligned fill transforms pieces use.
// Colour is never premultiplied, so edge pixels keep their exact colour. cairo still draws the
// strokes (few, small, made once) and the reference fill the tests compare against.
#include "platform/render/VectorFill.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include <cairo.h>
#if defined(__linux__)
#include <sched.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>  // SSSE3, used only behind a run-time check
#endif
#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace pm {

namespace {

using glm::vec2;

// ---------------------------------------------------------------------------------------------
// Contour

struct Cubic {
    vec2 p0, p1, p2, p3;
};

constexpr float kSamePointEpsilon = 1e-4f;

bool SamePoint(vec2 a, vec2 b) {
    return std::abs(a.x - b.x) <= kSamePointEpsilon && std::abs(a.y - b.y) <= kSamePointEpsilon;
}

// The curves the fill draws, in outline units. A straight edge becomes a cubic with its controls
// on the line, so one code path handles both.
void CollectContour(const Outline& outline, bool closed, std::vector<Cubic>& out) {
    out.clear();
    const std::size_t n = outline.size();
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const PathSegment& s = outline[k];
        const vec2 next = outline[k + 1].p0;
        if (SamePoint(s.p0, next)) {
            continue;  // an end entry; see the header
        }
        out.push_back({s.p0, s.p1, s.p2, next});
    }
    if (closed && n >= 2 && !SamePoint(outline[n - 1].p0, outline[0].p0)) {
        const vec2 a = outline[n - 1].p0;
        const vec2 b = outline[0].p0;
        out.push_back({a, a + (b - a) / 3.0f, a + (b - a) * (2.0f / 3.0f), b});
    }
}

bool AllFinite(const Outline& outline) {
    for (const PathSegment& s : outline) {
        for (vec2 p : {s.p0, s.p1, s.p2}) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                return false;
            }
        }
    }
    return true;
}

vec2 CubicAt(const Cubic& c, float t) {
    const float u = 1.0f - t;
    return c.p0 * (u * u * u) + c.p1 * (3.0f * u * u * t) + c.p2 * (3.0f * u * t * t) + c.p3 * (t * t * t);
}

void Include(OutlineBox& box, vec2 p) {
    box.min = glm::min(box.min, p);
    box.max = glm::max(box.max, p);
}

OutlineBox CurvesBounds(const std::vector<Cubic>& curves) {
    OutlineBox box;
    if (curves.empty()) {
        return box;
    }
    box.min = box.max = curves.front().p0;
    for (const Cubic& c : curves) {
        Include(box, c.p0);
        Include(box, c.p3);
        // Extremes where one coordinate's derivative vanishes: a t² + b t + c = 0 with the
        // derivative's Bernstein coefficients (divided by 3).
        for (int axis = 0; axis < 2; ++axis) {
            const float d0 = c.p1[axis] - c.p0[axis];
            const float d1 = c.p2[axis] - c.p1[axis];
            const float d2 = c.p3[axis] - c.p2[axis];
            const float a = d0 - 2.0f * d1 + d2;
            const float b = 2.0f * (d1 - d0);
            const float k = d0;
            float roots[2];
            int count = 0;
            if (std::abs(a) < 1e-12f) {
                if (std::abs(b) > 1e-12f) {
                    roots[count++] = -k / b;
                }
            } else {
                const float disc = b * b - 4.0f * a * k;
                if (disc >= 0.0f) {
                    const float r = std::sqrt(disc);
                    roots[count++] = (-b + r) / (2.0f * a);
                    roots[count++] = (-b - r) / (2.0f * a);
                }
            }
            for (int i = 0; i < count; ++i) {
                if (roots[i] > 0.0f && roots[i] < 1.0f) {
                    Include(box, CubicAt(c, roots[i]));
                }
            }
        }
    }
    return box;
}

// ---------------------------------------------------------------------------------------------
// Coverage rasteriser
//
// acc holds, per row, the signed area each line adds to a cell, in units of 1/kOne of a pixel;
// the running sum along a row is the winding-weighted coverage. Rows are padded to whole blocks
// of kBlock cells (a line's area can spill one cell past its rightmost pixel), and a flag per
// block records whether any line touched it: an untouched block has the running sum of its left
// neighbour throughout, so resolving a row costs per touched block, not per pixel.

constexpr int kOneShift = 16;
constexpr std::int32_t kOne = 1 << kOneShift;
constexpr int kBlockShift = 3;
constexpr int kBlock = 1 << kBlockShift;
// Largest distance, in pixels, between a curve and the lines that replace it: edges move by
// at most a tenth of a pixel (a tessellator set to one outline unit of chord error would allow ~0.8 px).
constexpr float kFlatteningTolerancePx = 0.1f;
// The cairo reference flattens much finer, so that it stays the more exact of the two.
constexpr float kReferenceTolerancePx = 0.01f;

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

struct Raster {
    int width = 0;
    int height = 0;
    int stride = 0;  // cells per row, a multiple of kBlock, at least width + 2
    std::int32_t* acc = nullptr;
    std::uint8_t* touched = nullptr;  // stride / kBlock flags per row

    // Adds one line's signed area to the cells it crosses, row by row. Each row receives exactly
    // the fixed-point value of the line's signed height in that row, whatever the rounding of its
    // parts, so a closed contour sums to zero at the end of every row.
    void Line(vec2 p0, vec2 p1) {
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
            const float dy =
                std::min(static_cast<float>(y + 1), yEnd) - std::max(static_cast<float>(y), yStart);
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

    void Curve(vec2 p0, vec2 p1, vec2 p2, vec2 p3) {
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
};

inline std::uint8_t CoverageByte(std::int32_t sum) {
    const std::int32_t c = std::min(sum < 0 ? -sum : sum, kOne);
    return static_cast<std::uint8_t>((c * 255 + kOne / 2) >> kOneShift);
}

// Sets whole blocks [first, end) of a coverage row to `level`. The runs are short (a few blocks),
// where a library memset costs more in its call than in its stores.
inline void FillBlocks(std::uint8_t* coverage, int first, int end, std::uint8_t level) {
    const std::uint64_t word = level * 0x0101010101010101ull;
    for (int b = first; b < end; ++b) {
        std::memcpy(coverage + b * kBlock, &word, kBlock);
    }
}

// Turns blocks [firstBlock, lastBlock] of one accumulation row (its first and last touched
// blocks; lastBlock's flag must be set) into coverage bytes, and leaves those cells and flags
// zeroed for the next sprite. Left of firstBlock the coverage is 0, and right of lastBlock too,
// since a closed contour's row sums to zero; the caller writes those parts it needs.
void ResolveCoverageRow(std::int32_t* acc, std::uint8_t* flags, int firstBlock, int lastBlock,
                        std::uint8_t* coverage) {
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
#if defined(__SSE2__)
        // The running sum of eight cells as two prefix sums of four, then CoverageByte on all
        // eight at once (|sum| capped at kOne, × 255 as 256 − 1, rounded, in 32-bit lanes).
        static_assert(kBlock == 8);
        auto* cells = reinterpret_cast<__m128i*>(acc + block);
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
        _mm_storel_epi64(reinterpret_cast<__m128i*>(coverage + block), _mm_packus_epi16(words, words));
#else
        for (int x = block; x < block + kBlock; ++x) {
            sum += acc[x];
            acc[x] = 0;
            coverage[x] = CoverageByte(sum);
        }
#endif
        level = CoverageByte(sum);
    }
}

// ---------------------------------------------------------------------------------------------
// Sampling
//
// The row loops are written with SSE2 on x86-64 (SSSE3 where the CPU has it, chosen at run time)
// and with the compiler's generic vectors elsewhere (GCC and Clang lower those to NEON on phones):
// 16 bytes at a time. They carry nearly all of the per-pixel cost.
//
// Interpolation weights have 7 bits, as pixman's: w in 0..127 for the second sample and 128 − w
// for the first, so that SSSE3's multiply-add of unsigned by signed bytes takes a weight pair at
// once. Every path computes exactly (a × (128 − w) + b × w + 64) >> 7, so results do not depend
// on the CPU.

constexpr int kWeightShift = 7;
constexpr unsigned kWeightOne = 1u << kWeightShift;

inline std::uint8_t LerpByte(unsigned a, unsigned b, unsigned w) {
    return static_cast<std::uint8_t>((a * (kWeightOne - w) + b * w + kWeightOne / 2) >> kWeightShift);
}

#if defined(__SSE2__)

inline __m128i LerpHalf(__m128i a16, __m128i b16, __m128i wa, __m128i wb) {
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a16, wa), _mm_mullo_epi16(b16, wb)),
                                      _mm_set1_epi16(kWeightOne / 2));
    return _mm_srli_epi16(sum, kWeightShift);
}

// Sixteen lerps with SSSE3: with both samples biased by −128 (so they fit signed bytes) and
// interleaved, one multiply-add per eight bytes gives (128 − w)(a − 128) + w (b − 128); adding
// 128 × 128 undoes the bias. `weights` holds (128 − w, w) byte pairs: the first 16 bytes for the
// low eight results, the second 16 for the high eight.
__attribute__((target("ssse3"))) inline __m128i Lerp16Ssse3(__m128i a, __m128i b, __m128i weightsLo,
                                                            __m128i weightsHi) {
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i offset = _mm_set1_epi16(128 * 128 + kWeightOne / 2);
    a = _mm_xor_si128(a, bias);
    b = _mm_xor_si128(b, bias);
    const __m128i lo = _mm_maddubs_epi16(weightsLo, _mm_unpacklo_epi8(a, b));
    const __m128i hi = _mm_maddubs_epi16(weightsHi, _mm_unpackhi_epi8(a, b));
    return _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, offset), kWeightShift),
                            _mm_srli_epi16(_mm_add_epi16(hi, offset), kWeightShift));
}

__attribute__((target("ssse3"))) void LerpBytesSsse3(const std::uint8_t* a, const std::uint8_t* b,
                                                     std::uint8_t* out, std::size_t end, unsigned w) {
    const __m128i weights = _mm_set1_epi16(static_cast<short>((kWeightOne - w) | (w << 8)));
    for (std::size_t i = 0; i + 16 <= end; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Lerp16Ssse3(va, vb, weights, weights));
    }
}

__attribute__((target("ssse3"))) void LerpBytesWeightedSsse3(const std::uint8_t* a, const std::uint8_t* b,
                                                             const std::uint8_t* pairs, std::uint8_t* out,
                                                             std::size_t count) {
    for (std::size_t i = 0; i < count; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 2 * i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 2 * i + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Lerp16Ssse3(va, vb, lo, hi));
    }
}

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

#else

using U8x8 = std::uint8_t __attribute__((vector_size(8)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));

inline U16x8 Load8(const std::uint8_t* p) {
    U8x8 v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, U16x8);
}

inline void Store8(std::uint8_t* p, U16x8 v) {
    const U8x8 narrow = __builtin_convertvector(v, U8x8);
    std::memcpy(p, &narrow, sizeof narrow);
}

#endif

// Bytes the row buffers keep spare at their end, so that the row loops may run their last 16-byte
// step past `count` instead of finishing byte by byte.
constexpr std::size_t kRowSlack = 32;

// out[i] = lerp(a[i], b[i]) with weight w in 0..127. With `overrun`, the last step may read and
// write up to 15 bytes past `count`; the caller guarantees they exist and that the extra output
// is dispensable.
void LerpBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t count, unsigned w,
               bool overrun = false) {
    if (w == 0) {
        std::memmove(out, a, count);
        return;
    }
    std::size_t i = 0;
    const std::size_t vectorEnd = overrun ? count + 15 : count;
#if defined(__SSE2__)
    if (HasSsse3()) {
        LerpBytesSsse3(a, b, out, vectorEnd, w);
        i = vectorEnd / 16 * 16;
    } else {
        const __m128i zero = _mm_setzero_si128();
        const __m128i wa = _mm_set1_epi16(static_cast<short>(kWeightOne - w));
        const __m128i wb = _mm_set1_epi16(static_cast<short>(w));
        for (; i + 16 <= vectorEnd; i += 16) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            const __m128i lo = LerpHalf(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), wa, wb);
            const __m128i hi = LerpHalf(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), wa, wb);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
        }
    }
#else
    const auto wb = static_cast<std::uint16_t>(w);
    const auto wa = static_cast<std::uint16_t>(kWeightOne - w);
    for (; i + 8 <= (overrun ? count + 7 : count); i += 8) {
        Store8(out + i, (Load8(a + i) * wa + Load8(b + i) * wb + kWeightOne / 2) >> kWeightShift);
    }
#endif
    for (; i < count; ++i) {
        out[i] = LerpByte(a[i], b[i], w);
    }
}

// The same with a weight per byte, given as (128 − w, w) byte pairs, always with overrun (of
// `pairs` too).
void LerpBytesWeighted(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* pairs,
                       std::uint8_t* out, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    if (HasSsse3()) {
        LerpBytesWeightedSsse3(a, b, pairs, out, count);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (; i < count; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i pairsLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 2 * i));
        const __m128i pairsHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 2 * i + 16));
        const __m128i lo = LerpHalf(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero),
                                    _mm_and_si128(pairsLo, low), _mm_srli_epi16(pairsLo, 8));
        const __m128i hi = LerpHalf(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero),
                                    _mm_and_si128(pairsHi, low), _mm_srli_epi16(pairsHi, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#else
    for (; i < count; ++i) {
        out[i] = LerpByte(a[i], b[i], pairs[2 * i + 1]);
    }
#endif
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

// Writes one output row from fill bytes `line` (the fill's format, one pixel per output pixel,
// readable 4 bytes past the end) and the coverage row: colour as sampled, alpha = the fill's
// alpha × coverage.
#if defined(__SSE2__)
// The RGB case with SSSE3's byte shuffle (every x86-64 CPU since 2006 has it; plain SSE2 is
// the fallback): three bytes per pixel spread to four, coverage bytes into the alpha slots.
__attribute__((target("ssse3"))) int MergeRgbRowSsse3(const std::uint8_t* line, const std::uint8_t* coverage,
                                                      int count, std::uint8_t* out) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha0 = _mm_setr_epi8(-1, -1, -1, 0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3);
    const __m128i four = _mm_set1_epi32(0x04000000);  // moves each alpha index on by 4 pixels
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + x));
        __m128i alphaIndex = alpha0;
        for (int k = 0; k < 16; k += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 3 * (x + k)));
            const __m128i pixels = _mm_or_si128(_mm_shuffle_epi8(v, spread), _mm_shuffle_epi8(c, alphaIndex));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * (x + k)), pixels);
            alphaIndex = _mm_add_epi8(alphaIndex, four);
        }
    }
    return x;
}

#endif

void MergeRow(const std::uint8_t* line, int bpp, const std::uint8_t* coverage, int count, std::uint8_t* out) {
    int x = 0;
#if defined(__SSE2__)
    if (bpp == 3 && HasSsse3()) {
        x = MergeRgbRowSsse3(line, coverage, count, out);
    }
    // Four pixels at a time; coverage bytes widen to the top byte of each 32-bit pixel.
    const __m128i zero = _mm_setzero_si128();
    auto coverageLanes = [&](int at) {
        std::uint32_t c4;
        std::memcpy(&c4, coverage + at, 4);
        const __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c4)), zero);
        return _mm_unpacklo_epi16(c, zero);  // one coverage value per 32-bit lane
    };
    if (bpp == 3) {
        // Pixel k's three bytes move from 3k to 4k: shift the register by k bytes and mask.
        const __m128i m0 = _mm_setr_epi32(0x00FFFFFF, 0, 0, 0);
        const __m128i m1 = _mm_setr_epi32(0, 0x00FFFFFF, 0, 0);
        const __m128i m2 = _mm_setr_epi32(0, 0, 0x00FFFFFF, 0);
        const __m128i m3 = _mm_setr_epi32(0, 0, 0, 0x00FFFFFF);
        for (; x + 4 <= count; x += 4) {  // continues where the SSSE3 loop stopped
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 3 * x));
            __m128i rgb = _mm_or_si128(_mm_and_si128(v, m0), _mm_and_si128(_mm_slli_si128(v, 1), m1));
            rgb = _mm_or_si128(rgb, _mm_and_si128(_mm_slli_si128(v, 2), m2));
            rgb = _mm_or_si128(rgb, _mm_and_si128(_mm_slli_si128(v, 3), m3));
            const __m128i alpha = _mm_slli_epi32(coverageLanes(x), 24);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_or_si128(rgb, alpha));
        }
    } else {
        const __m128i rgbMask = _mm_set1_epi32(0x00FFFFFF);
        for (; x + 4 <= count; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 4 * x));
            // alpha × coverage / 255 in the low 16 bits of each lane (at most 65025)
            const __m128i t =
                _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi32(v, 24), coverageLanes(x)), _mm_set1_epi32(128));
            const __m128i alpha = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x),
                             _mm_or_si128(_mm_and_si128(v, rgbMask), _mm_slli_epi32(alpha, 24)));
        }
    }
#endif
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

#if defined(__SSE2__)
template <bool kBlend>
__attribute__((target("ssse3"))) inline __m128i LoadBlended(const std::uint8_t* r0, const std::uint8_t* r1,
                                                            std::size_t at, __m128i weights) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + at));
    if constexpr (kBlend) {
        return Lerp16Ssse3(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + at)), weights, weights);
    } else {
        return a;
    }
}

// Four RGBA pixels: the first 12 bytes of `rgb` spread to four, alpha from the bytes of
// `coverage` that `alphaIndex` picks.
__attribute__((target("ssse3"))) inline void StoreRgbFour(std::uint8_t* out, __m128i rgb, __m128i coverage,
                                                          __m128i alphaIndex) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i pixels =
        _mm_or_si128(_mm_shuffle_epi8(rgb, spread), _mm_shuffle_epi8(coverage, alphaIndex));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pixels);
}

// Output pixels straight from two RGB rows of the fill, for fills whose columns map 1:1 onto
// pixels: the rows' blend with weight wy (LerpBytes' arithmetic), spread to RGBA with the
// coverage bytes as alpha (MergeRow's), without writing the blended row in between. Pixel k reads
// bytes 3k..3k+2 of both rows; with `overrun` the loads may read up to 4 bytes past the last.
// Returns the pixels done; the caller finishes the rest.
template <bool kBlend>
__attribute__((target("ssse3"))) int BlendMergeRgbRowSsse3(const std::uint8_t* r0, const std::uint8_t* r1,
                                                           unsigned wy, const std::uint8_t* coverage,
                                                           int count, bool overrun, std::uint8_t* out) {
    const __m128i weights = _mm_set1_epi16(static_cast<short>((kWeightOne - wy) | (wy << 8)));
    const __m128i alpha0 = _mm_setr_epi8(-1, -1, -1, 0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3);
    const __m128i four = _mm_set1_epi32(0x04000000);  // moves each alpha index on by 4 pixels
    const __m128i alpha1 = _mm_add_epi8(alpha0, four);
    const __m128i alpha2 = _mm_add_epi8(alpha1, four);
    const __m128i alpha3 = _mm_add_epi8(alpha2, four);
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        // 48 fill bytes in three registers; pixels 4k..4k+3 start at byte 12k.
        const std::size_t at = 3 * static_cast<std::size_t>(x);
        const __m128i v0 = LoadBlended<kBlend>(r0, r1, at, weights);
        const __m128i v1 = LoadBlended<kBlend>(r0, r1, at + 16, weights);
        const __m128i v2 = LoadBlended<kBlend>(r0, r1, at + 32, weights);
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + x));
        std::uint8_t* const o = out + 4 * static_cast<std::size_t>(x);
        StoreRgbFour(o, v0, c, alpha0);
        StoreRgbFour(o + 16, _mm_alignr_epi8(v1, v0, 12), c, alpha1);
        StoreRgbFour(o + 32, _mm_alignr_epi8(v2, v1, 8), c, alpha2);
        StoreRgbFour(o + 48, _mm_srli_si128(v2, 4), c, alpha3);
    }
    // Four pixels from one 16-byte load, which reads 4 bytes past them: inside the run while
    // 6 pixels are left.
    for (; x + 4 <= count && (overrun || x + 6 <= count); x += 4) {
        std::uint32_t c4;
        std::memcpy(&c4, coverage + x, 4);
        StoreRgbFour(out + 4 * static_cast<std::size_t>(x),
                     LoadBlended<kBlend>(r0, r1, 3 * static_cast<std::size_t>(x), weights),
                     _mm_cvtsi32_si128(static_cast<int>(c4)), alpha0);
    }
    return x;
}

// The 1:1 case of the row loop: output pixels [x0, x1) of one row sample fill column
// dx + shift (clamped to the region) of rows r0 and r1 blended by wy. RGB fills, SSSE3 only.
void BlendMergeRgbRow(const FillImage& image, const std::uint8_t* r0, const std::uint8_t* r1, unsigned wy,
                      int shift, const std::uint8_t* coverage, int x0, int x1, std::uint8_t* out) {
    auto edge = [&](int column, int from, int to) {
        const std::size_t at = static_cast<std::size_t>(column) * 3;
        const std::uint8_t r = LerpByte(r0[at], r1[at], wy);
        const std::uint8_t g = LerpByte(r0[at + 1], r1[at + 1], wy);
        const std::uint8_t b = LerpByte(r0[at + 2], r1[at + 2], wy);
        for (int dx = from; dx < to; ++dx) {
            StorePixel(out + 4 * static_cast<std::size_t>(dx), r, g, b, coverage[dx]);
        }
    };
    // Pixels whose column lies inside the region read it contiguously; the others repeat an edge.
    const int begin = std::clamp(image.x0 - shift, x0, x1);
    const int end = std::clamp(image.x1 + 1 - shift, begin, x1);
    edge(image.x0, x0, begin);
    const int count = end - begin;
    if (count > 0) {
        const std::size_t at = static_cast<std::size_t>(begin + shift) * 3;
        const bool overrun =
            std::max(r0, r1) + at + 3 * static_cast<std::size_t>(count) + 4 <= image.pixels + image.byteCount;
        std::uint8_t* const to = out + 4 * static_cast<std::size_t>(begin);
        const int done =
            wy == 0 ? BlendMergeRgbRowSsse3<false>(r0 + at, r1 + at, wy, coverage + begin, count, overrun, to)
                    : BlendMergeRgbRowSsse3<true>(r0 + at, r1 + at, wy, coverage + begin, count, overrun, to);
        for (int dx = begin + done; dx < end; ++dx) {
            const std::size_t p = static_cast<std::size_t>(dx + shift) * 3;
            StorePixel(out + 4 * static_cast<std::size_t>(dx), LerpByte(r0[p], r1[p], wy),
                       LerpByte(r0[p + 1], r1[p + 1], wy), LerpByte(r0[p + 2], r1[p + 2], wy), coverage[dx]);
        }
    }
    edge(image.x1, end, x1);
}
#endif

// Columns of the blended fill row [first, first + count), clamped to the region: the middle run
// is contiguous in the fill, the ends repeat the edge pixels. wy weighs row r1 against r0.
void BlendColumns(const FillImage& image, const std::uint8_t* r0, const std::uint8_t* r1, unsigned wy,
                  int first, int count, std::uint8_t* out) {
    const std::uint8_t* const end = image.pixels + image.byteCount;
    const int bpp = image.bpp;
    const int left = std::clamp(image.x0 - first, 0, count);
    const int rightStart = std::clamp(image.x1 - first + 1, left, count);
    if (rightStart > left) {
        const std::size_t offset = static_cast<std::size_t>(first + left) * bpp;
        const std::size_t bytes = static_cast<std::size_t>(rightStart - left) * bpp;
        // The overrun lands in `out`'s slack or in the right-hand part written next.
        const bool overrun = std::max(r0, r1) + offset + bytes + 16 <= end;
        LerpBytes(r0 + offset, r1 + offset, out + static_cast<std::size_t>(left) * bpp, bytes, wy, overrun);
    }
    auto repeat = [&](int column, int from, int to) {
        std::uint8_t edge[4];
        const std::size_t offset = static_cast<std::size_t>(column) * bpp;
        LerpBytes(r0 + offset, r1 + offset, edge, bpp, wy);
        for (int k = from; k < to; ++k) {
            std::memcpy(out + static_cast<std::size_t>(k) * bpp, edge, bpp);
        }
    };
    if (left > 0) {
        repeat(image.x0, 0, left);
    }
    if (rightStart < count) {
        repeat(image.x1, rightStart, count);
    }
}

// Output columns [begin, end) that read blended columns (x + shift, x + shift + 1): within a run
// the reads are contiguous, so a run is one weighted lerp of two shifted byte ranges.
struct ColumnRun {
    int begin;
    int end;
    int shift;
};

// A sample map from output pixels to the fill's pixel-index space (the value at whole-number
// (i, j) is the fill's pixel (i, j)), following the pieces' bounding-box mapping.
struct SampleMap {
    double xx, xy, x0;  // X = xx·dx + xy·dy + x0
    double yx, yy, y0;  // Y = yx·dx + yy·dy + y0
};

}  // namespace

struct VectorFiller::Scratch {
    std::vector<Cubic> curves;
    std::vector<std::int32_t> acc;
    std::vector<std::uint8_t> touched;
    std::vector<std::uint8_t> coverage;
    std::vector<std::uint8_t> blended;      // fill columns blended between two rows
    std::vector<std::uint8_t> line;         // the fill resampled to one output row
    std::vector<std::uint8_t> weightPairs;  // horizontal (128 − w, w) per output byte
    std::vector<ColumnRun> runs;
    std::vector<int> columnOf;                // blended column read first by each output column
    std::vector<std::pair<int, int>> spans;   // per row: output pixels [first, end) worth colouring
    std::vector<std::pair<int, int>> blocks;  // per row: first and last touched block (first > last: none)
};

VectorFiller::VectorFiller() : scratch_(std::make_unique<Scratch>()) {}
VectorFiller::~VectorFiller() = default;

namespace {

struct SpriteFrame {
    OutlineBox box;
    int width = 0;
    int height = 0;
    float scale = 1.0f;  // pixels per outline unit
    vec2 origin{0.0f};   // outline point at pixel (padding, padding)

    vec2 ToPixels(vec2 p) const {
        return (p - origin) * scale + vec2(static_cast<float>(kVectorSpritePadding));
    }
};

bool MakeFrame(const OutlineBox& box, float grow, float pixelsPerOutlineUnit, SpriteFrame& frame) {
    const bool scaleOk = std::isfinite(pixelsPerOutlineUnit) && pixelsPerOutlineUnit > 0.0f;
    assert(scaleOk && "pixelsPerOutlineUnit must be positive");
    if (!scaleOk) {
        return false;
    }
    frame.box = box;
    frame.scale = pixelsPerOutlineUnit;
    frame.origin = box.min - vec2(grow);
    const vec2 size = (box.size() + vec2(2.0f * grow)) * pixelsPerOutlineUnit;
    // A hair of tolerance so that float noise in an exact size does not add a column.
    const double w = std::ceil(static_cast<double>(size.x) - 1e-3) + 2.0 * kVectorSpritePadding;
    const double h = std::ceil(static_cast<double>(size.y) - 1e-3) + 2.0 * kVectorSpritePadding;
    const bool sizeOk = w <= kMaxVectorSpriteSide && h <= kMaxVectorSpriteSide;
    assert(sizeOk && "vector sprite too large: check pixelsPerOutlineUnit");
    if (!sizeOk) {
        return false;
    }
    frame.width = static_cast<int>(std::max(w, 1.0));
    frame.height = static_cast<int>(std::max(h, 1.0));
    return true;
}

VectorSprite EmptySprite() {
    return {std::make_shared<Texture>(0, 0, TextureFormat::RGBA32), {}, {}};
}

VectorSprite SpriteFor(const SpriteFrame& frame) {
    VectorSprite sprite;
    sprite.texture = std::make_shared<Texture>(frame.width, frame.height, TextureFormat::RGBA32);
    sprite.pivotPixels = frame.ToPixels(vec2(0.0f));
    sprite.minCorner = frame.origin;
    return sprite;
}

SampleMap MakeSampleMap(const SpriteFrame& frame, const FillTransform& m, int fillWidth, int fillHeight) {
    const double pad = kVectorSpritePadding;
    const vec2 boxSize = frame.box.size();
    // At a pixel's centre: u = ku·(dx + ½ − pad), v = 1 + kv·(dy + ½ − pad).
    const double ku = boxSize.x > 0.0f ? 1.0 / (static_cast<double>(frame.scale) * boxSize.x) : 0.0;
    const double kv = boxSize.y > 0.0f ? -1.0 / (static_cast<double>(frame.scale) * boxSize.y) : 0.0;
    const double u0 = ku * (0.5 - pad);
    const double v0 = 1.0 + kv * (0.5 - pad);
    const double fw = fillWidth;
    const double fh = fillHeight;
    SampleMap s;
    s.xx = fw * m.column0.x * ku;
    s.xy = fw * m.column1.x * kv;
    s.x0 = fw * (m.column0.x * u0 + m.column1.x * v0 + m.translation.x) - 0.5;
    s.yx = fh * m.column0.y * ku;
    s.yy = fh * m.column1.y * kv;
    s.y0 = fh * (m.column0.y * u0 + m.column1.y * v0 + m.translation.y) - 0.5;
    return s;
}

}  // namespace

VectorSprite VectorFiller::Fill(const Outline& outline, const Texture& fill, const FillTransform& m,
                                float pixelsPerOutlineUnit) {
    return Fill(outline, fill, TextureRegion{0, 0, fill.width(), fill.height()}, m, pixelsPerOutlineUnit);
}

VectorSprite VectorFiller::Fill(const Outline& outline, const Texture& source, TextureRegion region,
                                const FillTransform& m, float pixelsPerOutlineUnit) {
    Scratch& s = *scratch_;
    // Clip the region to the texture; an empty fill is a programmer error.
    const int rx0 = std::max(region.x, 0);
    const int ry0 = std::max(region.y, 0);
    const int rx1 = static_cast<int>(
        std::min<long long>(static_cast<long long>(region.x) + region.width, source.width()) - 1);
    const int ry1 = static_cast<int>(
        std::min<long long>(static_cast<long long>(region.y) + region.height, source.height()) - 1);
    const bool fillOk = rx1 >= rx0 && ry1 >= ry0;
    assert(fillOk && "FillOutline needs a non-empty fill");
    const bool finite = AllFinite(outline);
    assert(finite && "outline with a non-finite coordinate");
    if (!fillOk || !finite) {
        return EmptySprite();
    }

    CollectContour(outline, true, s.curves);
    SpriteFrame frame;
    if (!MakeFrame(CurvesBounds(s.curves), 0.0f, pixelsPerOutlineUnit, frame)) {
        return EmptySprite();
    }
    VectorSprite sprite = SpriteFor(frame);
    const int width = frame.width;
    const int height = frame.height;

    const FillImage image{source.data().data(),
                          source.data().size(),
                          source.width(),
                          source.bytesPerPixel(),
                          rx0,
                          ry0,
                          rx1,
                          ry1};
    const int bpp = image.bpp;
    SampleMap map = MakeSampleMap(frame, m, rx1 - rx0 + 1, ry1 - ry0 + 1);
    map.x0 += rx0;  // into the texture's own column and row numbers
    map.y0 += ry0;
    const bool separable = map.xy == 0.0 && map.yx == 0.0;

    const int stride = (width + 2 + kBlock - 1) / kBlock * kBlock;  // cells per accumulation row
    s.coverage.resize(static_cast<std::size_t>(stride));
    s.spans.resize(static_cast<std::size_t>(height));
    s.blocks.resize(static_cast<std::size_t>(height));
    // One spare pixel for a lerp partner, and slack for the row loops that run past the end.
    s.line.resize((static_cast<std::size_t>(width) + 1) * bpp + kRowSlack);

    // Horizontal resampling plan (separable maps): output column dx reads blended columns
    // (i, i + 1) with weight w, where i = dx + shift for the run dx falls in.
    int firstColumn = 0;
    int columnCount = 0;
    bool uniformWeight = true;
    if (separable) {
        s.runs.clear();
        s.columnOf.resize(static_cast<std::size_t>(width));
        s.weightPairs.resize(2 * (static_cast<std::size_t>(width) * bpp + kRowSlack));
        int iMin = 0;
        int iMax = 0;
        int w0 = -1;
        // Columns 1:1 on pixels (the board's pieces): when the first and last pixels read fill
        // columns exactly width − 1 apart with the same weight, the weights between differ from
        // theirs by less than one step, and the whole row is one run at one weight.
        int iFirst = 0, wFirst = 0, iLast = 0, wLast = 0;
        SplitPosition(map.x0, iFirst, wFirst);
        SplitPosition(map.xx * (width - 1) + map.x0, iLast, wLast);
        const bool unitColumns = iLast - iFirst == width - 1 && wFirst == wLast;
        if (unitColumns) {
            for (int dx = 0; dx < width; ++dx) {
                s.columnOf[static_cast<std::size_t>(dx)] = iFirst + dx;
            }
            s.weightPairs[0] = static_cast<std::uint8_t>(kWeightOne - wFirst);
            s.weightPairs[1] = static_cast<std::uint8_t>(wFirst);
            s.runs.push_back({0, width, iFirst});
            iMin = iFirst;
            iMax = iLast;
        }
        for (int dx = 0; dx < (unitColumns ? 0 : width); ++dx) {
            int i = 0;
            int w = 0;
            SplitPosition(map.xx * dx + map.x0, i, w);
            if (dx == 0) {
                iMin = iMax = i;
                w0 = w;
            }
            iMin = std::min(iMin, i);
            iMax = std::max(iMax, i);
            uniformWeight = uniformWeight && w == w0;
            s.columnOf[static_cast<std::size_t>(dx)] = i;
            for (int k = 0; k < bpp; ++k) {
                std::uint8_t* pair = s.weightPairs.data() + 2 * (static_cast<std::size_t>(dx) * bpp + k);
                pair[0] = static_cast<std::uint8_t>(kWeightOne - w);
                pair[1] = static_cast<std::uint8_t>(w);
            }
            if (s.runs.empty() || s.runs.back().shift != i - dx) {
                s.runs.push_back({dx, dx + 1, i - dx});
            } else {
                s.runs.back().end = dx + 1;
            }
        }
        firstColumn = iMin;
        columnCount = iMax - iMin + 2;
        s.blended.resize(static_cast<std::size_t>(columnCount) * bpp + kRowSlack);
    }

    // Geometry → accumulation rows. acc and touched are kept zeroed between sprites (resolving a
    // row clears it), so they are only ever grown here, and nothing between here and the row
    // loop may fail (every other buffer is sized above).
    Raster raster;
    raster.width = width;
    raster.height = height;
    raster.stride = stride;
    const std::size_t cells = static_cast<std::size_t>(raster.stride) * height;
    if (s.acc.size() < cells) {
        s.acc.resize(cells, 0);
        s.touched.resize(cells / kBlock, 0);
    }
    raster.acc = s.acc.data();
    raster.touched = s.touched.data();
    for (const Cubic& c : s.curves) {
        raster.Curve(frame.ToPixels(c.p0), frame.ToPixels(c.p1), frame.ToPixels(c.p2), frame.ToPixels(c.p3));
    }

    // Which pixels need a colour: those within a block of any covered pixel in the row or the
    // rows next to it (the renderer's filtering reaches one texel). The rest stay transparent
    // black as the texture was made, which saves the sampling around tabs and in the corners.
    // A row's covered pixels lie between its first and last touched block: before the first the
    // running sum is 0, and after the last the contour has closed again.
    const std::size_t flagsPerRow = static_cast<std::size_t>(raster.stride) / kBlock;
    const int blocks = static_cast<int>(flagsPerRow);
    std::fill(s.spans.begin(), s.spans.end(), std::pair{blocks, -1});
    for (int dy = 0; dy < height; ++dy) {
        const std::uint8_t* flags = s.touched.data() + static_cast<std::size_t>(dy) * flagsPerRow;
        int first = 0;
        while (first < blocks && flags[first] == 0) {
            ++first;
        }
        if (first == blocks) {
            s.blocks[static_cast<std::size_t>(dy)] = {1, 0};
            continue;
        }
        int last = blocks - 1;
        while (flags[last] == 0) {
            --last;
        }
        s.blocks[static_cast<std::size_t>(dy)] = {first, last};
        for (int near = std::max(dy - 1, 0); near <= std::min(dy + 1, height - 1); ++near) {
            auto& span = s.spans[static_cast<std::size_t>(near)];
            span.first = std::min(span.first, first - 1);
            span.second = std::max(span.second, last + 1);
        }
    }
    for (auto& span : s.spans) {
        span = span.first > span.second
                   ? std::pair{0, 0}
                   : std::pair{std::max(span.first, 0) * kBlock, std::min((span.second + 1) * kBlock, width)};
    }

    // Fill columns 1:1 on pixels with no horizontal weight (the board's pieces) and RGB: each
    // row goes from the two fill rows straight to the output.
#if defined(__SSE2__)
    const bool direct =
        separable && bpp == 3 && s.runs.size() == 1 && uniformWeight && s.weightPairs[1] == 0 && HasSsse3();
#else
    constexpr bool direct = false;
#endif
    std::uint8_t* const outPixels = sprite.texture->mutableData();
    for (int dy = 0; dy < height; ++dy) {
        const auto [x0, x1] = s.spans[static_cast<std::size_t>(dy)];
        if (x1 <= x0) {
            continue;  // nothing covered here or next door; the row was never touched either
        }
        // Coverage for the blocks of [x0, x1) only (x0 starts a block; the coverage row has
        // stride bytes): zero outside the row's touched blocks.
        const auto [firstBlock, lastBlock] = s.blocks[static_cast<std::size_t>(dy)];
        std::uint8_t* const coverage = s.coverage.data();
        const int spanFirst = x0 / kBlock;
        const int spanEnd = (x1 + kBlock - 1) / kBlock;
        if (firstBlock > lastBlock) {
            FillBlocks(coverage, spanFirst, spanEnd, 0);
        } else {
            FillBlocks(coverage, spanFirst, firstBlock, 0);
            FillBlocks(coverage, lastBlock + 1, spanEnd, 0);
            ResolveCoverageRow(s.acc.data() + static_cast<std::size_t>(dy) * raster.stride,
                               s.touched.data() + static_cast<std::size_t>(dy) * flagsPerRow, firstBlock,
                               lastBlock, coverage);
        }
        std::uint8_t* out = outPixels + static_cast<std::size_t>(dy) * width * 4;
        if (!separable) {
            // Rotated or sheared fill: four taps per pixel.
            for (int dx = x0; dx < x1; ++dx) {
                int ix = 0, wx = 0, iy = 0, wy = 0;
                SplitPosition(map.xx * dx + map.xy * dy + map.x0, ix, wx);
                SplitPosition(map.yx * dx + map.yy * dy + map.y0, iy, wy);
                const std::uint8_t* p00 = image.At(ix, iy);
                const std::uint8_t* p10 = image.At(ix + 1, iy);
                const std::uint8_t* p01 = image.At(ix, iy + 1);
                const std::uint8_t* p11 = image.At(ix + 1, iy + 1);
                std::uint32_t c[4] = {0, 0, 0, 255};
                for (int k = 0; k < bpp; ++k) {
                    c[k] = LerpByte(LerpByte(p00[k], p10[k], wx), LerpByte(p01[k], p11[k], wx), wy);
                }
                StorePixel(out + 4 * dx, c[0], c[1], c[2], MulDiv255(c[3], s.coverage[dx]));
            }
            continue;
        }

        int row = 0;
        int wy = 0;
        SplitPosition(map.yy * dy + map.y0, row, wy);
        if (std::clamp(row, ry0, ry1) == std::clamp(row + 1, ry0, ry1)) {
            wy = 0;
        }
#if defined(__SSE2__)
        if (direct) {
            // The fill's rows often come from memory (a picture is megabytes): ask now for the row
            // three ahead, which a later output row reads.
            const std::uint8_t* ahead =
                image.Row(row + 3) + static_cast<std::size_t>(std::clamp(x0 + s.runs[0].shift, rx0, rx1)) * 3;
            const std::size_t aheadBytes =
                std::min(static_cast<std::size_t>(x1 - x0) * 3,
                         static_cast<std::size_t>(image.pixels + image.byteCount - ahead));
            for (std::size_t k = 0; k < aheadBytes; k += 64) {
                _mm_prefetch(reinterpret_cast<const char*>(ahead + k), _MM_HINT_T0);
            }
            BlendMergeRgbRow(image, image.Row(row), image.Row(row + 1), static_cast<unsigned>(wy),
                             s.runs[0].shift, s.coverage.data(), x0, x1, out);
            continue;
        }
#endif
        // Blend only the fill columns this row's span reads (in place in the full-row buffer, so
        // the offsets below hold for every row).
        const int a = s.columnOf[static_cast<std::size_t>(x0)];
        const int b = s.columnOf[static_cast<std::size_t>(x1 - 1)];
        const int firstRead = std::min(a, b);
        const int readCount = std::max(a, b) - firstRead + 2;
        BlendColumns(image, image.Row(row), image.Row(row + 1), static_cast<unsigned>(wy), firstRead,
                     readCount, s.blended.data() + static_cast<std::size_t>(firstRead - firstColumn) * bpp);
        const std::size_t at = static_cast<std::size_t>(x0) * bpp;
        const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * bpp;
        const std::uint8_t* line = s.line.data();
        if (s.runs.size() == 1 && uniformWeight) {
            // One shift, one weight (fill columns map 1:1 onto pixels): a single lerp, or none.
            const std::uint8_t* from =
                s.blended.data() + static_cast<std::size_t>(s.runs[0].shift - firstColumn) * bpp;
            const unsigned w = s.weightPairs[1];
            if (w == 0) {
                line = from;  // the blended row has the slack MergeRow reads
            } else {
                LerpBytes(from + at, from + at + bpp, s.line.data() + at, bytes, w, true);
            }
        } else {
            for (const ColumnRun& run : s.runs) {
                const int begin = std::max(run.begin, x0);
                const int end = std::min(run.end, x1);
                if (begin >= end) {
                    continue;
                }
                const std::uint8_t* from =
                    s.blended.data() + static_cast<std::size_t>(begin + run.shift - firstColumn) * bpp;
                const std::size_t runAt = static_cast<std::size_t>(begin) * bpp;
                LerpBytesWeighted(from, from + bpp, s.weightPairs.data() + 2 * runAt, s.line.data() + runAt,
                                  static_cast<std::size_t>(end - begin) * bpp);
            }
        }
        MergeRow(line + at, bpp, s.coverage.data() + x0, x1 - x0, out + 4 * static_cast<std::size_t>(x0));
    }
    sprite.texture->MarkChanged();
    return sprite;
}

namespace {
VectorFiller& ThreadFiller() {
    thread_local VectorFiller filler;
    return filler;
}
}  // namespace

VectorSprite FillOutline(const Outline& outline, const Texture& fill, const FillTransform& m,
                         float pixelsPerOutlineUnit) {
    return ThreadFiller().Fill(outline, fill, m, pixelsPerOutlineUnit);
}

VectorSprite FillOutline(const Outline& outline, const Texture& source, TextureRegion region,
                         const FillTransform& m, float pixelsPerOutlineUnit) {
    return ThreadFiller().Fill(outline, source, region, m, pixelsPerOutlineUnit);
}

namespace {
// Cores this process may run on: its affinity mask where the system has one, since a CI runner
// or `taskset` may allow fewer than the machine has, and threads beyond those only queue up.
unsigned UsableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// Helper threads for FillOutlines, started when first needed and then kept: starting a thread
// costs about as much as a few fills, and every board build would otherwise start several. Each
// fills with its own ThreadFiller, whose scratch memory stays grown between batches. The pool
// lives until the process ends (it is never destroyed, so no thread can outlive it).
class FillPool {
public:
    static constexpr std::size_t kMaxHelpers = 15;

    static FillPool& Get() {
        static FillPool* const pool = new FillPool;
        return *pool;
    }

    // Runs `work` on the calling thread and on up to `helpers` pool threads at once, and returns
    // when every run has returned. `work` must share its jobs out itself and return once none is
    // left, so that a helper that starts late finds nothing to do. False, with `work` not run, if
    // another thread's batch holds the pool.
    bool Run(std::size_t helpers, const std::function<void()>& work) {
        const std::unique_lock batch(batchMutex_, std::try_to_lock);
        if (!batch.owns_lock()) {
            return false;
        }
        helpers = std::min(helpers, kMaxHelpers);
        while (started_ < helpers) {
            try {
                std::thread(&FillPool::Serve, this).detach();
                ++started_;
            } catch (const std::system_error&) {
                helpers = started_;  // no more threads to be had: the others share the jobs
            }
        }
        {
            const std::lock_guard lock(mutex_);
            work_ = &work;
            tickets_ = helpers;
            ++generation_;
        }
        wake_.notify_all();
        work();
        std::unique_lock lock(mutex_);
        tickets_ = 0;  // the jobs are all taken: helpers not yet awake stay asleep
        done_.wait(lock, [this] { return running_ == 0; });
        work_ = nullptr;
        return true;
    }

private:
    FillPool() = default;

    void Serve() {
        std::uint64_t served = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return tickets_ > 0 && generation_ != served; });
            served = generation_;
            --tickets_;
            ++running_;
            const std::function<void()>* work = work_;
            lock.unlock();
            (*work)();
            lock.lock();
            if (--running_ == 0) {
                done_.notify_one();
            }
        }
    }

    std::mutex batchMutex_;    // one batch at a time
    std::size_t started_ = 0;  // under batchMutex_
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void()>* work_ = nullptr;
    std::size_t tickets_ = 0;       // helpers that may still join the current batch
    std::size_t running_ = 0;       // helpers inside work_
    std::uint64_t generation_ = 0;  // counts batches, so that a helper joins each at most once
};

}  // namespace

std::vector<VectorSprite> FillOutlines(std::span<const FillJob> jobs, int threads) {
    std::vector<VectorSprite> results(jobs.size());
    if (jobs.empty()) {
        return results;
    }
    // Waking a helper costs about as much as a fill, so each one gets at least a few jobs.
    constexpr std::size_t kJobsPerThread = 4;
    const unsigned cores = UsableCores();
    std::size_t count = threads > 0 ? static_cast<std::size_t>(threads) : std::min(cores, 8u);
    count = std::clamp<std::size_t>(count, 1, (jobs.size() + kJobsPerThread - 1) / kJobsPerThread);

    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const std::function<void()> work = [&] {
        try {
            VectorFiller& filler = ThreadFiller();
            for (std::size_t i = next.fetch_add(1); i < jobs.size(); i = next.fetch_add(1)) {
                const FillJob& job = jobs[i];
                assert(job.outline != nullptr && job.source != nullptr);
                if (job.outline == nullptr || job.source == nullptr) {
                    results[i] = EmptySprite();
                    continue;
                }
                const TextureRegion region =
                    job.region.value_or(TextureRegion{0, 0, job.source->width(), job.source->height()});
                results[i] =
                    filler.Fill(*job.outline, *job.source, region, job.transform, job.pixelsPerOutlineUnit);
            }
        } catch (...) {
            // Out of memory, most likely: stop handing out jobs and report it on the calling thread.
            next.store(jobs.size());
            const std::lock_guard lock(failureMutex);
            if (!failure) {
                failure = std::current_exception();
            }
        }
    };
    if (count == 1 || !FillPool::Get().Run(count - 1, work)) {
        work();  // one thread asked for, or another thread's batch has the helpers
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return results;
}

OutlineBox OutlineBounds(const Outline& outline) {
    std::vector<Cubic> curves;
    CollectContour(outline, true, curves);
    return CurvesBounds(curves);
}

// ---------------------------------------------------------------------------------------------
// cairo: the reference fill and the strokes

namespace {

struct CairoSurface {
    cairo_surface_t* surface = nullptr;
    explicit CairoSurface(cairo_surface_t* s) : surface(s) {}
    ~CairoSurface() { cairo_surface_destroy(surface); }
    CairoSurface(const CairoSurface&) = delete;
    CairoSurface& operator=(const CairoSurface&) = delete;
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
};

struct CairoContext {
    cairo_t* cr;
    explicit CairoContext(cairo_surface_t* s) : cr(cairo_create(s)) {}
    ~CairoContext() { cairo_destroy(cr); }
    CairoContext(const CairoContext&) = delete;
    CairoContext& operator=(const CairoContext&) = delete;
};

void AddCurves(cairo_t* cr, const SpriteFrame& frame, const std::vector<Cubic>& curves, bool closed) {
    cairo_new_path(cr);
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const Cubic& c = curves[i];
        const vec2 p0 = frame.ToPixels(c.p0);
        if (i == 0 || !SamePoint(curves[i - 1].p3, c.p0)) {
            cairo_move_to(cr, p0.x, p0.y);
        }
        const vec2 p1 = frame.ToPixels(c.p1);
        const vec2 p2 = frame.ToPixels(c.p2);
        const vec2 p3 = frame.ToPixels(c.p3);
        cairo_curve_to(cr, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    }
    if (closed && !curves.empty()) {
        cairo_close_path(cr);
    }
}

}  // namespace

VectorSprite FillOutlineWithCairo(const Outline& outline, const Texture& fill, const FillTransform& m,
                                  float pixelsPerOutlineUnit) {
    if (fill.empty() || !AllFinite(outline)) {
        return EmptySprite();
    }
    std::vector<Cubic> curves;
    CollectContour(outline, true, curves);
    SpriteFrame frame;
    if (!MakeFrame(CurvesBounds(curves), 0.0f, pixelsPerOutlineUnit, frame)) {
        return EmptySprite();
    }
    VectorSprite sprite = SpriteFor(frame);

    // The fill in cairo's premultiplied native-endian ARGB; rows keep their order (bottom-up), so
    // cairo's y is the fill's pixel row, as the sample map expects.
    CairoSurface source(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, fill.width(), fill.height()));
    CairoSurface target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame.width, frame.height));
    if (!source.ok() || !target.ok()) {
        return EmptySprite();
    }
    {
        std::uint8_t* data = cairo_image_surface_get_data(source.surface);
        const int stride = cairo_image_surface_get_stride(source.surface);
        for (int y = 0; y < fill.height(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
            for (int x = 0; x < fill.width(); ++x) {
                const Color32 c = fill.GetPixel(x, y);
                row[x] = (static_cast<std::uint32_t>(c.a) << 24) | (MulDiv255(c.r, c.a) << 16) |
                         (MulDiv255(c.g, c.a) << 8) | MulDiv255(c.b, c.a);
            }
        }
        cairo_surface_mark_dirty(source.surface);
    }
    {
        CairoContext context(target.surface);
        cairo_t* cr = context.cr;
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source.surface);
        // cairo's pattern matrix maps device space to pattern space: the sample map without its
        // pixel-centre shifts.
        const SampleMap s = MakeSampleMap(frame, m, fill.width(), fill.height());
        cairo_matrix_t matrix;
        cairo_matrix_init(&matrix, s.xx, s.yx, s.xy, s.yy, s.x0 + 0.5 - 0.5 * (s.xx + s.xy),
                          s.y0 + 0.5 - 0.5 * (s.yx + s.yy));
        cairo_pattern_set_matrix(pattern, &matrix);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
        cairo_set_tolerance(cr, kReferenceTolerancePx);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        AddCurves(cr, frame, curves, true);
        cairo_fill(cr);
    }
    cairo_surface_flush(target.surface);

    const std::uint8_t* data = cairo_image_surface_get_data(target.surface);
    const int stride = cairo_image_surface_get_stride(target.surface);
    std::uint8_t* out = sprite.texture->mutableData();
    for (int y = 0; y < frame.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < frame.width; ++x, out += 4) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            if (a == 0) {
                StorePixel(out, 0, 0, 0, 0);
                continue;
            }
            auto straight = [a](std::uint32_t c) {
                return std::min<std::uint32_t>(255u, (c * 255u + a / 2) / a);
            };
            StorePixel(out, straight((p >> 16) & 255u), straight((p >> 8) & 255u), straight(p & 255u), a);
        }
    }
    sprite.texture->MarkChanged();
    return sprite;
}

VectorSprite StrokeOutline(const Outline& outline, float pixelsPerOutlineUnit, float lineWidthUnits,
                           float softnessUnits, bool closed) {
    const bool argsOk = AllFinite(outline) && std::isfinite(lineWidthUnits) && std::isfinite(softnessUnits) &&
                        lineWidthUnits >= 0.0f && softnessUnits >= 0.0f;
    assert(argsOk && "StrokeOutline: bad outline or width");
    if (!argsOk) {
        return EmptySprite();
    }
    std::vector<Cubic> curves;
    CollectContour(outline, closed, curves);
    const float outerHalf = 0.5f * (lineWidthUnits + softnessUnits);
    SpriteFrame frame;
    if (!MakeFrame(CurvesBounds(curves), outerHalf, pixelsPerOutlineUnit, frame)) {
        return EmptySprite();
    }
    VectorSprite sprite = SpriteFor(frame);
    if (curves.empty()) {
        return sprite;
    }

    CairoSurface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, frame.width, frame.height));
    if (!mask.ok()) {
        return sprite;
    }
    {
        CairoContext context(mask.surface);
        cairo_t* cr = context.cr;
        cairo_set_tolerance(cr, kFlatteningTolerancePx);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        AddCurves(cr, frame, curves, closed);
        // The soft edge is a stack of strokes, each adding 1/k of the alpha, their widths spread
        // evenly over lineWidth ± softness: alpha falls in k steps (smoothed by anti-aliasing)
        // from 1 inside lineWidth − softness to 0 outside lineWidth + softness.
        const float softPx = softnessUnits * frame.scale;
        const int k = std::clamp(static_cast<int>(std::ceil(softPx)), 1, 16);
        cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
        cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 1.0 / k);
        for (int i = 0; i < k; ++i) {
            const float widthUnits = lineWidthUnits + softnessUnits * (1.0f - (2.0f * i + 1.0f) / k);
            if (widthUnits <= 0.0f) {
                continue;
            }
            cairo_set_line_width(cr, widthUnits * frame.scale);
            cairo_stroke_preserve(cr);
        }
    }
    cairo_surface_flush(mask.surface);
    const std::uint8_t* data = cairo_image_surface_get_data(mask.surface);
    const int stride = cairo_image_surface_get_stride(mask.surface);
    std::uint8_t* out = sprite.texture->mutableData();
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* row = data + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < frame.width; ++x, out += 4) {
            StorePixel(out, 255, 255, 255, row[x]);
        }
    }
    sprite.texture->MarkChanged();
    return sprite;
}

// ---------------------------------------------------------------------------------------------
// Path builders

Outline BuildLine(vec2 from, vec2 to) {
    const vec2 d = to - from;
    return {PathSegment{from, from + d / 3.0f, from + d * (2.0f / 3.0f)},
            PathSegment{to, vec2(0.0f), vec2(0.0f)}};
}

Outline BuildArc(vec2 centre, float startAngleRad, float sweepRad, float radius) {
    constexpr float kQuarter = 1.57079632679489662f;
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweepRad) / kQuarter - 1e-5f)));
    const float step = sweepRad / pieces;
    const float handle = radius * (4.0f / 3.0f) * std::tan(step / 4.0f);
    Outline out;
    out.reserve(static_cast<std::size_t>(pieces) + 1);
    auto pointAt = [&](float angle) { return centre + radius * vec2(std::cos(angle), std::sin(angle)); };
    auto tangentAt = [](float angle) { return vec2(-std::sin(angle), std::cos(angle)); };
    for (int i = 0; i < pieces; ++i) {
        const float a = startAngleRad + step * i;
        const float b = startAngleRad + step * (i + 1);
        out.push_back({pointAt(a), pointAt(a) + handle * tangentAt(a), pointAt(b) - handle * tangentAt(b)});
    }
    out.push_back({pointAt(startAngleRad + sweepRad), vec2(0.0f), vec2(0.0f)});
    return out;
}

}  // namespace pm
