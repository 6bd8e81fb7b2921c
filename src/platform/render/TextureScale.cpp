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

inline SampleTaps TapsAt(const PremultipliedImage& image, std::int32_t s, std::int32_t t) {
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

// The sums are 255 × 128 × 128 at most for a channel: alpha's scale back to a byte.
constexpr float kAlphaScale = 1.0f / (128.0f * 128.0f * 255.0f);

void SampleLineGeneric(const PremultipliedImage& source, std::int32_t s, std::int32_t t, std::int32_t ds,
                       std::int32_t dt, int count, Color32 tint, std::uint32_t* out) {
    const PremultipliedImage image = source;  // a local: `out` cannot alias it
    // Lanes b, g, r, a: the byte order of an ARGB8888 word in memory.
    const float factor[3] = {static_cast<float>(tint.b), static_cast<float>(tint.g),
                             static_cast<float>(tint.r)};
    const float alphaFactor = static_cast<float>(tint.a) * kAlphaScale;
    for (int i = 0; i < count; ++i, s += ds, t += dt) {
        const SampleTaps q = TapsAt(image, s, t);
        std::int32_t acc[4];
        for (int k = 0; k < 4; ++k) {
            const int top = q.row0[q.c0 + k] * (128 - q.ws) + q.row0[q.c1 + k] * q.ws;
            const int bottom = q.row1[q.c0 + k] * (128 - q.ws) + q.row1[q.c1 + k] * q.ws;
            acc[k] = top * (128 - q.wt) + bottom * q.wt;
        }
        if (acc[3] == 0) {
            out[i] = 0;
            continue;
        }
        const float inv = 1.0f / static_cast<float>(acc[3]);
        const auto channel = [](float v) {
            return static_cast<std::uint32_t>(std::clamp(static_cast<int>(v + 0.5f), 0, 255));
        };
        const std::uint32_t b = channel(static_cast<float>(acc[2]) * (factor[0] * inv));
        const std::uint32_t g = channel(static_cast<float>(acc[1]) * (factor[1] * inv));
        const std::uint32_t r = channel(static_cast<float>(acc[0]) * (factor[2] * inv));
        const std::uint32_t a = channel(static_cast<float>(acc[3]) * alphaFactor);
        out[i] = b | (g << 8) | (r << 16) | (a << 24);
    }
}

#if defined(__SSE2__)
inline __m128i Load32(const std::uint8_t* p) {
    std::int32_t word;
    std::memcpy(&word, p, 4);
    return _mm_cvtsi32_si128(word);
}

// The same sums on 16-bit lanes: each pair of taps is one multiply-add.
void SampleLineSse2(const PremultipliedImage& source, std::int32_t s, std::int32_t t, std::int32_t ds,
                    std::int32_t dt, int count, Color32 tint, std::uint32_t* out) {
    const PremultipliedImage image = source;  // a local: `out` cannot alias it
    const __m128i zero = _mm_setzero_si128();
    const __m128 factor =
        _mm_setr_ps(static_cast<float>(tint.b), static_cast<float>(tint.g), static_cast<float>(tint.r), 0.0f);
    const __m128 alphaFactor = _mm_setr_ps(0.0f, 0.0f, 0.0f, static_cast<float>(tint.a) * kAlphaScale);
    for (int i = 0; i < count; ++i, s += ds, t += dt) {
        const SampleTaps q = TapsAt(image, s, t);
        const __m128i top =
            _mm_unpacklo_epi8(_mm_unpacklo_epi8(Load32(q.row0 + q.c0), Load32(q.row0 + q.c1)), zero);
        const __m128i bottom =
            _mm_unpacklo_epi8(_mm_unpacklo_epi8(Load32(q.row1 + q.c0), Load32(q.row1 + q.c1)), zero);
        const __m128i wx = _mm_set1_epi32((q.ws << 16) | (128 - q.ws));
        const __m128i rows = _mm_packs_epi32(_mm_madd_epi16(top, wx), _mm_madd_epi16(bottom, wx));
        const __m128i pairs = _mm_unpacklo_epi16(rows, _mm_srli_si128(rows, 8));
        const __m128i wy = _mm_set1_epi32((q.wt << 16) | (128 - q.wt));
        const __m128i acc = _mm_shuffle_epi32(_mm_madd_epi16(pairs, wy), _MM_SHUFFLE(3, 0, 1, 2));
        const int alpha = _mm_cvtsi128_si32(_mm_shuffle_epi32(acc, _MM_SHUFFLE(3, 3, 3, 3)));
        if (alpha == 0) {
            out[i] = 0;
            continue;
        }
        const __m128 inv = _mm_set1_ps(1.0f / static_cast<float>(alpha));
        const __m128 scale = _mm_add_ps(_mm_mul_ps(factor, inv), alphaFactor);
        const __m128i c = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(acc), scale));
        const __m128i w = _mm_packs_epi32(c, c);
        out[i] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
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
