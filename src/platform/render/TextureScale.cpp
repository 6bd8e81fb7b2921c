#include "platform/render/TextureScale.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pm::TextureScale {

namespace {

struct Tap {
    int i0;
    int i1;
    int w1;  // weight of i1 in 1/256; i0 gets 256 − w1
};

// Two taps and a weight per destination index along one axis.
std::vector<Tap> BilinearTaps(int sourceSize, int size) {
    std::vector<Tap> taps(static_cast<std::size_t>(size));
    const double ratio = static_cast<double>(sourceSize) / size;
    for (int i = 0; i < size; ++i) {
        const double s = std::clamp((i + 0.5) * ratio - 0.5, 0.0, static_cast<double>(sourceSize - 1));
        const int i0 = static_cast<int>(s);
        const int i1 = std::min(i0 + 1, sourceSize - 1);
        taps[i] = {i0, i1, static_cast<int>(std::lround((s - i0) * 256.0))};
    }
    return taps;
}

bool Degenerate(const Texture& source, int width, int height, Texture& result) {
    if (width < 1 || height < 1) {
        result = Texture(0, 0, source.format());
        return true;
    }
    if (source.empty()) {
        result = Texture(width, height, source.format());
        return true;
    }
    return false;
}

}  // namespace

Texture ScaledPoint(const Texture& source, int width, int height) {
    Texture result;
    if (Degenerate(source, width, height, result)) {
        return result;
    }
    result = Texture(width, height, source.format());
    const int bpp = source.bytesPerPixel();
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        // floor((x + 0.5) × srcW / width) in exact integers
        columns[x] = static_cast<int>((2LL * x + 1) * source.width() / (2LL * width));
    }
    const std::uint8_t* src = source.data().data();
    std::uint8_t* dst = result.mutableData();
    for (int y = 0; y < height; ++y) {
        const int sy = static_cast<int>((2LL * y + 1) * source.height() / (2LL * height));
        const std::uint8_t* srcRow = src + static_cast<std::size_t>(sy) * source.rowBytes();
        for (int x = 0; x < width; ++x) {
            std::copy_n(srcRow + static_cast<std::size_t>(columns[x]) * bpp, bpp, dst);
            dst += bpp;
        }
    }
    result.MarkChanged();
    return result;
}

Texture ScaledBilinear(const Texture& source, int width, int height) {
    Texture result;
    if (Degenerate(source, width, height, result)) {
        return result;
    }
    result = Texture(width, height, source.format());
    const int bpp = source.bytesPerPixel();
    const std::vector<Tap> columns = BilinearTaps(source.width(), width);
    const std::vector<Tap> rows = BilinearTaps(source.height(), height);
    const std::uint8_t* src = source.data().data();
    std::uint8_t* dst = result.mutableData();
    for (int y = 0; y < height; ++y) {
        const Tap& ty = rows[y];
        const std::uint8_t* r0 = src + static_cast<std::size_t>(ty.i0) * source.rowBytes();
        const std::uint8_t* r1 = src + static_cast<std::size_t>(ty.i1) * source.rowBytes();
        for (int x = 0; x < width; ++x) {
            const Tap& tx = columns[x];
            const std::size_t a = static_cast<std::size_t>(tx.i0) * bpp;
            const std::size_t b = static_cast<std::size_t>(tx.i1) * bpp;
            for (int c = 0; c < bpp; ++c) {
                const int top = r0[a + c] * (256 - tx.w1) + r0[b + c] * tx.w1;
                const int bottom = r1[a + c] * (256 - tx.w1) + r1[b + c] * tx.w1;
                const int v = top * (256 - ty.w1) + bottom * ty.w1;
                *dst++ = static_cast<std::uint8_t>((v + (1 << 15)) >> 16);
            }
        }
    }
    result.MarkChanged();
    return result;
}

void Point(Texture& texture, int width, int height) {
    std::string name = std::move(texture.name);
    texture = ScaledPoint(texture, width, height);
    texture.name = std::move(name);
}

void Bilinear(Texture& texture, int width, int height) {
    std::string name = std::move(texture.name);
    texture = ScaledBilinear(texture, width, height);
    texture.name = std::move(name);
}

Size FitWithin(int width, int height, int maxSide) {
    const int longer = std::max(width, height);
    if (maxSide < 1 || longer <= maxSide) {
        return {width, height};
    }
    const auto side = [&](int v) {
        return std::max(1, static_cast<int>((static_cast<long long>(v) * maxSide + longer / 2) / longer));
    };
    return {side(width), side(height)};
}

Texture ScaledToFit(const Texture& source, int maxSide) {
    const Size size = FitWithin(source.width(), source.height(), maxSide);
    if (size.width == source.width() && size.height == source.height()) {
        return source;
    }
    Texture result = ScaledBilinear(source, size.width, size.height);
    result.name = source.name;
    return result;
}

Texture Flattened(const Texture& source, Color32 backdrop) {
    if (source.format() == TextureFormat::RGB24) {
        return source;
    }
    Texture result(source.width(), source.height(), TextureFormat::RGB24);
    const std::uint8_t* src = source.data().data();
    std::uint8_t* dst = result.mutableData();
    const std::size_t count = static_cast<std::size_t>(source.width()) * source.height();
    const int under[3] = {backdrop.r, backdrop.g, backdrop.b};
    for (std::size_t i = 0; i < count; ++i, src += 4, dst += 3) {
        const int a = src[3];
        for (int c = 0; c < 3; ++c) {
            dst[c] = static_cast<std::uint8_t>((src[c] * a + under[c] * (255 - a) + 127) / 255);
        }
    }
    result.MarkChanged();
    result.name = source.name;
    return result;
}

namespace {

// The taps of one sample: the rows and columns it reads (edges repeated) and its 7-bit weights.
struct SampleTaps {
    const std::uint8_t* row0;
    const std::uint8_t* row1;
    int c0, c1;  // byte offsets in the rows
    int ws, wt;
};

__attribute__((always_inline)) inline SampleTaps TapsAt(const PremultipliedImage& image, std::int32_t s,
                                                        std::int32_t t) {
    constexpr int kDrop = kSampleFractionBits - 7;
    const int si = s >> kSampleFractionBits, ti = t >> kSampleFractionBits;  // floor
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
    SampleTaps taps;
    taps.row0 = image.px + static_cast<std::size_t>(std::clamp(ti, image.tLo, image.tHi - 1)) * rowBytes;
    taps.row1 = image.px + static_cast<std::size_t>(std::clamp(ti + 1, image.tLo, image.tHi - 1)) * rowBytes;
    taps.c0 = std::clamp(si, image.sLo, image.sHi - 1) * 4;
    taps.c1 = std::clamp(si + 1, image.sLo, image.sHi - 1) * 4;
    taps.ws = (s >> kDrop) & 127;
    taps.wt = (t >> kDrop) & 127;
    return taps;
}

// The sums are 255 × 128 × 128 at most for a channel; a byte again after (sum + 8192) >> 14.
inline int SumToByte(int sum) {
    return (sum + 8192) >> 14;
}

// For each alpha a, R = 65280 / a rounded (0 for a = 0): (c × 256 × R) >> 16 is c × 255 / a,
// rounded down and never above 255 for a premultiplied c ≤ a; R = 256 leaves a byte as it is.
struct Unmultiply {
    std::uint16_t r[256];
    Unmultiply() {
        r[0] = 0;
        for (int a = 1; a < 256; ++a) {
            r[a] = static_cast<std::uint16_t>((65280 + a / 2) / a);
        }
    }
};
const Unmultiply kUnmultiply;

// (x × t) / 255 rounded, for bytes, as 16-bit lanes compute it.
inline unsigned MulDiv255(unsigned x, unsigned t) {
    const unsigned v = x * t + 128;
    return (v + (v >> 8)) >> 8;
}

// The four sums (r, g, b, a) of one sample as an ARGB8888 word: straight alpha, tinted.
inline std::uint32_t FinishPixel(const int acc[4], Color32 tint) {
    const int a = SumToByte(acc[3]);
    const unsigned r = kUnmultiply.r[a];
    const auto channel = [r](int sum, unsigned t) {
        return MulDiv255((static_cast<unsigned>(SumToByte(sum)) * 256u * r) >> 16, t);
    };
    return channel(acc[2], tint.b) | (channel(acc[1], tint.g) << 8) | (channel(acc[0], tint.r) << 16) |
           (MulDiv255(static_cast<unsigned>(a), tint.a) << 24);
}

inline void SumsAt(const PremultipliedImage& image, std::int32_t s, std::int32_t t, int acc[4]) {
    const SampleTaps q = TapsAt(image, s, t);
    for (int k = 0; k < 4; ++k) {
        const int top = q.row0[q.c0 + k] * (128 - q.ws) + q.row0[q.c1 + k] * q.ws;
        const int bottom = q.row1[q.c0 + k] * (128 - q.ws) + q.row1[q.c1 + k] * q.ws;
        acc[k] = top * (128 - q.wt) + bottom * q.wt;
    }
}

void SampleLineGeneric(const PremultipliedImage& source, std::int32_t s, std::int32_t t, std::int32_t ds,
                       std::int32_t dt, int count, Color32 tint, std::uint32_t* out) {
    const PremultipliedImage image = source;  // a local: `out` cannot alias it
    const bool white = tint == Color32{255, 255, 255, 255};
    for (int i = 0; i < count; ++i, s += ds, t += dt) {
        int acc[4];
        SumsAt(image, s, t, acc);
        const int a = SumToByte(acc[3]);
        if (a == 0) {
            out[i] = 0;  // premultiplied: nothing left of the colour either
        } else if (a == 255 && white) {
            out[i] = static_cast<std::uint32_t>(SumToByte(acc[2]) | (SumToByte(acc[1]) << 8) |
                                                (SumToByte(acc[0]) << 16)) |
                     0xFF000000u;
        } else {
            out[i] = FinishPixel(acc, tint);
        }
    }
}

#if defined(__SSE2__)
inline __m128i Load32(const std::uint8_t* p) {
    std::int32_t word;
    std::memcpy(&word, p, 4);
    return _mm_cvtsi32_si128(word);
}

// One sample's four sums (r, g, b, a) on 32-bit lanes: each pair of taps is one multiply-add.
// `Inside`: the sample and its right and lower neighbours lie in the rectangle, so its two taps
// of a row are adjacent and read at once, without clamping.
template <bool Inside>
__attribute__((always_inline)) inline __m128i Sums(const PremultipliedImage& image, std::int32_t s,
                                                   std::int32_t t) {
    constexpr int kDrop = kSampleFractionBits - 7;
    const __m128i zero = _mm_setzero_si128();
    __m128i top, bottom;
    int ws, wt;
    if constexpr (Inside) {
        const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
        const std::uint8_t* row0 = image.px + static_cast<std::size_t>(t >> kSampleFractionBits) * rowBytes +
                                   static_cast<std::size_t>(s >> kSampleFractionBits) * 4;
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + rowBytes));
        top = _mm_unpacklo_epi8(_mm_unpacklo_epi8(a, _mm_srli_si128(a, 4)), zero);
        bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi8(b, _mm_srli_si128(b, 4)), zero);
        ws = (s >> kDrop) & 127;
        wt = (t >> kDrop) & 127;
    } else {
        const SampleTaps q = TapsAt(image, s, t);
        top = _mm_unpacklo_epi8(_mm_unpacklo_epi8(Load32(q.row0 + q.c0), Load32(q.row0 + q.c1)), zero);
        bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi8(Load32(q.row1 + q.c0), Load32(q.row1 + q.c1)), zero);
        ws = q.ws;
        wt = q.wt;
    }
    const __m128i wx = _mm_set1_epi32((ws << 16) | (128 - ws));
    const __m128i rows = _mm_packs_epi32(_mm_madd_epi16(top, wx), _mm_madd_epi16(bottom, wx));
    const __m128i pairs = _mm_unpacklo_epi16(rows, _mm_srli_si128(rows, 8));
    return _mm_madd_epi16(pairs, _mm_set1_epi32((wt << 16) | (128 - wt)));
}

// Two samples' sums as bytes again (r, g, b, a, r, g, b, a on 16-bit lanes).
inline __m128i SumsToBytes(__m128i a, __m128i b) {
    const __m128i half = _mm_set1_epi32(8192);
    return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(a, half), 14),
                           _mm_srai_epi32(_mm_add_epi32(b, half), 14));
}

// r, g, b, a on 16-bit lanes as b, g, r, a.
inline __m128i ToBgra(__m128i v) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
}

// Two pixels of bytes on 16-bit lanes to straight alpha, tinted, as b, g, r, a.
__attribute__((always_inline)) inline __m128i Finish(__m128i c, __m128i tint) {
    const std::uint16_t r0 = kUnmultiply.r[_mm_extract_epi16(c, 3)];
    const std::uint16_t r1 = kUnmultiply.r[_mm_extract_epi16(c, 7)];
    const auto lanes = [](std::uint16_t r) {  // r, r, r, 256
        return _mm_shufflelo_epi16(_mm_cvtsi32_si128(static_cast<int>(r | (256u << 16))),
                                   _MM_SHUFFLE(1, 0, 0, 0));
    };
    const __m128i r = _mm_unpacklo_epi64(lanes(r0), lanes(r1));
    const __m128i straight = _mm_mulhi_epu16(_mm_slli_epi16(c, 8), r);
    __m128i v = _mm_add_epi16(_mm_mullo_epi16(straight, tint), _mm_set1_epi16(128));
    v = _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
    return ToBgra(v);
}

// The same arithmetic, four pixels a step.
void SampleLineSse2(const PremultipliedImage& source, std::int32_t s, std::int32_t t, std::int32_t ds,
                    std::int32_t dt, int count, Color32 tint, std::uint32_t* out) {
    const PremultipliedImage image = source;  // a local: `out` cannot alias it
    const __m128i tints = _mm_setr_epi16(tint.r, tint.g, tint.b, tint.a, tint.r, tint.g, tint.b, tint.a);
    const bool white = tint == Color32{255, 255, 255, 255};
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i alphaLanes255 = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    int i = 0;
    // Whether samples s and s + 3 ds (and so the two between) have both taps of each axis
    // inside the rectangle.
    const auto inside = [&](std::int32_t v, std::int32_t dv, int lo, int hi) {
        const int a = v >> kSampleFractionBits, b = (v + 3 * dv) >> kSampleFractionBits;
        return std::min(a, b) >= lo && std::max(a, b) + 1 < hi;
    };
    for (; i + 4 <= count; i += 4) {
        __m128i a0, a1, a2, a3;
        if (inside(s, ds, image.sLo, image.sHi) && inside(t, dt, image.tLo, image.tHi)) {
            a0 = Sums<true>(image, s, t);
            a1 = Sums<true>(image, s + ds, t + dt);
            a2 = Sums<true>(image, s + 2 * ds, t + 2 * dt);
            a3 = Sums<true>(image, s + 3 * ds, t + 3 * dt);
        } else {
            a0 = Sums<false>(image, s, t);
            a1 = Sums<false>(image, s + ds, t + dt);
            a2 = Sums<false>(image, s + 2 * ds, t + 2 * dt);
            a3 = Sums<false>(image, s + 3 * ds, t + 3 * dt);
        }
        s += 4 * ds;
        t += 4 * dt;
        const __m128i b01 = SumsToBytes(a0, a1);
        const __m128i b23 = SumsToBytes(a2, a3);
        // Most of a piece is opaque and much of its margin empty: four opaque pixels need no
        // unmultiply (and with a white tint no tint), four empty ones are zero whatever the tint.
        const __m128i alphas = _mm_and_si128(_mm_or_si128(b01, b23), alphaLanes);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(alphas, zero)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), zero);
            continue;
        }
        if (white && _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_and_si128(b01, b23), alphaLanes),
                                                       alphaLanes255)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(ToBgra(b01), ToBgra(b23)));
            continue;
        }
        const __m128i p01 = Finish(b01, tints);
        const __m128i p23 = Finish(b23, tints);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(p01, p23));
    }
    if (i < count) {
        // The last one to three pixels: a whole step (clamped taps read inside the rectangle
        // wherever the line goes on), of which only those pixels are kept.
        const __m128i p01 =
            Finish(SumsToBytes(Sums<false>(image, s, t), Sums<false>(image, s + ds, t + dt)), tints);
        const __m128i p23 = Finish(SumsToBytes(Sums<false>(image, s + 2 * ds, t + 2 * dt),
                                               Sums<false>(image, s + 3 * ds, t + 3 * dt)),
                                   tints);
        std::uint32_t last[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(last), _mm_packus_epi16(p01, p23));
        std::memcpy(out + i, last, static_cast<std::size_t>(count - i) * 4);
    }
}
#endif

std::atomic<bool> forceGeneric{false};

}  // namespace

void ForceGenericSampling(bool on) {
    forceGeneric.store(on, std::memory_order_relaxed);
}

void SampleLine(const PremultipliedImage& image, std::int32_t s, std::int32_t t, std::int32_t ds,
                std::int32_t dt, int count, Color32 tint, std::uint32_t* out, SamplePath path) {
#if defined(__SSE2__)
    if (path == SamplePath::Fastest && !forceGeneric.load(std::memory_order_relaxed)) {
        SampleLineSse2(image, s, t, ds, dt, count, tint, out);
        return;
    }
#endif
    (void)path;
    SampleLineGeneric(image, s, t, ds, dt, count, tint, out);
}

}  // namespace pm::TextureScale
