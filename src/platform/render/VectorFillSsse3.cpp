// The vector fill's SSSE3 kernels: the byte shuffle and the multiply-add of byte pairs, on
// every x86-64 CPU since 2006; built with a target attribute and chosen at run time (see
// VectorFillSampler.h).
#include "platform/render/VectorFillSampler.h"

#if defined(__SSE2__)

#include <cstring>

#include <emmintrin.h>
#include <tmmintrin.h>

#include "platform/render/VectorFillRaster.h"

namespace pm::vector_fill {

namespace {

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
                                                     std::uint8_t* out, std::size_t count, unsigned w,
                                                     bool overrun) {
    if (w == 0) {
        std::memmove(out, a, count);
        return;
    }
    const std::size_t vectorEnd = overrun ? count + 15 : count;
    const __m128i weights = _mm_set1_epi16(static_cast<short>((kWeightOne - w) | (w << 8)));
    for (std::size_t i = 0; i + 16 <= vectorEnd; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Lerp16Ssse3(va, vb, weights, weights));
    }
    for (std::size_t i = vectorEnd / 16 * 16; i < count; ++i) {
        out[i] = LerpByte(a[i], b[i], w);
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

// The RGB case with the byte shuffle: three bytes per pixel spread to four, coverage bytes into
// the alpha slots. Returns the pixels done.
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

// RGB rows start with the shuffle; the SSE2 loop and the last pixels finish every row.
void MergeRowSsse3(const std::uint8_t* line, int bpp, const std::uint8_t* coverage, int count,
                   std::uint8_t* out) {
    const int x = bpp == 3 ? MergeRgbRowSsse3(line, coverage, count, out) : 0;
    MergeRowSse2From(x, line, bpp, coverage, count, out);
}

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
__attribute__((target("ssse3"))) int BlendMergeRgbRunSsse3(const std::uint8_t* r0, const std::uint8_t* r1,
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

void BlendMergeRgbRowSsse3(const FillImage& image, const std::uint8_t* r0, const std::uint8_t* r1,
                           unsigned wy, int shift, const std::uint8_t* coverage, int x0, int x1,
                           std::uint8_t* out) {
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
            wy == 0 ? BlendMergeRgbRunSsse3<false>(r0 + at, r1 + at, wy, coverage + begin, count, overrun, to)
                    : BlendMergeRgbRunSsse3<true>(r0 + at, r1 + at, wy, coverage + begin, count, overrun, to);
        for (int dx = begin + done; dx < end; ++dx) {
            const std::size_t p = static_cast<std::size_t>(dx + shift) * 3;
            StorePixel(out + 4 * static_cast<std::size_t>(dx), LerpByte(r0[p], r1[p], wy),
                       LerpByte(r0[p + 1], r1[p + 1], wy), LerpByte(r0[p + 2], r1[p + 2], wy), coverage[dx]);
        }
    }
    edge(image.x1, end, x1);
}

}  // namespace

const FillKernels kSsse3Kernels{FillPath::Ssse3,        ResolveCoverageRowSse2, LerpBytesSsse3,
                                LerpBytesWeightedSsse3, MergeRowSsse3,          BlendMergeRgbRowSsse3};

}  // namespace pm::vector_fill

#endif  // __SSE2__
