#include "platform/render/TextureScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

}  // namespace pm::TextureScale
