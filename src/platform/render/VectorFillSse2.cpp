// The vector fill's SSE2 kernels: every x86-64 CPU has them (see VectorFillSampler.h).
#include "platform/render/VectorFillSampler.h"

#if defined(__SSE2__)

#include <cstring>

#include <emmintrin.h>

#include "platform/render/VectorFillRaster.h"

namespace pm::vector_fill {

namespace {

// Blends fill bytes and merges them with coverage 16 bytes at a time, widening bytes to 16-bit
// lanes where it has to multiply. Both lerp loops share one rounding step, and the scalar tails
// use LerpByte and MergeRowFrom, which compute the same values, so a pixel does not depend on
// which loop reached it. The table at the end hands these loops to the fill.
inline __m128i LerpHalf(__m128i a16, __m128i b16, __m128i wa, __m128i wb) {
    // The largest sum is 255 × 128 + 64 = 32704, so 16-bit lanes cannot overflow.
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a16, wa), _mm_mullo_epi16(b16, wb)),
                                      _mm_set1_epi16(kWeightOne / 2));
    return _mm_srli_epi16(sum, kWeightShift);
}

void LerpBytesSse2(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t count,
                   unsigned w, bool overrun) {
    // Weight 0 gives (a × 128 + 64) >> 7 = a, so a copy of exactly `count` bytes is enough and b
    // is not read.
    if (w == 0) {
        std::memmove(out, a, count);
        return;
    }
    std::size_t i = 0;
    // Adding 15 rounds the number of steps up. For count = 20 with overrun, two steps write 32
    // bytes and the scalar loop has nothing left; without it, one step runs and bytes 16-19 go one
    // by one.
    const std::size_t vectorEnd = overrun ? count + 15 : count;
    const __m128i zero = _mm_setzero_si128();
    const __m128i wa = _mm_set1_epi16(static_cast<short>(kWeightOne - w));
    const __m128i wb = _mm_set1_epi16(static_cast<short>(w));
    for (; i + 16 <= vectorEnd; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo = LerpHalf(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), wa, wb);
        const __m128i hi = LerpHalf(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), wa, wb);
        // Every lane is at most 255 by now, so the pack only narrows; low and high halves return
        // to their original order.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < count; ++i) {
        out[i] = LerpByte(a[i], b[i], w);
    }
}

void LerpBytesWeightedSse2(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* pairs,
                           std::uint8_t* out, std::size_t count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi16(0x00FF);
    // The last step is always a whole one: it may touch 15 bytes past `count` in a, b and out, and
    // 30 past the end of `pairs`.
    for (std::size_t i = 0; i < count; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i pairsLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 2 * i));
        const __m128i pairsHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 2 * i + 16));
        // Each pair loads as one little-endian lane: the mask takes 128 - w from the low byte, the
        // shift takes w from the high byte.
        const __m128i lo = LerpHalf(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero),
                                    _mm_and_si128(pairsLo, low), _mm_srli_epi16(pairsLo, 8));
        const __m128i hi = LerpHalf(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero),
                                    _mm_and_si128(pairsHi, low), _mm_srli_epi16(pairsHi, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
}

void MergeRowSse2(const std::uint8_t* line, int bpp, const std::uint8_t* coverage, int count,
                  std::uint8_t* out) {
    MergeRowSse2From(0, line, bpp, coverage, count, out);
}

}  // namespace

// Starts at any x, so another set can do the first pixels and continue here. It has external
// linkage for that reason.
void MergeRowSse2From(int x, const std::uint8_t* line, int bpp, const std::uint8_t* coverage, int count,
                      std::uint8_t* out) {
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
        for (; x + 4 <= count; x += 4) {
            // Uses 12 of the 16 bytes loaded. When the last group ends the row, the load reads 4
            // bytes past it, which mergeRow's contract makes readable.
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
            // Coverage scales alpha alone; the colour bytes pass through unchanged.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x),
                             _mm_or_si128(_mm_and_si128(v, rgbMask), _mm_slli_epi32(alpha, 24)));
        }
    }
    // Takes the last zero to three pixels, or the whole row when it is shorter than four.
    MergeRowFrom(x, line, bpp, coverage, count, out);
}

// Values follow FillKernels' field order. The null last entry makes the fill blend and merge in
// two passes.
const FillKernels kSse2Kernels{FillPath::Sse2,        ResolveCoverageRowSse2, LerpBytesSse2,
                               LerpBytesWeightedSse2, MergeRowSse2,           nullptr};

}  // namespace pm::vector_fill

#endif  // __SSE2__
