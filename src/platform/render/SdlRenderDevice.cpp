#include "platform/render/SdlRenderDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "platform/core/Log.h"

namespace pm {

namespace {

// Quads covering more screen pixels than this (4 MiB as a copy) draw through the triangles: a
// piece zoomed that far fills the screen, and one copy each would cost more memory than it saves.
constexpr int kMaxPreparedPixels = 1024 * 1024;
// A texture shared by many sprites (highlights, UI art) is drawn at a few sizes, turns and
// colours at once; more copies than this in one frame go through the triangle path instead.
constexpr std::size_t kMaxCopiesPerTexture = 64;
// Screen positions closer than this (pixels) count as equal when recognising a quad.
constexpr float kPositionEps = 1e-3f;
// Texture coordinates closer than this count as equal.
constexpr float kUvEps = 1e-5f;

// Set to false when the device goes, so caches left in Textures do not free SDL textures that
// went with the renderer.
struct DeviceLife {
    bool alive = true;
};

struct UvKey {
    float tlU, tlV, trU, trV, blU, blV;
    friend bool operator==(const UvKey&, const UvKey&) = default;
};

struct PreparedCopy {
    // What the copy shows: the texture part, its on-screen size and the tint multiplied in.
    UvKey uv{};
    int w = 0;
    int h = 0;
    Color32 tint;
    bool valid = false;  // false once the texture's pixels changed
    bool made = false;   // the pixels are resampled; false while the placement was asked for once
    SDL_Texture* texture = nullptr;
    int textureW = 0;  // size of `texture`, kept when the copy is reused for another placement
    int textureH = 0;
    std::uint64_t lastUsedFrame = 0;
};

// How a quad recognised as a screen-aligned rectangle is to be drawn.
struct QuadPlan {
    bool skip = false;  // covers no pixel, is invisible or off screen
    SDL_Rect dst{};
    UvKey uv{};
    bool swapAxes = false;  // a quarter turn: screen x runs along the texture's v axis
    Color32 tint;
};

// What one Texture holds in its gpuCache slot: the whole picture as uploaded, and the prepared
// copies of the software path, each made from the texture revision it records.
struct GpuTexture {
    std::shared_ptr<DeviceLife> life;
    SDL_Texture* base = nullptr;
    std::uint32_t baseRevision = 0;
    std::uint32_t failedRevision = 0;  // the revision SDL refused to take (too large)
    std::uint32_t copiesRevision = 0;
    std::vector<PreparedCopy> copies;

    GpuTexture() = default;
    GpuTexture(const GpuTexture&) = delete;
    GpuTexture& operator=(const GpuTexture&) = delete;
    ~GpuTexture() {
        if (!life || !life->alive) {
            return;
        }
        if (base) {
            SDL_DestroyTexture(base);
        }
        for (PreparedCopy& c : copies) {
            SDL_DestroyTexture(c.texture);
        }
    }
};

std::uint32_t PackArgb(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return (std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | std::uint32_t{b};
}

std::uint8_t ToByte(float v) {
    v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
    return static_cast<std::uint8_t>(v + 0.5f);
}

// Four floats in one register (GCC and Clang vector extension): a premultiplied RGBA texel.
typedef float F4 __attribute__((vector_size(16)));

// Byte to float by table: cheaper than a conversion per channel in the resampler's hot loop.
struct ByteFloats {
    float value[256];
    float unit[256];  // value / 255
    ByteFloats() {
        for (int i = 0; i < 256; ++i) {
            value[i] = static_cast<float>(i);
            unit[i] = static_cast<float>(i) / 255.0f;
        }
    }
};

bool Near(float a, float b, float eps) {
    return std::fabs(a - b) <= eps;
}

// Tent-filter weights from a source axis to `n` destination pixels: destination pixel i covers
// source coordinates start + [i, i + 1) × (end − start) / n (the range may run backwards, for
// mirrors). Shrinking widens the tent to the source footprint, so the filter averages what a
// destination pixel covers; growing is bilinear. Taps outside [lo, hi) repeat the edge texel,
// so nothing bleeds in from outside the sprite's rectangle.
struct AxisWeights {
    int taps = 0;
    std::vector<int> index;  // relative to lo, n × taps
    std::vector<float> weight;
    std::vector<int> first;  // per destination pixel: its taps with a weight above zero
    std::vector<int> count;

    void Build(int n, float start, float end, int lo, int hi) {
        const float step = (end - start) / static_cast<float>(n);
        const float radius = std::max(1.0f, std::fabs(step));
        taps = static_cast<int>(std::ceil(radius * 2.0f)) + 1;
        index.assign(static_cast<std::size_t>(n) * taps, 0);
        weight.assign(static_cast<std::size_t>(n) * taps, 0.0f);
        first.assign(static_cast<std::size_t>(n), 0);
        count.assign(static_cast<std::size_t>(n), 0);
        for (int i = 0; i < n; ++i) {
            const float centre = start + (static_cast<float>(i) + 0.5f) * step;
            const int k0 = static_cast<int>(std::floor(centre - radius - 0.5f)) + 1;
            float sum = 0.0f;
            int used0 = taps, used1 = -1;
            for (int t = 0; t < taps; ++t) {
                const int k = k0 + t;
                const float w =
                    std::max(0.0f, 1.0f - std::fabs(static_cast<float>(k) + 0.5f - centre) / radius);
                const std::size_t at = static_cast<std::size_t>(i) * taps + t;
                index[at] = std::clamp(k, lo, hi - 1) - lo;
                weight[at] = w;
                sum += w;
                if (w > 0.0f) {
                    used0 = std::min(used0, t);
                    used1 = t;
                }
            }
            if (sum > 0.0f) {
                for (int t = 0; t < taps; ++t) {
                    weight[static_cast<std::size_t>(i) * taps + t] /= sum;
                }
                first[i] = used0;
                count[i] = used1 - used0 + 1;
            }
        }
    }
};

// The integer texel span a coordinate range touches, inside [0, length).
std::pair<int, int> Span(float a, float b, int length) {
    int lo = static_cast<int>(std::floor(std::min(a, b) + 1e-4f));
    int hi = static_cast<int>(std::ceil(std::max(a, b) - 1e-4f));
    lo = std::clamp(lo, 0, std::max(0, length - 1));
    hi = std::clamp(hi, lo + 1, std::max(1, length));
    return {lo, hi};
}

}  // namespace

struct SdlRenderDevice::Impl {
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* ownedSurface = nullptr;  // offscreen devices draw into this
    std::shared_ptr<DeviceLife> life = std::make_shared<DeviceLife>();
    bool prepared = false;
    Uint32 targetFormat = SDL_PIXELFORMAT_ARGB8888;

    SDL_Texture* frame = nullptr;
    int frameW = 0;
    int frameH = 0;

    std::optional<SDL_Rect> clip;
    std::uint64_t frameNumber = 1;
    Stats stats;

    // Scratch reused from draw to draw, so a steady frame allocates nothing.
    std::vector<SDL_Vertex> sdlVertices;
    bool sdlVerticesReady = false;  // sdlVertices holds the vertices of the current draw
    std::vector<int> pendingIndices;
    std::vector<std::uint32_t> pixels;
    std::vector<F4> block;
    std::vector<F4> rows;
    AxisWeights weightsX;
    AxisWeights weightsY;

    void OutputSize(int& w, int& h) const {
        if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) {
            w = h = 0;
        }
    }

    GpuTexture& Cache(const Texture& texture) {
        auto* g = static_cast<GpuTexture*>(texture.gpuCache.get());
        if (!g || g->life != life) {
            auto fresh = std::make_shared<GpuTexture>();
            fresh->life = life;
            g = fresh.get();
            texture.gpuCache = std::move(fresh);
            texture.gpuRevision = 0;
        }
        return *g;
    }

    // The whole texture, uploaded top row first (Texture rows are bottom-up) as ARGB8888, the
    // format every SDL renderer takes natively.
    SDL_Texture* Base(const Texture& texture) {
        GpuTexture& g = Cache(texture);
        if (g.base && g.baseRevision == texture.revision()) {
            return g.base;
        }
        if (g.failedRevision == texture.revision()) {
            return nullptr;  // said so once; tried again when the pixels change
        }
        const int w = texture.width();
        const int h = texture.height();
        if (g.base) {
            int oldW = 0, oldH = 0;
            SDL_QueryTexture(g.base, nullptr, nullptr, &oldW, &oldH);
            if (oldW != w || oldH != h) {
                SDL_DestroyTexture(g.base);
                g.base = nullptr;
            }
        }
        if (!g.base) {
            g.base = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
            if (!g.base) {
                Log::Error("Cannot upload the " + std::to_string(w) + "x" + std::to_string(h) + " texture " +
                           texture.name + ": " + SDL_GetError());
                g.failedRevision = texture.revision();
                return nullptr;
            }
            SDL_SetTextureBlendMode(g.base, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(g.base, SDL_ScaleModeLinear);
        }
        pixels.resize(static_cast<std::size_t>(w) * h);
        const int bpp = texture.bytesPerPixel();
        const std::uint8_t* data = texture.data().data();
        for (int row = 0; row < h; ++row) {
            const std::uint8_t* src = data + static_cast<std::size_t>(h - 1 - row) * texture.rowBytes();
            std::uint32_t* dst = pixels.data() + static_cast<std::size_t>(row) * w;
            for (int x = 0; x < w; ++x, src += bpp) {
                dst[x] = PackArgb(src[0], src[1], src[2], bpp == 4 ? src[3] : 255);
            }
        }
        SDL_UpdateTexture(g.base, nullptr, pixels.data(), w * 4);
        if (pixels.size() > static_cast<std::size_t>(kMaxPreparedPixels)) {
            pixels = {};  // a large picture's upload buffer is not kept as scratch
        }
        g.baseRevision = texture.revision();
        texture.gpuRevision = texture.revision();
        ++stats.uploads;
        return g.base;
    }

    void ToSdlVertices(const std::vector<Vertex>& vertices) {
        sdlVertices.resize(vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const Vertex& v = vertices[i];
            const Color32 c = ToColor32(v.color);
            sdlVertices[i] = SDL_Vertex{{v.position.x, v.position.y}, {c.r, c.g, c.b, c.a}, {v.uv.x, v.uv.y}};
        }
    }

    void Geometry(const Texture* texture, const std::vector<Vertex>& vertices, const int* indices,
                  int count) {
        if (count <= 0) {
            return;
        }
        SDL_Texture* sdlTexture = nullptr;
        if (texture) {
            sdlTexture = Base(*texture);
            if (!sdlTexture) {
                return;
            }
        }
        if (!sdlVerticesReady) {
            ToSdlVertices(vertices);
            sdlVerticesReady = true;
        }
        SDL_RenderGeometry(renderer, sdlTexture, sdlVertices.data(), static_cast<int>(sdlVertices.size()),
                           indices, count);
        ++stats.geometryCalls;
    }

    // Resamples the part of `texture` that the uv corners name into `copy`'s w × h pixels,
    // turned and mirrored as the corners say, with the tint multiplied in.
    bool Prepare(const Texture& texture, PreparedCopy& copy, bool swapAxes) {
        const int texW = texture.width();
        const int texH = texture.height();
        const UvKey& uv = copy.uv;
        // Destination x runs along the source's u axis (or v when the quad is a quarter turn).
        const float xStart = swapAxes ? uv.tlV * texH : uv.tlU * texW;
        const float xEnd = swapAxes ? uv.trV * texH : uv.trU * texW;
        const float yStart = swapAxes ? uv.tlU * texW : uv.tlV * texH;
        const float yEnd = swapAxes ? uv.blU * texW : uv.blV * texH;
        const auto [xLo, xHi] = Span(xStart, xEnd, swapAxes ? texH : texW);
        const auto [yLo, yHi] = Span(yStart, yEnd, swapAxes ? texW : texH);
        const int cols = xHi - xLo;
        const int rowCount = yHi - yLo;

        // The source block as premultiplied floats, laid out as the destination sees it:
        // block rows follow destination y, columns destination x. Drawn coordinates count s from
        // the left and t from the top row; stored rows count from the bottom.
        block.resize(static_cast<std::size_t>(cols) * rowCount);
        const int bpp = texture.bytesPerPixel();
        const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(texture.rowBytes());
        const std::uint8_t* data = texture.data().data();
        const auto texel = [&](int s, int t) { return data + (texH - 1 - t) * rowBytes + s * bpp; };
        const std::ptrdiff_t step = swapAxes ? -rowBytes : bpp;  // one block column further
        static const ByteFloats toFloat;
        for (int r = 0; r < rowCount; ++r) {
            const std::uint8_t* p = swapAxes ? texel(yLo + r, xLo) : texel(xLo, yLo + r);
            F4* out = block.data() + static_cast<std::size_t>(r) * cols;
            if (bpp == 4) {
                for (int c = 0; c < cols; ++c, p += step) {
                    const float k = toFloat.unit[p[3]];
                    out[c] = F4{toFloat.value[p[0]], toFloat.value[p[1]], toFloat.value[p[2]], 255.0f} * k;
                }
            } else {
                for (int c = 0; c < cols; ++c, p += step) {
                    out[c] = F4{toFloat.value[p[0]], toFloat.value[p[1]], toFloat.value[p[2]], 255.0f};
                }
            }
        }

        const int w = copy.w;
        const int h = copy.h;
        weightsX.Build(w, xStart, xEnd, xLo, xHi);
        weightsY.Build(h, yStart, yEnd, yLo, yHi);

        // Down the columns first: every tap adds a whole block row, with no chain of dependent
        // additions, so this streams. Then along each of the h rows that are left.
        rows.resize(static_cast<std::size_t>(h) * cols);
        for (int y = 0; y < h; ++y) {
            F4* out = rows.data() + static_cast<std::size_t>(y) * cols;
            std::fill(out, out + cols, F4{0, 0, 0, 0});
            const std::size_t at = static_cast<std::size_t>(y) * weightsY.taps;
            for (int t = weightsY.first[y]; t < weightsY.first[y] + weightsY.count[y]; ++t) {
                const float wt = weightsY.weight[at + t];
                const F4* src = block.data() + static_cast<std::size_t>(weightsY.index[at + t]) * cols;
                for (int c = 0; c < cols; ++c) {
                    out[c] += src[c] * wt;
                }
            }
        }

        const F4 tint{copy.tint.r / 255.0f, copy.tint.g / 255.0f, copy.tint.b / 255.0f, copy.tint.a / 255.0f};
        pixels.resize(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            const F4* src = rows.data() + static_cast<std::size_t>(y) * cols;
            std::uint32_t* out = pixels.data() + static_cast<std::size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                const std::size_t at = static_cast<std::size_t>(x) * weightsX.taps;
                F4 acc{0, 0, 0, 0};
                for (int t = weightsX.first[x]; t < weightsX.first[x] + weightsX.count[x]; ++t) {
                    acc += src[weightsX.index[at + t]] * weightsX.weight[at + t];
                }
                // Back to straight alpha, which SDL's blend mode expects.
                const float unmul = acc[3] > 0.0f ? 255.0f / acc[3] : 0.0f;
                const F4 c = acc * F4{unmul, unmul, unmul, 1.0f} * tint;
                out[x] = PackArgb(ToByte(c[0]), ToByte(c[1]), ToByte(c[2]), ToByte(c[3]));
            }
        }

        if (copy.texture && (copy.textureW != w || copy.textureH != h)) {
            SDL_DestroyTexture(copy.texture);
            copy.texture = nullptr;
        }
        if (!copy.texture) {
            copy.texture =
                SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
            if (!copy.texture) {
                return false;
            }
            copy.textureW = w;
            copy.textureH = h;
            SDL_SetTextureBlendMode(copy.texture, SDL_BLENDMODE_BLEND);
        }
        SDL_UpdateTexture(copy.texture, nullptr, pixels.data(), w * 4);
        ++stats.preparedMade;
        return true;
    }

    // The prepared copy for this placement, made the second time it is asked for; null the first
    // time, and when the texture already has as many copies in use as it may have.
    SDL_Texture* Copy(const Texture& texture, const QuadPlan& plan) {
        GpuTexture& g = Cache(texture);
        if (g.copiesRevision != texture.revision()) {
            for (PreparedCopy& c : g.copies) {
                c.valid = false;
            }
            g.copiesRevision = texture.revision();
        }
        const int w = plan.dst.w;
        const int h = plan.dst.h;
        for (PreparedCopy& c : g.copies) {
            if (c.valid && c.w == w && c.h == h && c.tint == plan.tint && c.uv == plan.uv) {
                c.lastUsedFrame = frameNumber;
                if (!c.made) {
                    // Asked for a second time: the placement holds still, so resampling pays.
                    c.made = Prepare(texture, c, plan.swapAxes);
                    c.valid = c.made;
                }
                return c.made ? c.texture : nullptr;
            }
        }
        // Copies drawn neither this frame nor the last are left from an earlier zoom or turn:
        // one is reused (its SDL texture too when the size matches) and the others are freed.
        const auto stale = [&](const PreparedCopy& c) {
            return !c.valid || c.lastUsedFrame + 1 < frameNumber;
        };
        int slot = -1;
        for (int i = 0; i < static_cast<int>(g.copies.size()); ++i) {
            const PreparedCopy& c = g.copies[i];
            if (stale(c) && (slot < 0 || (c.textureW == w && c.textureH == h))) {
                slot = i;
            }
        }
        for (int i = static_cast<int>(g.copies.size()) - 1; i >= 0; --i) {
            if (i != slot && stale(g.copies[i])) {
                SDL_DestroyTexture(g.copies[i].texture);
                g.copies.erase(g.copies.begin() + i);
                if (i < slot) {
                    --slot;
                }
            }
        }
        if (slot < 0) {
            if (g.copies.size() >= kMaxCopiesPerTexture) {
                // Full of copies from this frame and the last: take the oldest from the last.
                for (int i = 0; i < static_cast<int>(g.copies.size()); ++i) {
                    if (g.copies[i].lastUsedFrame < frameNumber &&
                        (slot < 0 || g.copies[i].lastUsedFrame < g.copies[slot].lastUsedFrame)) {
                        slot = i;
                    }
                }
                if (slot < 0) {
                    return nullptr;
                }
            } else {
                g.copies.emplace_back();
                slot = static_cast<int>(g.copies.size()) - 1;
            }
        }
        PreparedCopy& copy = g.copies[slot];
        copy.uv = plan.uv;
        copy.w = w;
        copy.h = h;
        copy.tint = plan.tint;
        copy.lastUsedFrame = frameNumber;
        // Only noted the first time: a placement seen once (every frame of a zoom, a fade, a
        // turn) is drawn through the triangles, which costs less than resampling it for nothing.
        copy.valid = true;
        copy.made = false;
        return nullptr;
    }

    // Whether the two triangles at tri[0..6) form a rectangle that is axis-aligned on screen, with
    // an axis-aligned texture mapping and one colour; and if so, where it goes.
    std::optional<QuadPlan> Recognise(const std::vector<Vertex>& vertices, const int* tri) const {
        for (int t = 0; t < 6; t += 3) {
            if (tri[t] == tri[t + 1] || tri[t + 1] == tri[t + 2] || tri[t] == tri[t + 2]) {
                return std::nullopt;
            }
        }
        // Two triangles sharing one edge, which must be a diagonal: otherwise they overlap.
        int shared[2];
        int sharedCount = 0;
        for (int k = 0; k < 3; ++k) {
            if (tri[k] == tri[3] || tri[k] == tri[4] || tri[k] == tri[5]) {
                if (sharedCount == 2) {
                    return std::nullopt;
                }
                shared[sharedCount++] = tri[k];
            }
        }
        if (sharedCount != 2) {
            return std::nullopt;
        }
        int quad[4] = {tri[0], tri[1], tri[2], -1};
        for (int k = 3; k < 6; ++k) {
            if (tri[k] != shared[0] && tri[k] != shared[1]) {
                quad[3] = tri[k];
            }
        }
        const Color color = vertices[quad[0]].color;
        float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
        for (int q : quad) {
            const Vertex& v = vertices[q];
            if (!(v.color == color)) {
                return std::nullopt;
            }
            minX = std::min(minX, v.position.x);
            maxX = std::max(maxX, v.position.x);
            minY = std::min(minY, v.position.y);
            maxY = std::max(maxY, v.position.y);
        }
        // Each vertex on its own corner: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
        const Vertex* corner[4] = {nullptr, nullptr, nullptr, nullptr};
        for (int q : quad) {
            const Vertex& v = vertices[q];
            const bool left = Near(v.position.x, minX, kPositionEps);
            const bool right = Near(v.position.x, maxX, kPositionEps);
            const bool top = Near(v.position.y, minY, kPositionEps);
            const bool bottom = Near(v.position.y, maxY, kPositionEps);
            if (left == right || top == bottom) {
                return std::nullopt;
            }
            const int at = (bottom ? 2 : 0) + (right ? 1 : 0);
            if (corner[at]) {
                return std::nullopt;
            }
            corner[at] = &v;
        }
        const glm::vec2 s0 = vertices[shared[0]].position;
        const glm::vec2 s1 = vertices[shared[1]].position;
        if (Near(s0.x, s1.x, kPositionEps) || Near(s0.y, s1.y, kPositionEps)) {
            return std::nullopt;
        }

        const glm::vec2 tl = corner[0]->uv, tr = corner[1]->uv, bl = corner[2]->uv, br = corner[3]->uv;
        if (!Near(br.x, tr.x + bl.x - tl.x, kUvEps) || !Near(br.y, tr.y + bl.y - tl.y, kUvEps)) {
            return std::nullopt;
        }
        QuadPlan plan;
        if (Near(tr.y, tl.y, kUvEps) && Near(bl.x, tl.x, kUvEps) && !Near(tr.x, tl.x, kUvEps) &&
            !Near(bl.y, tl.y, kUvEps)) {
            plan.swapAxes = false;
        } else if (Near(tr.x, tl.x, kUvEps) && Near(bl.y, tl.y, kUvEps) && !Near(tr.y, tl.y, kUvEps) &&
                   !Near(bl.x, tl.x, kUvEps)) {
            plan.swapAxes = true;
        } else {
            return std::nullopt;
        }
        plan.uv = UvKey{tl.x, tl.y, tr.x, tr.y, bl.x, bl.y};
        plan.tint = ToColor32(color);

        const int x0 = static_cast<int>(std::lround(minX));
        const int y0 = static_cast<int>(std::lround(minY));
        plan.dst = SDL_Rect{x0, y0, static_cast<int>(std::lround(maxX)) - x0,
                            static_cast<int>(std::lround(maxY)) - y0};
        SDL_Rect view{0, 0, frameW, frameH};
        if (!frame) {
            OutputSize(view.w, view.h);
        }
        if (clip) {
            SDL_IntersectRect(&view, &*clip, &view);
        }
        plan.skip =
            plan.dst.w <= 0 || plan.dst.h <= 0 || plan.tint.a == 0 || !SDL_HasIntersection(&plan.dst, &view);
        return plan;
    }

    // Draws a recognised quad with one copy. False when it has to go through the triangles.
    bool DrawQuad(const Texture& texture, const QuadPlan& plan) {
        const int w = plan.dst.w;
        const int h = plan.dst.h;
        // Drawn at the texture's own size, upright and untinted: the uploaded texture will do.
        const float texW = static_cast<float>(texture.width());
        const float texH = static_cast<float>(texture.height());
        const float sx0 = plan.uv.tlU * texW, sx1 = plan.uv.trU * texW;
        const float sy0 = plan.uv.tlV * texH, sy1 = plan.uv.blV * texH;
        const bool onTexels = Near(sx0, std::round(sx0), 1e-3f) && Near(sy0, std::round(sy0), 1e-3f);
        if (!plan.swapAxes && plan.tint == Color32{255, 255, 255, 255} && onTexels &&
            Near(sx1 - sx0, static_cast<float>(w), 1e-3f) && Near(sy1 - sy0, static_cast<float>(h), 1e-3f)) {
            SDL_Texture* base = Base(texture);
            if (!base) {
                return true;  // logged; nothing to draw with
            }
            const SDL_Rect src{static_cast<int>(std::lround(sx0)), static_cast<int>(std::lround(sy0)), w, h};
            SDL_RenderCopy(renderer, base, &src, &plan.dst);
            ++stats.copiedQuads;
            return true;
        }
        if (static_cast<long long>(w) * h > kMaxPreparedPixels) {
            return false;
        }
        SDL_Texture* prepared = Copy(texture, plan);
        if (!prepared) {
            return false;
        }
        SDL_RenderCopy(renderer, prepared, nullptr, &plan.dst);
        ++stats.copiedQuads;
        return true;
    }

    void FlushPending(const Texture* texture, const std::vector<Vertex>& vertices) {
        if (!pendingIndices.empty()) {
            Geometry(texture, vertices, pendingIndices.data(), static_cast<int>(pendingIndices.size()));
            pendingIndices.clear();
        }
    }
};

SdlRenderDevice::SdlRenderDevice(SDL_Renderer* renderer, QuadPath path) : impl_(std::make_unique<Impl>()) {
    impl_->renderer = renderer;
    SDL_RendererInfo info{};
    const bool software =
        renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    impl_->prepared = path == QuadPath::Prepared || (path == QuadPath::Auto && software);
    // The software renderer blends fastest into the window surface's own 32-bit layout.
    impl_->targetFormat = software ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
    if (renderer) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    }
}

SdlRenderDevice::~SdlRenderDevice() {
    if (Screen::reader() == this) {
        Screen::SetReader(nullptr);
    }
    impl_->life->alive = false;
    if (impl_->frame) {
        SDL_DestroyTexture(impl_->frame);
    }
    if (impl_->renderer) {
        SDL_DestroyRenderer(impl_->renderer);  // frees every texture made with it
    }
    if (impl_->ownedSurface) {
        SDL_FreeSurface(impl_->ownedSurface);
    }
}

std::unique_ptr<SdlRenderDevice> SdlRenderDevice::CreateOffscreen(int width, int height, QuadPath path,
                                                                  std::string* error) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    if (!surface) {
        if (error) {
            *error = std::string("cannot make an offscreen surface: ") + SDL_GetError();
        }
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        if (error) {
            *error = std::string("cannot make a software renderer: ") + SDL_GetError();
        }
        SDL_FreeSurface(surface);
        return nullptr;
    }
    auto device = std::make_unique<SdlRenderDevice>(renderer, path);
    device->impl_->ownedSurface = surface;
    return device;
}

int SdlRenderDevice::width() const {
    if (impl_->frame) {
        return impl_->frameW;
    }
    int w = 0, h = 0;
    impl_->OutputSize(w, h);
    return w;
}

int SdlRenderDevice::height() const {
    if (impl_->frame) {
        return impl_->frameH;
    }
    int w = 0, h = 0;
    impl_->OutputSize(w, h);
    return h;
}

void SdlRenderDevice::DrawTriangles(const Texture* texture, const std::vector<Vertex>& vertices,
                                    const std::vector<int>& indices) {
    Impl& d = *impl_;
    const int vertexCount = static_cast<int>(vertices.size());
    for (int i : indices) {
        if (i < 0 || i >= vertexCount) {
            assert(!"DrawTriangles: index out of range");
            return;
        }
    }
    const int count = static_cast<int>(indices.size()) / 3 * 3;
    if (count == 0 || (texture && texture->empty())) {
        return;
    }
    d.sdlVerticesReady = false;
    if (!d.prepared || !texture) {
        d.Geometry(texture, vertices, indices.data(), count);
        return;
    }
    int at = 0;
    while (at < count) {
        if (at + 6 <= count) {
            if (const std::optional<QuadPlan> plan = d.Recognise(vertices, indices.data() + at)) {
                if (plan->skip) {
                    at += 6;
                    continue;
                }
                d.FlushPending(texture, vertices);
                if (d.DrawQuad(*texture, *plan)) {
                    at += 6;
                    continue;
                }
            }
        }
        d.pendingIndices.insert(d.pendingIndices.end(), indices.begin() + at, indices.begin() + at + 3);
        at += 3;
    }
    d.FlushPending(texture, vertices);
}

void SdlRenderDevice::SetClip(std::optional<ScreenRect> rect) {
    Impl& d = *impl_;
    if (!rect) {
        d.clip.reset();
        SDL_RenderSetClipRect(d.renderer, nullptr);
        return;
    }
    const int x0 = static_cast<int>(std::lround(rect->x));
    const int y0 = static_cast<int>(std::lround(rect->y));
    const int x1 = static_cast<int>(std::lround(rect->x + rect->w));
    const int y1 = static_cast<int>(std::lround(rect->y + rect->h));
    // SDL reads an empty clip rectangle as "no clipping"; a one-pixel rectangle far outside the
    // target clips everything instead.
    SDL_Rect r = x1 > x0 && y1 > y0 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{-10, -10, 1, 1};
    d.clip = r;
    SDL_RenderSetClipRect(d.renderer, &r);
}

void SdlRenderDevice::Clear(Color color) {
    const Color32 c = ToColor32(color);
    SDL_SetRenderDrawColor(impl_->renderer, c.r, c.g, c.b, c.a);
    SDL_RenderClear(impl_->renderer);
}

void SdlRenderDevice::BeginFrame() {
    Impl& d = *impl_;
    ++d.frameNumber;
    d.stats = {};
    int w = 0, h = 0;
    d.OutputSize(w, h);
    if (!d.frame || d.frameW != w || d.frameH != h) {
        SDL_SetRenderTarget(d.renderer, nullptr);
        if (d.frame) {
            SDL_DestroyTexture(d.frame);
            d.frame = nullptr;
        }
        d.frame = SDL_CreateTexture(d.renderer, d.targetFormat, SDL_TEXTUREACCESS_TARGET, std::max(1, w),
                                    std::max(1, h));
        if (!d.frame) {
            Log::Error(std::string("Cannot make the frame target: ") + SDL_GetError());
            return;  // draw straight to the window
        }
        SDL_SetTextureBlendMode(d.frame, SDL_BLENDMODE_NONE);
        d.frameW = std::max(1, w);
        d.frameH = std::max(1, h);
    }
    SDL_SetRenderTarget(d.renderer, d.frame);
    d.clip.reset();
    SDL_RenderSetClipRect(d.renderer, nullptr);
}

void SdlRenderDevice::Present() {
    Impl& d = *impl_;
    SDL_SetRenderTarget(d.renderer, nullptr);
    if (d.frame) {
        SDL_RenderSetClipRect(d.renderer, nullptr);
        SDL_RenderCopy(d.renderer, d.frame, nullptr, nullptr);
    }
    SDL_RenderPresent(d.renderer);
}

std::optional<Texture> SdlRenderDevice::ReadPixels(int x, int y, int w, int h, std::string* error) {
    Impl& d = *impl_;
    const int screenW = width();
    const int screenH = height();
    // Bottom-left region to SDL's top-left rectangle, clipped to the screen.
    SDL_Rect wanted{x, screenH - (y + h), w, h};
    const SDL_Rect screen{0, 0, screenW, screenH};
    SDL_Rect rect{};
    if (w <= 0 || h <= 0 || !SDL_IntersectRect(&wanted, &screen, &rect)) {
        if (error) {
            *error = "the region " + std::to_string(w) + "x" + std::to_string(h) + " at (" +
                     std::to_string(x) + ", " + std::to_string(y) + ") lies outside the " +
                     std::to_string(screenW) + "x" + std::to_string(screenH) + " screen";
        }
        return std::nullopt;
    }
    SDL_Texture* previous = SDL_GetRenderTarget(d.renderer);
    if (d.frame && previous != d.frame) {
        SDL_SetRenderTarget(d.renderer, d.frame);
    }
    std::vector<std::uint8_t> rowsTopDown(static_cast<std::size_t>(rect.w) * rect.h * 3);
    const int rc =
        SDL_RenderReadPixels(d.renderer, &rect, SDL_PIXELFORMAT_RGB24, rowsTopDown.data(), rect.w * 3);
    if (d.frame && previous != d.frame) {
        SDL_SetRenderTarget(d.renderer, previous);
    }
    if (rc != 0) {
        if (error) {
            *error = std::string("cannot read the screen: ") + SDL_GetError();
        }
        return std::nullopt;
    }
    Texture out(rect.w, rect.h, TextureFormat::RGB24);
    const std::size_t stride = out.rowBytes();
    for (int row = 0; row < rect.h; ++row) {
        std::memcpy(out.mutableData() + static_cast<std::size_t>(rect.h - 1 - row) * stride,
                    rowsTopDown.data() + static_cast<std::size_t>(row) * stride, stride);
    }
    out.MarkChanged();
    return out;
}

SDL_Renderer* SdlRenderDevice::renderer() const {
    return impl_->renderer;
}
bool SdlRenderDevice::usesPreparedQuads() const {
    return impl_->prepared;
}
const SdlRenderDevice::Stats& SdlRenderDevice::stats() const {
    return impl_->stats;
}

}  // namespace pm
