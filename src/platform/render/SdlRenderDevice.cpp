#include "platform/render/SdlRenderDevice.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/Log.h"
#include "platform/core/WorkerPool.h"
#include "platform/render/TextureScale.h"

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
// A prepared copy's SDL texture is made this much larger than the copy (pixels, per axis), so a
// zoom that grows or shrinks a sprite by a pixel or two reuses it instead of making another.
constexpr int kCopySlack = 16;
// Copies up to this many pixels get an SDL texture with room for their bounding box at any angle,
// so a sprite that starts turning keeps its texture.
constexpr int kTurnRoomPixels = 128 * 128;
// Farthest window coordinate drawn as it is, in pixels either way: far beyond any screen or
// zoom, and small enough that every size made from two of them fits an int.
constexpr float kMaxWindowCoordinate = 1048576.0f;
// At most this many threads (the caller included) resample a frame's copies.
constexpr int kMaxWorkers = 8;
// Drafts left by a zoom that are made again with the full filter per frame once it stops.
constexpr int kRefinesPerFrame = 32;
// A copy larger than this (pixels) is resampled in bands of about this many pixels each.
constexpr int kBandPixels = 8192;

// Bytes per cache line, for prefetching.
constexpr std::size_t kCacheLine = 64;

// Whether turned copies are blended over their content alone (the tests compare with the
// whole box).
std::atomic<bool> trimTurnedCopies{true};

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
    // A turned sprite (any angle): a parallelogram with edges e1, e2 from its corner, drawn into
    // its bounding box; uv then holds the corner's uv and the uv steps along e1 and e2.
    bool affine = false;
    glm::vec2 e1{0.0f};
    glm::vec2 e2{0.0f};
    bool valid = false;  // false once the texture's pixels changed
    // Made with the plain bilinear filter while its texture was changing size every frame (a
    // pinch); made again with the full filter once the placement holds still.
    bool draft = false;
    bool swapAxes = false;
    glm::ivec2 box0{0};
    float ratio = 1.0f;  // source texels per destination pixel
    SDL_Texture* texture = nullptr;
    int textureW = 0;  // size of `texture` (at least w × h), kept when the copy is reused
    int textureH = 0;
    std::uint64_t lastUsedFrame = 0;
    // A turned copy: the part of its box that is not transparent, found when it was made (the
    // whole box for one made in bands); only that part is blended.
    SDL_Rect content{};
};

// A quad that is a parallelogram on screen with an affine texture mapping and one colour: a
// sprite turned by any angle. Drawn as a copy of its bounding box, placed on whole pixels.
struct AffinePlan {
    bool skip = false;
    glm::vec2 e1{0.0f};  // screen edges from the corner
    glm::vec2 e2{0.0f};
    UvKey uv{};  // the corner's uv, then the uv steps along e1 and e2
    Color32 tint;
    SDL_Rect dst{};   // the bounding box, with the corner moved to the nearest whole pixel
    glm::ivec2 box0;  // the box's top-left relative to that pixel
};

// How a quad recognised as a screen-aligned rectangle is to be drawn.
struct QuadPlan {
    bool skip = false;  // covers no pixel, is invisible or off screen
    SDL_Rect dst{};
    UvKey uv{};
    bool swapAxes = false;  // a quarter turn: screen x runs along the texture's v axis
    Color32 tint;
};

// One level of a texture's chain of halvings: level k is 2^k times smaller on each axis (rounded
// down), each pixel the mean of the 2 × 2 below it. Premultiplied r, g, b, a bytes, rows from
// the top as drawn. Level 0 is the texture itself and is not stored.
struct Level {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> px;  // w × h × 4
};

// What one Texture holds in its gpuCache slot: the whole picture as uploaded, the chain of
// halvings the software path resamples from, the level uploaded for triangle draws, and the
// prepared copies, each made from the texture revision it records.
struct GpuTexture {
    std::shared_ptr<DeviceLife> life;
    SDL_Texture* base = nullptr;
    std::uint32_t baseRevision = 0;
    std::uint32_t failedRevision = 0;  // the revision SDL refused to take (too large)
    std::uint32_t copiesRevision = 0;
    std::vector<std::unique_ptr<PreparedCopy>> copies;  // stable addresses for queued work
    std::vector<Level> levels;                          // levels[k − 1] is level k
    std::uint32_t levelsRevision = 0;
    // Level 0 premultiplied and from the top, for turned copies of a sprite drawn larger than
    // half its texture: made when one is first needed, once per revision.
    Level full;
    std::uint32_t fullRevision = 0;
    SDL_Texture* levelTexture = nullptr;  // one level ≥ 1 uploaded, for triangle draws
    int levelTextureLevel = 0;
    std::uint32_t levelTextureRevision = 0;
    std::uint64_t lastNewCopyFrame = 0;  // the last two frames that made a copy of this texture
    std::uint64_t previousNewCopyFrame = 0;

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
        if (levelTexture) {
            SDL_DestroyTexture(levelTexture);
        }
        for (const auto& c : copies) {
            if (c->texture) {
                SDL_DestroyTexture(c->texture);
            }
        }
    }
};

std::uint32_t PackArgb(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return (std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | std::uint32_t{b};
}

// Four floats in one register (GCC and Clang vector extension): a premultiplied RGBA texel.
typedef float F4 __attribute__((vector_size(16)));
typedef std::int32_t I4 __attribute__((vector_size(16)));

// b, g, r, a lanes (0..255) rounded and saturated into one ARGB8888 pixel.
inline std::uint32_t PackBgra(F4 c) {
#if defined(__SSE2__)
    const __m128i i = _mm_cvtps_epi32(reinterpret_cast<__m128>(c));
    const __m128i w = _mm_packs_epi32(i, i);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
#else
    I4 i = __builtin_convertvector(c + 0.5f, I4);
    i = i < 0 ? 0 : (i > 255 ? 255 : i);
    return static_cast<std::uint32_t>(i[0] | (i[1] << 8) | (i[2] << 16) | (i[3] << 24));
#endif
}

// Four bytes r, g, b, a as b, g, r, a floats.
inline F4 LoadBgra(const std::uint8_t* p) {
#if defined(__SSE2__)
    std::int32_t word;
    std::memcpy(&word, p, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
    const __m128 f = _mm_cvtepi32_ps(v);
    return reinterpret_cast<F4>(_mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 0, 1, 2)));
#else
    return F4{static_cast<float>(p[2]), static_cast<float>(p[1]), static_cast<float>(p[0]),
              static_cast<float>(p[3])};
#endif
}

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

// The frame's copies shared between the calling thread and idle workers of the process's pool
// (core/WorkerPool), at most kMaxWorkers threads in all.
class Workers {
public:
    // Threads that may run items, the caller included: no more than the cores the process may
    // use, so the caller, which draws while the others resample, keeps a core of its own.
    int size() const {
        static const std::size_t cores = UsableCores();
        const std::size_t pool = WorkerPool::Shared().threadCount();
        return static_cast<int>(std::min({pool, static_cast<std::size_t>(kMaxWorkers - 1), cores - 1})) + 1;
    }

    // Runs fn(item, worker) for every item in [0, count), spread over the threads; worker is the
    // running thread's number in [0, size()), so a caller can keep scratch space per worker.
    // Returns when every item is done.
    void Run(int count, const std::function<void(int, int)>& fn) const {
        if (count <= 0) {
            return;
        }
        if (count == 1) {
            fn(0, 0);
            return;
        }
        const int helpers = std::min(size() - 1, count - 1);
        WorkerPool::Shared().RunShared(
            static_cast<std::size_t>(helpers), static_cast<std::size_t>(count),
            [&](std::size_t i, std::size_t worker) { fn(static_cast<int>(i), static_cast<int>(worker)); });
    }
};

// Byte-wise mean of four premultiplied pixels, rounded.
inline void Mean4(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, const std::uint8_t* d,
                  std::uint8_t* out) {
    for (int k = 0; k < 4; ++k) {
        out[k] = static_cast<std::uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) >> 2);
    }
}

#if defined(__SSE2__)
// Two straight-alpha RGBA rows of `width` pixels halved into premultiplied pixels, two at a time;
// returns how many output pixels it made (the rest, at the row's end, are left to the caller).
int HalveRgbaRows(const std::uint8_t* r0, const std::uint8_t* r1, int width, std::uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i two = _mm_set1_epi16(2);
    const __m128i rgb = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i alpha255 = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    // c × a / 255 rounded, on two pixels of 16-bit lanes (alpha times 255 / 255 stays alpha).
    const auto premultiply = [&](__m128i v) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
        const __m128i m = _mm_or_si128(_mm_and_si128(a, rgb), alpha255);
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(v, m), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    int x = 0;
    for (; 2 * x + 4 <= width; x += 2) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 8 * x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 8 * x));
        const __m128i lo =
            _mm_add_epi16(premultiply(_mm_unpacklo_epi8(a, zero)), premultiply(_mm_unpacklo_epi8(b, zero)));
        const __m128i hi =
            _mm_add_epi16(premultiply(_mm_unpackhi_epi8(a, zero)), premultiply(_mm_unpackhi_epi8(b, zero)));
        const __m128i first = _mm_add_epi16(lo, _mm_srli_si128(lo, 8));
        const __m128i second = _mm_add_epi16(hi, _mm_srli_si128(hi, 8));
        const __m128i sum = _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(first, second), two), 2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packus_epi16(sum, sum));
    }
    return x;
}
#endif

// Level 1's size, its pixels not made yet.
Level LevelOneOf(const Texture& texture) {
    Level level;
    level.w = std::max(1, texture.width() / 2);
    level.h = std::max(1, texture.height() / 2);
    level.px.resize(static_cast<std::size_t>(level.w) * level.h * 4);
    return level;
}

// Rows [y0, y1) of level 1, straight from the texture: rows bottom-up, straight alpha or none.
void MakeLevelOneRows(const Texture& texture, Level& next, int y0, int y1) {
    const int tw = texture.width(), th = texture.height();
    const int bpp = texture.bytesPerPixel();
    const std::size_t rowBytes = texture.rowBytes();
    const std::uint8_t* data = texture.data().data();
    // c × a / 255, rounded, as (c × a × 257 + 32895) >> 16 (exact for bytes).
    const auto pre = [](unsigned c, unsigned a) { return (c * a * 257u + 32895u) >> 16; };
    for (int y = y0; y < y1; ++y) {
        const int t0 = std::min(2 * y, th - 1), t1 = std::min(2 * y + 1, th - 1);  // from the top
        const std::uint8_t* r0 = data + static_cast<std::size_t>(th - 1 - t0) * rowBytes;
        const std::uint8_t* r1 = data + static_cast<std::size_t>(th - 1 - t1) * rowBytes;
        std::uint8_t* out = next.px.data() + static_cast<std::size_t>(y) * next.w * 4;
        int x = 0;
#if defined(__SSE2__)
        if (bpp == 4) {
            const int done = HalveRgbaRows(r0, r1, tw, out);
            x = done;
            out += 4 * done;
        }
#endif
        for (; x < next.w; ++x, out += 4) {
            const int x0 = std::min(2 * x, tw - 1) * bpp, x1 = std::min(2 * x + 1, tw - 1) * bpp;
            const std::uint8_t* q[4] = {r0 + x0, r0 + x1, r1 + x0, r1 + x1};
            if (bpp == 4) {
                unsigned sum[4] = {0, 0, 0, 0};
                for (const std::uint8_t* p : q) {
                    sum[0] += pre(p[0], p[3]);
                    sum[1] += pre(p[1], p[3]);
                    sum[2] += pre(p[2], p[3]);
                    sum[3] += p[3];
                }
                for (int k = 0; k < 4; ++k) {
                    out[k] = static_cast<std::uint8_t>((sum[k] + 2) >> 2);
                }
            } else {
                for (int k = 0; k < 3; ++k) {
                    out[k] = static_cast<std::uint8_t>((q[0][k] + q[1][k] + q[2][k] + q[3][k] + 2) >> 2);
                }
                out[3] = 255;
            }
        }
    }
}

// Level 0 as premultiplied bytes with rows from the top, as the line sampler reads the levels,
// into g.full (sized by the caller).
void MakeFullLevel(GpuTexture& g, const Texture& texture) {
    const int tw = texture.width(), th = texture.height();
    const int bpp = texture.bytesPerPixel();
    const std::uint8_t* data = texture.data().data();
    const auto pre = [](unsigned c, unsigned a) { return (c * a * 257u + 32895u) >> 16; };  // as level 1
    for (int y = 0; y < th; ++y) {
        const std::uint8_t* p = data + static_cast<std::size_t>(th - 1 - y) * texture.rowBytes();
        std::uint8_t* out = g.full.px.data() + static_cast<std::size_t>(y) * tw * 4;
        for (int x = 0; x < tw; ++x, p += bpp, out += 4) {
            const unsigned a = bpp == 4 ? p[3] : 255u;
            out[0] = static_cast<std::uint8_t>(pre(p[0], a));
            out[1] = static_cast<std::uint8_t>(pre(p[1], a));
            out[2] = static_cast<std::uint8_t>(pre(p[2], a));
            out[3] = static_cast<std::uint8_t>(a);
        }
    }
}

// Makes the texture's levels up to `count` (1 = level 1 only), each from the one before.
void MakeLevels(GpuTexture& g, const Texture& texture, int count) {
    if (g.levelsRevision != texture.revision()) {
        g.levels.clear();
        g.levelsRevision = texture.revision();
    }
    while (static_cast<int>(g.levels.size()) < count) {
        Level next;
        if (g.levels.empty()) {
            next = LevelOneOf(texture);
            MakeLevelOneRows(texture, next, 0, next.h);
        } else {
            const Level& prev = g.levels.back();
            next.w = std::max(1, prev.w / 2);
            next.h = std::max(1, prev.h / 2);
            next.px.resize(static_cast<std::size_t>(next.w) * next.h * 4);
            for (int y = 0; y < next.h; ++y) {
                const std::uint8_t* r0 =
                    prev.px.data() + static_cast<std::size_t>(std::min(2 * y, prev.h - 1)) * prev.w * 4;
                const std::uint8_t* r1 =
                    prev.px.data() + static_cast<std::size_t>(std::min(2 * y + 1, prev.h - 1)) * prev.w * 4;
                std::uint8_t* out = next.px.data() + static_cast<std::size_t>(y) * next.w * 4;
                for (int x = 0; x < next.w; ++x) {
                    const int x0 = std::min(2 * x, prev.w - 1) * 4, x1 = std::min(2 * x + 1, prev.w - 1) * 4;
                    Mean4(r0 + x0, r0 + x1, r1 + x0, r1 + x1, out + 4 * x);
                }
            }
        }
        g.levels.push_back(std::move(next));
    }
}

// The level to resample from when `ratio` source texels (level 0) fall on one destination pixel:
// the smallest whose texels are still no larger than a destination pixel, so a copy reads at
// most about twice its own pixels whatever the texture's size.
int LevelFor(float ratio, int width, int height) {
    int k = 0;
    while (ratio >= 2.0f && (width >> (k + 1)) >= 1 && (height >> (k + 1)) >= 1) {
        ratio *= 0.5f;
        ++k;
    }
    return k;
}

// The SDL texture made for a w × h copy: slack for a zoom of a few pixels, and for a small copy
// room for it turned.
glm::ivec2 RoomFor(int w, int h) {
    glm::ivec2 room(w, h);
    if (static_cast<long long>(w) * h <= kTurnRoomPixels) {
        const int d =
            static_cast<int>(std::ceil(std::hypot(static_cast<float>(w), static_cast<float>(h)))) + 2;
        room = glm::ivec2(std::max(w, d), std::max(h, d));
    }
    return room + kCopySlack;
}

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

    // Only destination pixels [i0, i1) (all when i1 < 0), stored from entry 0.
    // `plain`: the bilinear tent (radius one source texel) whatever the step, for drafts.
    void Build(int n, float start, float end, int lo, int hi, int i0 = 0, int i1 = -1, bool plain = false) {
        const float step = (end - start) / static_cast<float>(n);
        const float radius = plain ? 1.0f : std::max(1.0f, std::fabs(step));
        if (i1 < 0) {
            i1 = n;
        }
        const int m = i1 - i0;
        taps = static_cast<int>(std::ceil(radius * 2.0f)) + 1;
        index.assign(static_cast<std::size_t>(m) * taps, 0);
        weight.assign(static_cast<std::size_t>(m) * taps, 0.0f);
        first.assign(static_cast<std::size_t>(m), 0);
        count.assign(static_cast<std::size_t>(m), 0);
        for (int i = 0; i < m; ++i) {
            const float centre = start + (static_cast<float>(i + i0) + 0.5f) * step;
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

// Per-thread scratch of the resampler.
struct ResampleScratch {
    std::vector<F4> block;
    std::vector<F4> rows;
    AxisWeights weightsX;
    AxisWeights weightsY;
};

// A prepared copy to resample when the frame is submitted, into its locked SDL texture.
struct CopyJob {
    std::shared_ptr<void> keep;  // the texture's cache, alive until the job is done
    GpuTexture* g = nullptr;
    const Texture* texture = nullptr;
    PreparedCopy* copy = nullptr;
    bool swapAxes = false;
    int level = 0;
    std::uint8_t* out = nullptr;
    int pitch = 0;
    int y0 = 0;  // the band of destination rows this item makes (a large copy is cut in bands)
    int y1 = 0;
    glm::ivec2 box0{0};  // a turned copy: its top-left relative to the parallelogram's corner
};

// One queued drawing call, replayed in order once the frame's copies are made.
struct Command {
    enum class Kind : std::uint8_t { Geometry, Copy, Clip, Clear };
    Kind kind = Kind::Geometry;
    std::shared_ptr<void> keep;  // the cache owning `texture`
    SDL_Texture* texture = nullptr;
    SDL_Rect src{};
    SDL_Rect dst{};   // also the clip rectangle
    bool on = false;  // a clip rectangle is set
    SDL_Color color{};
    int firstVertex = 0;
    int vertexCount = 0;
    int firstIndex = 0;
    int indexCount = 0;
    int jobsBefore = 0;  // the frame's copy jobs queued before this call: drawn once they are done
    const PreparedCopy* turned = nullptr;  // src and dst are narrowed to its content when drawn
};

// Source coordinates (level-0 texels) that a quad's destination axes run along: x from xStart to
// xEnd, y from yStart to yEnd; s counts from the left, t from the top row as drawn.
struct Footprint {
    float xStart, xEnd, yStart, yEnd;
};

Footprint FootprintOf(const Texture& texture, const UvKey& uv, bool swapAxes) {
    const float texW = static_cast<float>(texture.width());
    const float texH = static_cast<float>(texture.height());
    // Destination x runs along the source's u axis (or v when the quad is a quarter turn).
    return {swapAxes ? uv.tlV * texH : uv.tlU * texW, swapAxes ? uv.trV * texH : uv.trU * texW,
            swapAxes ? uv.tlU * texW : uv.tlV * texH, swapAxes ? uv.blU * texW : uv.blV * texH};
}

// Resamples the part of the job's texture that the copy's uv corners name into rows [y0, y1) of
// its w × h pixels, turned and mirrored as the corners say, with the tint multiplied in. Reads
// the level the job names (made before), so the cost follows the copy's size, not the texture's.
void PrepareAxis(ResampleScratch& s, const CopyJob& job) {
    const Texture& texture = *job.texture;
    const PreparedCopy& copy = *job.copy;
    const bool swapAxes = job.swapAxes;
    const int k = job.level;
    const Level* level = k > 0 ? &job.g->levels[static_cast<std::size_t>(k - 1)] : nullptr;
    const int srcW = level ? level->w : texture.width();
    const int srcH = level ? level->h : texture.height();
    Footprint f = FootprintOf(texture, copy.uv, swapAxes);
    const float scale = 1.0f / static_cast<float>(1 << k);
    f.xStart *= scale;
    f.xEnd *= scale;
    f.yStart *= scale;
    f.yEnd *= scale;
    const auto [xLo, xHi] = Span(f.xStart, f.xEnd, swapAxes ? srcH : srcW);
    const auto [yLo, yHi] = Span(f.yStart, f.yEnd, swapAxes ? srcW : srcH);
    const int cols = xHi - xLo;
    const int w = copy.w;
    const int h = copy.h;
    s.weightsX.Build(w, f.xStart, f.xEnd, xLo, xHi, 0, -1, copy.draft);
    s.weightsY.Build(h, f.yStart, f.yEnd, yLo, yHi, job.y0, job.y1, copy.draft);
    // The block rows the band's taps read.
    int rFirst = yHi - yLo, rLast = -1;
    for (int y = 0; y < job.y1 - job.y0; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * s.weightsY.taps;
        for (int t = s.weightsY.first[y]; t < s.weightsY.first[y] + s.weightsY.count[y]; ++t) {
            rFirst = std::min(rFirst, s.weightsY.index[at + t]);
            rLast = std::max(rLast, s.weightsY.index[at + t]);
        }
    }
    if (rLast < rFirst) {
        rFirst = rLast = 0;
    }
    const int rowCount = rLast - rFirst + 1;

    // The source block as premultiplied floats, laid out as the destination sees it: block rows
    // follow destination y, columns destination x. Row r of the block is source row yLo + rFirst + r.
    // Every element used is written before it is read: the scratch only grows, so that copies of
    // changing sizes do not zero what they are about to fill.
    const auto atLeast = [](std::vector<F4>& v, std::size_t n) {
        if (v.size() < n) {
            v.resize(n);
        }
    };
    atLeast(s.block, static_cast<std::size_t>(cols) * rowCount);
    static const ByteFloats toFloat;
    if (level) {
        const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(level->w) * 4;
        const std::ptrdiff_t step = swapAxes ? rowBytes : 4;  // one block column further
        for (int r = 0; r < rowCount; ++r) {
            const int sCoord = swapAxes ? yLo + rFirst + r : xLo;
            const int tCoord = swapAxes ? xLo : yLo + rFirst + r;
            const std::uint8_t* p = level->px.data() + tCoord * rowBytes + sCoord * 4;
            F4* out = s.block.data() + static_cast<std::size_t>(r) * cols;
            for (int c = 0; c < cols; ++c, p += step) {
                out[c] = LoadBgra(p);
            }
        }
    } else {
        // Stored rows count from the bottom.
        const int bpp = texture.bytesPerPixel();
        const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(texture.rowBytes());
        const std::uint8_t* data = texture.data().data();
        const int texH = texture.height();
        const auto texel = [&](int sCoord, int tCoord) {
            return data + (texH - 1 - tCoord) * rowBytes + sCoord * bpp;
        };
        const std::ptrdiff_t step = swapAxes ? -rowBytes : bpp;
        for (int r = 0; r < rowCount; ++r) {
            const std::uint8_t* p = swapAxes ? texel(yLo + rFirst + r, xLo) : texel(xLo, yLo + rFirst + r);
            F4* out = s.block.data() + static_cast<std::size_t>(r) * cols;
            if (bpp == 4) {
                for (int c = 0; c < cols; ++c, p += step) {
                    const F4 v = LoadBgra(p);
                    out[c] = F4{v[0], v[1], v[2], 255.0f} * toFloat.unit[p[3]];
                }
            } else {
                for (int c = 0; c < cols; ++c, p += step) {
                    out[c] = F4{toFloat.value[p[2]], toFloat.value[p[1]], toFloat.value[p[0]], 255.0f};
                }
            }
        }
    }

    // Down the columns first: every tap adds a whole block row, with no chain of dependent
    // additions, so this streams. Then along each of the h rows that are left.
    atLeast(s.rows, static_cast<std::size_t>(job.y1 - job.y0) * cols);
    for (int y = 0; y < job.y1 - job.y0; ++y) {
        F4* out = s.rows.data() + static_cast<std::size_t>(y) * cols;
        std::fill(out, out + cols, F4{0, 0, 0, 0});
        const std::size_t at = static_cast<std::size_t>(y) * s.weightsY.taps;
        for (int t = s.weightsY.first[y]; t < s.weightsY.first[y] + s.weightsY.count[y]; ++t) {
            const float wt = s.weightsY.weight[at + t];
            const F4* src =
                s.block.data() + static_cast<std::size_t>(s.weightsY.index[at + t] - rFirst) * cols;
            for (int c = 0; c < cols; ++c) {
                out[c] += src[c] * wt;
            }
        }
    }

    // Lanes are b, g, r, a: the byte order of an ARGB8888 pixel in memory.
    const F4 tint{copy.tint.b / 255.0f, copy.tint.g / 255.0f, copy.tint.r / 255.0f, copy.tint.a / 255.0f};
    for (int y = job.y0; y < job.y1; ++y) {
        const F4* src = s.rows.data() + static_cast<std::size_t>(y - job.y0) * cols;
        auto* out = reinterpret_cast<std::uint32_t*>(job.out + static_cast<std::ptrdiff_t>(y) * job.pitch);
        for (int x = 0; x < w; ++x) {
            const std::size_t at = static_cast<std::size_t>(x) * s.weightsX.taps;
            F4 acc{0, 0, 0, 0};
            for (int t = s.weightsX.first[x]; t < s.weightsX.first[x] + s.weightsX.count[x]; ++t) {
                acc += src[s.weightsX.index[at + t]] * s.weightsX.weight[at + t];
            }
            // Back to straight alpha, which SDL's blend mode expects.
            const float unmul = acc[3] > 0.0f ? 255.0f / acc[3] : 0.0f;
            const F4 c = acc * F4{unmul, unmul, unmul, 1.0f} * tint;
            out[x] = PackBgra(c);
        }
    }
}

// Rows [y0, y1) of a turned sprite's copy: every pixel whose centre lies inside the
// parallelogram samples the level bilinearly (the sprite's own texel rectangle, edges repeated;
// for level 0 its premultiplied copy); the rest stay transparent. Sprite textures keep a
// transparent margin, so the edge needs no smoothing of its own.
void PrepareAffine(const CopyJob& job) {
    const Texture& texture = *job.texture;
    const PreparedCopy& copy = *job.copy;
    const int k = job.level;
    const Level& level = k > 0 ? job.g->levels[static_cast<std::size_t>(k - 1)] : job.g->full;
    const float sx = static_cast<float>(texture.width()) / static_cast<float>(1 << k);
    const float sy = static_cast<float>(texture.height()) / static_cast<float>(1 << k);
    const glm::vec2 uv0(copy.uv.tlU, copy.uv.tlV), t1(copy.uv.trU, copy.uv.trV), t2(copy.uv.blU, copy.uv.blV);
    const glm::vec2 uvA = uv0 + t1, uvB = uv0 + t2, uvC = uv0 + t1 + t2;
    const auto [sLo, sHi] = Span(std::min({uv0.x, uvA.x, uvB.x, uvC.x}) * sx,
                                 std::max({uv0.x, uvA.x, uvB.x, uvC.x}) * sx, level.w);
    const auto [tLo, tHi] = Span(std::min({uv0.y, uvA.y, uvB.y, uvC.y}) * sy,
                                 std::max({uv0.y, uvA.y, uvB.y, uvC.y}) * sy, level.h);
    // Pixel centre q (relative to the corner) to parallelogram coordinates (a, b) in [0, 1]².
    const glm::vec2 e1 = copy.e1, e2 = copy.e2;
    const float det = e1.x * e2.y - e1.y * e2.x;
    const glm::vec2 da(e2.y / det, -e1.y / det);  // d(a, b) / dx
    const glm::vec2 db(-e2.x / det, e1.x / det);  // d(a, b) / dy
    const float aEps = 1e-6f;
    const TextureScale::PremultipliedImage image{level.px.data(), level.w, sLo, sHi, tLo, tHi};
    // A turned line crosses the level's rows on a slant, which the hardware's prefetch does not
    // follow: the texels it reads (a few kilobytes, last read on another core or a frame ago) are
    // asked for at once, so their misses overlap instead of stalling one by one.
    const std::size_t rowBytes = static_cast<std::size_t>(level.w) * 4;
    const std::size_t spanBytes = static_cast<std::size_t>(sHi - sLo) * 4;
    for (int ti = tLo; ti < tHi; ++ti) {
        const std::uint8_t* row = level.px.data() + static_cast<std::size_t>(ti) * rowBytes + sLo * 4;
        for (std::size_t b = 0; b < spanBytes + kCacheLine - 1; b += kCacheLine) {
            __builtin_prefetch(row + std::min(b, spanBytes - 1));
        }
    }
    const float one = static_cast<float>(1 << TextureScale::kSampleFractionBits);
    const auto fixed = [one](float v) { return static_cast<std::int32_t>(std::lround(v * one)); };
    // The box's columns and rows that are not transparent, for a copy made in one job.
    int cx0 = copy.w, cx1 = 0, cy0 = copy.h, cy1 = 0;
    for (int y = job.y0; y < job.y1; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(job.out + static_cast<std::ptrdiff_t>(y) * job.pitch);
        const glm::vec2 q0(static_cast<float>(job.box0.x) + 0.5f, static_cast<float>(job.box0.y + y) + 0.5f);
        // The columns whose centres fall inside: a and b each run linearly along the row, so
        // each bounds x to an interval.
        float xLo = 0.0f, xHi = static_cast<float>(copy.w - 1);
        const auto bound = [&](float v0, float dv) {  // v0 + dv · x within [0, 1]
            if (std::fabs(dv) < 1e-9f) {
                if (v0 < -aEps || v0 > 1.0f + aEps) {
                    xHi = -1.0f;
                }
                return;
            }
            float l = (-aEps - v0) / dv, h = (1.0f + aEps - v0) / dv;
            if (l > h) {
                std::swap(l, h);
            }
            xLo = std::max(xLo, std::ceil(l));
            xHi = std::min(xHi, std::floor(h));
        };
        bound(da.x * q0.x + db.x * q0.y, da.x);
        bound(da.y * q0.x + db.y * q0.y, da.y);
        const int xFirst = static_cast<int>(xLo);
        const int xEnd = xHi >= xLo ? static_cast<int>(xHi) + 1 : xFirst;
        std::fill(out, out + std::min(xFirst, copy.w), 0u);
        if (xEnd < copy.w) {
            std::fill(out + std::max(xEnd, 0), out + copy.w, 0u);
        }
        // Texel coordinates run linearly along the row too.
        const glm::vec2 uvRow = uv0 + (da.x * q0.x + db.x * q0.y) * t1 + (da.y * q0.x + db.y * q0.y) * t2;
        const glm::vec2 uvStep = da.x * t1 + da.y * t2;
        const float fsRow = uvRow.x * sx - 0.5f, ftRow = uvRow.y * sy - 0.5f;
        const float fsStep = uvStep.x * sx, ftStep = uvStep.y * sy;
        // Every level holds premultiplied bytes from the top: the fixed-point line sampler.
        if (xEnd > xFirst) {
            const float x0 = static_cast<float>(xFirst);
            TextureScale::SampleLine(image, fixed(fsRow + fsStep * x0), fixed(ftRow + ftStep * x0),
                                     fixed(fsStep), fixed(ftStep), xEnd - xFirst, copy.tint, out + xFirst);
            int a = xFirst, b = xEnd;
            while (a < b && (out[a] >> 24) == 0) {
                ++a;
            }
            while (b > a && (out[b - 1] >> 24) == 0) {
                --b;
            }
            if (b > a) {
                cx0 = std::min(cx0, a);
                cx1 = std::max(cx1, b);
                cy0 = std::min(cy0, y);
                cy1 = y + 1;
            }
        }
    }
    if (job.y0 == 0 && job.y1 == copy.h) {
        job.copy->content = cx1 > cx0 ? SDL_Rect{cx0, cy0, cx1 - cx0, cy1 - cy0} : SDL_Rect{0, 0, 0, 0};
    }
}

void Prepare(ResampleScratch& s, const CopyJob& job) {
    if (job.copy->affine) {
        PrepareAffine(job);
    } else {
        PrepareAxis(s, job);
    }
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
    int refineBudget = 0;  // drafts that may still be made again with the full filter this frame

    // The queue of the frame being drawn, and the copies it waits for. Kept between frames so a
    // steady frame allocates nothing.
    std::vector<Command> commands;
    std::vector<SDL_Vertex> queuedVertices;
    std::vector<int> queuedIndices;
    std::vector<CopyJob> jobs;
    std::vector<std::atomic<bool>> jobDone;  // per job of the frame being drawn
    int drawVertexBase = -1;                 // where the current draw's vertices start in queuedVertices
    std::vector<int> pendingIndices;
    std::vector<std::uint32_t> pixels;  // upload scratch (main thread)
    std::vector<ResampleScratch> scratch;
    Workers workers;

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

    // Level k of the texture uploaded for triangle draws (the software path draws turned
    // sprites from the level nearest their size, so a large picture costs no more than a small
    // one); level 0 is the base.
    SDL_Texture* LevelTexture(const Texture& texture, int k) {
        if (k <= 0) {
            return Base(texture);
        }
        GpuTexture& g = Cache(texture);
        if (g.levelTexture && g.levelTextureLevel == k && g.levelTextureRevision == texture.revision()) {
            return g.levelTexture;
        }
        MakeLevels(g, texture, k);
        const Level& level = g.levels[static_cast<std::size_t>(k - 1)];
        if (g.levelTexture) {
            int oldW = 0, oldH = 0;
            SDL_QueryTexture(g.levelTexture, nullptr, nullptr, &oldW, &oldH);
            if (oldW != level.w || oldH != level.h) {
                SDL_DestroyTexture(g.levelTexture);
                g.levelTexture = nullptr;
            }
        }
        if (!g.levelTexture) {
            g.levelTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                               level.w, level.h);
            if (!g.levelTexture) {
                return Base(texture);
            }
            SDL_SetTextureBlendMode(g.levelTexture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(g.levelTexture, SDL_ScaleModeLinear);
        }
        pixels.resize(static_cast<std::size_t>(level.w) * level.h);
        const std::uint8_t* p = level.px.data();
        for (std::size_t i = 0; i < pixels.size(); ++i, p += 4) {
            // Back to straight alpha for SDL's blend.
            const unsigned a = p[3];
            const auto un = [a](unsigned c) {
                return static_cast<std::uint8_t>(a ? std::min(255u, (c * 255 + a / 2) / a) : 0u);
            };
            pixels[i] = PackArgb(un(p[0]), un(p[1]), un(p[2]), static_cast<std::uint8_t>(a));
        }
        SDL_UpdateTexture(g.levelTexture, nullptr, pixels.data(), level.w * 4);
        g.levelTextureLevel = k;
        g.levelTextureRevision = texture.revision();
        ++stats.uploads;
        return g.levelTexture;
    }

    // The level a batch of triangles is best drawn from: texels per screen pixel, by area.
    int GeometryLevel(const Texture& texture, const std::vector<Vertex>& vertices, const int* indices,
                      int count) const {
        double screen = 0.0, texels = 0.0;
        const float texW = static_cast<float>(texture.width());
        const float texH = static_cast<float>(texture.height());
        for (int i = 0; i + 2 < count; i += 3) {
            const Vertex& a = vertices[indices[i]];
            const Vertex& b = vertices[indices[i + 1]];
            const Vertex& c = vertices[indices[i + 2]];
            const glm::vec2 p1 = b.position - a.position, p2 = c.position - a.position;
            const glm::vec2 t1 = (b.uv - a.uv) * glm::vec2(texW, texH),
                            t2 = (c.uv - a.uv) * glm::vec2(texW, texH);
            screen += std::fabs(p1.x * p2.y - p1.y * p2.x);
            texels += std::fabs(t1.x * t2.y - t1.y * t2.x);
        }
        if (screen <= 0.0) {
            return 0;
        }
        return LevelFor(static_cast<float>(std::sqrt(texels / screen)), texture.width(), texture.height());
    }

    void Push(Command cmd) {
        cmd.jobsBefore = static_cast<int>(jobs.size());
        commands.push_back(std::move(cmd));
    }

    void QueueVertices(const std::vector<Vertex>& vertices) {
        if (drawVertexBase >= 0) {
            return;
        }
        drawVertexBase = static_cast<int>(queuedVertices.size());
        for (const Vertex& v : vertices) {
            const Color32 c = ToColor32(v.color);
            queuedVertices.push_back(
                SDL_Vertex{{v.position.x, v.position.y}, {c.r, c.g, c.b, c.a}, {v.uv.x, v.uv.y}});
        }
    }

    void Geometry(const Texture* texture, const std::vector<Vertex>& vertices, const int* indices,
                  int count) {
        if (count <= 0) {
            return;
        }
        Command cmd;
        cmd.kind = Command::Kind::Geometry;
        if (texture) {
            cmd.texture = prepared ? LevelTexture(*texture, GeometryLevel(*texture, vertices, indices, count))
                                   : Base(*texture);
            if (!cmd.texture) {
                return;
            }
            cmd.keep = texture->gpuCache;
        }
        QueueVertices(vertices);
        cmd.firstVertex = drawVertexBase;
        cmd.vertexCount = static_cast<int>(vertices.size());
        cmd.firstIndex = static_cast<int>(queuedIndices.size());
        cmd.indexCount = count;
        queuedIndices.insert(queuedIndices.end(), indices, indices + count);
        Push(std::move(cmd));
        ++stats.geometryCalls;
    }

    void QueueCopy(const Texture& texture, SDL_Texture* sdlTexture, SDL_Rect src, SDL_Rect dst) {
        Command cmd;
        cmd.kind = Command::Kind::Copy;
        cmd.keep = texture.gpuCache;
        cmd.texture = sdlTexture;
        cmd.src = src;
        cmd.dst = dst;
        Push(std::move(cmd));
        ++stats.copiedQuads;
    }

    // The prepared copy for this placement: found, or set up and queued to be resampled when the
    // frame is submitted. Null when the texture already has as many copies in use as it may have
    // or SDL cannot make one.
    PreparedCopy* Copy(const Texture& texture, const QuadPlan& plan) {
        PreparedCopy want;
        want.uv = plan.uv;
        want.w = plan.dst.w;
        want.h = plan.dst.h;
        want.tint = plan.tint;
        const Footprint f = FootprintOf(texture, plan.uv, plan.swapAxes);
        const float ratio = std::min(std::fabs(f.xEnd - f.xStart) / static_cast<float>(want.w),
                                     std::fabs(f.yEnd - f.yStart) / static_cast<float>(want.h));
        return Copy(texture, want, plan.swapAxes, ratio, {0, 0});
    }

    // Source texels (level 0) per screen pixel of a turned sprite, by area.
    static float TexelsPerPixel(const Texture& texture, const AffinePlan& plan) {
        const glm::vec2 t1(plan.uv.trU * texture.width(), plan.uv.trV * texture.height());
        const glm::vec2 t2(plan.uv.blU * texture.width(), plan.uv.blV * texture.height());
        const float texels = std::fabs(t1.x * t2.y - t1.y * t2.x);
        const float pixels = std::fabs(plan.e1.x * plan.e2.y - plan.e1.y * plan.e2.x);
        return std::sqrt(texels / pixels);
    }

    PreparedCopy* Copy(const Texture& texture, const AffinePlan& plan) {
        PreparedCopy want;
        want.uv = plan.uv;
        want.w = plan.dst.w;
        want.h = plan.dst.h;
        want.tint = plan.tint;
        want.affine = true;
        want.e1 = plan.e1;
        want.e2 = plan.e2;
        return Copy(texture, want, false, TexelsPerPixel(texture, plan), plan.box0);
    }

    static bool SamePlacement(const PreparedCopy& a, const PreparedCopy& b) {
        constexpr float kEdgeEps = 1e-3f;
        return a.w == b.w && a.h == b.h && a.tint == b.tint && a.uv == b.uv && a.affine == b.affine &&
               (!a.affine || (Near(a.e1.x, b.e1.x, kEdgeEps) && Near(a.e1.y, b.e1.y, kEdgeEps) &&
                              Near(a.e2.x, b.e2.x, kEdgeEps) && Near(a.e2.y, b.e2.y, kEdgeEps)));
    }

    PreparedCopy* Copy(const Texture& texture, const PreparedCopy& want, bool swapAxes, float ratio,
                       glm::ivec2 box0) {
        GpuTexture& g = Cache(texture);
        if (g.copiesRevision != texture.revision()) {
            for (const auto& c : g.copies) {
                c->valid = false;
            }
            g.copiesRevision = texture.revision();
        }
        const int w = want.w;
        const int h = want.h;
        for (const auto& c : g.copies) {
            if (c->valid && SamePlacement(*c, want)) {
                const bool steady =
                    c->lastUsedFrame + 1 >= frameNumber && g.lastNewCopyFrame + 1 < frameNumber;
                c->lastUsedFrame = frameNumber;
                if (c->draft && steady && refineBudget > 0) {
                    --refineBudget;
                    c->draft = false;
                    if (!QueueJob(g, texture, *c)) {
                        c->valid = false;
                        return nullptr;
                    }
                    ++stats.preparedMade;
                }
                return c.get();
            }
        }
        // Copies drawn neither this frame nor the last are left from an earlier zoom or turn:
        // one is reused (its SDL texture too when it has room) and the others are freed.
        const auto stale = [&](const PreparedCopy& c) {
            return !c.valid || c.lastUsedFrame + 1 < frameNumber;
        };
        const glm::ivec2 room = RoomFor(w, h);
        const auto roomy = [&](const PreparedCopy& c) {
            return c.texture && c.textureW >= w && c.textureH >= h && c.textureW <= room.x + kCopySlack &&
                   c.textureH <= room.y + kCopySlack;
        };
        int slot = -1;
        for (int i = 0; i < static_cast<int>(g.copies.size()); ++i) {
            const PreparedCopy& c = *g.copies[i];
            if (stale(c) && (slot < 0 || roomy(c))) {
                slot = i;
            }
        }
        if (slot < 0 || !roomy(*g.copies[slot])) {
            // A sprite drawn once a frame that moves on (a turn, a zoom): its one copy of the last
            // frame, drawn then and not yet in this one, takes the new placement, texture and all.
            // Should the old placement come back in this frame, it is made again.
            int live = -1, liveCount = 0;
            for (int i = 0; i < static_cast<int>(g.copies.size()); ++i) {
                if (!stale(*g.copies[i])) {
                    live = i;
                    ++liveCount;
                }
            }
            if (liveCount == 1 && g.copies[live]->lastUsedFrame < frameNumber && roomy(*g.copies[live])) {
                slot = live;
            }
        }
        for (int i = static_cast<int>(g.copies.size()) - 1; i >= 0; --i) {
            if (i != slot && stale(*g.copies[i])) {
                if (g.copies[i]->texture) {
                    SDL_DestroyTexture(g.copies[i]->texture);
                }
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
                    if (g.copies[i]->lastUsedFrame < frameNumber &&
                        (slot < 0 || g.copies[i]->lastUsedFrame < g.copies[slot]->lastUsedFrame)) {
                        slot = i;
                    }
                }
                if (slot < 0) {
                    return nullptr;
                }
            } else {
                g.copies.push_back(std::make_unique<PreparedCopy>());
                slot = static_cast<int>(g.copies.size()) - 1;
            }
        }
        PreparedCopy& copy = *g.copies[slot];
        copy.valid = false;
        if (copy.texture && !roomy(copy)) {
            SDL_DestroyTexture(copy.texture);
            copy.texture = nullptr;
        }
        if (!copy.texture) {
            copy.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                             room.x, room.y);
            if (!copy.texture) {
                return nullptr;
            }
            copy.textureW = room.x;
            copy.textureH = room.y;
            ++stats.copyTextures;
            SDL_SetTextureBlendMode(copy.texture, SDL_BLENDMODE_BLEND);
        }
        copy.uv = want.uv;
        copy.w = w;
        copy.h = h;
        copy.tint = want.tint;
        copy.affine = want.affine;
        copy.e1 = want.e1;
        copy.e2 = want.e2;
        copy.lastUsedFrame = frameNumber;
        copy.swapAxes = swapAxes;
        copy.box0 = box0;
        copy.ratio = ratio;
        if (g.lastNewCopyFrame != frameNumber) {
            g.previousNewCopyFrame = g.lastNewCopyFrame;
            g.lastNewCopyFrame = frameNumber;
        }
        // The texture had a new copy in the last frame too: it is being zoomed or faded, and
        // this copy will likely be drawn once.
        copy.draft = !want.affine && g.previousNewCopyFrame + 1 == frameNumber;
        copy.valid = QueueJob(g, texture, copy);
        if (!copy.valid) {
            return nullptr;
        }
        ++stats.preparedMade;
        return &copy;
    }

    // Locks the copy's pixels and queues their resampling, in bands for a large copy.
    bool QueueJob(GpuTexture& g, const Texture& texture, PreparedCopy& copy) {
        const int w = copy.w;
        const int h = copy.h;
        const SDL_Rect area{0, 0, w, h};
        void* out = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(copy.texture, &area, &out, &pitch) != 0) {
            return false;
        }
        CopyJob job;
        job.keep = texture.gpuCache;
        job.g = &g;
        job.texture = &texture;
        job.copy = &copy;
        job.swapAxes = copy.swapAxes;
        job.box0 = copy.box0;
        job.level = LevelFor(copy.ratio, texture.width(), texture.height());
        job.out = static_cast<std::uint8_t*>(out);
        job.pitch = pitch;
        copy.content = SDL_Rect{0, 0, w, h};
        // A large copy (the board's frame, a zoomed piece) is cut into bands of rows, so it is
        // spread over the workers like many small ones.
        const int bandRows = std::max(1, kBandPixels / w);
        for (int y = 0; y < h; y += bandRows) {
            job.y0 = y;
            job.y1 = std::min(h, y + bandRows);
            jobs.push_back(job);
        }
        return true;
    }

    // Makes the frame's copies (the levels they read first, one texture per item, then one copy
    // per item, on every worker) and draws the queue in order.
    void Submit() {
        if (!jobs.empty()) {
            struct LevelWork {
                GpuTexture* g;
                const Texture* texture;
                int count;
            };
            std::vector<LevelWork> levelWork;
            struct Band {
                const Texture* texture;
                Level* level;
                int y0, y1;
            };
            std::vector<Band> bands;
            std::vector<LevelWork> fullWork;  // turned copies read from level 0
            for (const CopyJob& j : jobs) {
                if (j.level <= 0) {
                    if (j.copy->affine &&
                        (j.g->full.px.empty() || j.g->fullRevision != j.texture->revision())) {
                        // Sized and marked now, so the texture's other jobs do not queue it again.
                        j.g->full.w = j.texture->width();
                        j.g->full.h = j.texture->height();
                        j.g->full.px.resize(static_cast<std::size_t>(j.g->full.w) * j.g->full.h * 4);
                        j.g->fullRevision = j.texture->revision();
                        fullWork.push_back({j.g, j.texture, 0});
                    }
                    continue;
                }
                const bool current = j.g->levelsRevision == j.texture->revision();
                if (current && static_cast<int>(j.g->levels.size()) >= j.level) {
                    continue;
                }
                auto it = std::find_if(levelWork.begin(), levelWork.end(),
                                       [&](const LevelWork& l) { return l.g == j.g; });
                if (it == levelWork.end()) {
                    levelWork.push_back({j.g, j.texture, j.level});
                } else {
                    it->count = std::max(it->count, j.level);
                }
            }
            // A large texture's level 1 (a whole picture) is made in bands of rows on every
            // worker first; the levels after it are a quarter of its size and less.
            for (LevelWork& l : levelWork) {
                if (l.g->levelsRevision != l.texture->revision()) {
                    l.g->levels.clear();
                    l.g->levelsRevision = l.texture->revision();
                }
                if (!l.g->levels.empty() || static_cast<long long>(l.texture->width()) * l.texture->height() <
                                                4LL * kBandPixels * 8) {
                    continue;
                }
                l.g->levels.push_back(LevelOneOf(*l.texture));
                Level& one = l.g->levels.back();
                const int rows = std::max(1, kBandPixels * 4 / one.w);
                for (int y = 0; y < one.h; y += rows) {
                    bands.push_back({l.texture, &one, y, std::min(one.h, y + rows)});
                }
            }
            workers.Run(static_cast<int>(fullWork.size()), [&](int i, int) {
                MakeFullLevel(*fullWork[static_cast<std::size_t>(i)].g,
                              *fullWork[static_cast<std::size_t>(i)].texture);
            });
            workers.Run(static_cast<int>(bands.size()), [&](int i, int) {
                const Band& b = bands[static_cast<std::size_t>(i)];
                MakeLevelOneRows(*b.texture, *b.level, b.y0, b.y1);
            });
            workers.Run(static_cast<int>(levelWork.size()), [&](int i, int) {
                MakeLevels(*levelWork[static_cast<std::size_t>(i)].g,
                           *levelWork[static_cast<std::size_t>(i)].texture,
                           levelWork[static_cast<std::size_t>(i)].count);
            });
            scratch.resize(static_cast<std::size_t>(workers.size()));
        }
        DrawQueue();
        commands.clear();
        queuedVertices.clear();
        queuedIndices.clear();
    }

    void Draw(const Command& c) {
        switch (c.kind) {
            case Command::Kind::Geometry:
                SDL_RenderGeometry(renderer, c.texture, queuedVertices.data() + c.firstVertex, c.vertexCount,
                                   queuedIndices.data() + c.firstIndex, c.indexCount);
                break;
            case Command::Kind::Copy:
                if (c.turned && trimTurnedCopies.load(std::memory_order_relaxed)) {
                    // Its copy is made by now: only the part that is not transparent is blended.
                    const SDL_Rect k = c.turned->content;
                    if (k.w > 0 && k.h > 0) {
                        const SDL_Rect src{c.src.x + k.x, c.src.y + k.y, k.w, k.h};
                        const SDL_Rect dst{c.dst.x + k.x, c.dst.y + k.y, k.w, k.h};
                        SDL_RenderCopy(renderer, c.texture, &src, &dst);
                    }
                    break;
                }
                SDL_RenderCopy(renderer, c.texture, &c.src, &c.dst);
                break;
            case Command::Kind::Clip:
                SDL_RenderSetClipRect(renderer, c.on ? &c.dst : nullptr);
                break;
            case Command::Kind::Clear:
                SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderClear(renderer);
                break;
        }
    }

    // Draws the queue in order while the frame's copies are made: the workers take the copy jobs
    // in queue order, and this thread draws each call as soon as the jobs queued before it are
    // done, taking a job itself whenever it would otherwise wait. So the drawing (one thread's
    // work in SDL) overlaps the resampling instead of following it.
    void DrawQueue() {
        const int n = static_cast<int>(jobs.size());
        if (n == 0) {
            for (const Command& c : commands) {
                Draw(c);
            }
            return;
        }
        if (static_cast<int>(jobDone.size()) < n) {
            jobDone = std::vector<std::atomic<bool>>(static_cast<std::size_t>(n));
        }
        for (int i = 0; i < n; ++i) {
            jobDone[static_cast<std::size_t>(i)].store(false, std::memory_order_relaxed);
        }
        int ready = 0;  // jobs [0, ready) are done and their finished copies unlocked
        const auto waitFor = [&](WorkerPool::Items& items, int count) {
            bool flushed = false;
            while (ready < count) {
                if (jobDone[static_cast<std::size_t>(ready)].load(std::memory_order_acquire)) {
                    const CopyJob& j = jobs[static_cast<std::size_t>(ready)];
                    if (j.y1 == j.copy->h) {  // its last band: the copy is whole
                        SDL_UnlockTexture(j.copy->texture);
                    }
                    ++ready;
                    continue;
                }
                if (!flushed) {
                    // A batching renderer draws what it was given so far while this thread waits.
                    SDL_RenderFlush(renderer);
                    flushed = true;
                }
                if (!items.RunNext()) {
                    std::this_thread::yield();  // the job is on a worker
                }
            }
        };
        const int helpers = std::min(workers.size() - 1, n);
        WorkerPool::Shared().RunShared(
            static_cast<std::size_t>(helpers), static_cast<std::size_t>(n),
            [&](std::size_t i, std::size_t worker) {
                Prepare(scratch[worker], jobs[i]);
                jobDone[i].store(true, std::memory_order_release);
            },
            [&](WorkerPool::Items& items) {
                for (const Command& c : commands) {
                    waitFor(items, c.jobsBefore);
                    Draw(c);
                }
                waitFor(items, n);
            });
        jobs.clear();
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

    // Whether the two triangles at tri[0..6) form a parallelogram on screen with an affine texture
    // mapping and one colour (a sprite at any angle); and if so, where its copy goes.
    std::optional<AffinePlan> RecogniseAffine(const std::vector<Vertex>& vertices, const int* tri) const {
        for (int t = 0; t < 6; t += 3) {
            if (tri[t] == tri[t + 1] || tri[t + 1] == tri[t + 2] || tri[t] == tri[t + 2]) {
                return std::nullopt;
            }
        }
        int shared[2];
        int sharedCount = 0;
        int corner = -1, opposite = -1;
        for (int k = 0; k < 3; ++k) {
            if (tri[k] == tri[3] || tri[k] == tri[4] || tri[k] == tri[5]) {
                if (sharedCount == 2) {
                    return std::nullopt;
                }
                shared[sharedCount++] = tri[k];
            } else {
                corner = tri[k];
            }
        }
        if (sharedCount != 2 || corner < 0) {
            return std::nullopt;
        }
        for (int k = 3; k < 6; ++k) {
            if (tri[k] != shared[0] && tri[k] != shared[1]) {
                opposite = tri[k];
            }
        }
        const Vertex& o = vertices[corner];
        const Vertex& a = vertices[shared[0]];
        const Vertex& b = vertices[shared[1]];
        const Vertex& c = vertices[opposite];
        if (!(a.color == o.color) || !(b.color == o.color) || !(c.color == o.color)) {
            return std::nullopt;
        }
        const glm::vec2 pSum = o.position + c.position - a.position - b.position;
        const glm::vec2 uvSum = o.uv + c.uv - a.uv - b.uv;
        if (!Near(pSum.x, 0.0f, 1e-2f) || !Near(pSum.y, 0.0f, 1e-2f) || !Near(uvSum.x, 0.0f, kUvEps) ||
            !Near(uvSum.y, 0.0f, kUvEps)) {
            return std::nullopt;
        }
        AffinePlan plan;
        plan.e1 = a.position - o.position;
        plan.e2 = b.position - o.position;
        const glm::vec2 t1 = a.uv - o.uv, t2 = b.uv - o.uv;
        if (std::fabs(plan.e1.x * plan.e2.y - plan.e1.y * plan.e2.x) < 1e-3f ||
            std::fabs(t1.x * t2.y - t1.y * t2.x) < 1e-9f) {
            return std::nullopt;
        }
        plan.uv = UvKey{o.uv.x, o.uv.y, t1.x, t1.y, t2.x, t2.y};
        plan.tint = ToColor32(o.color);
        const float xs[4] = {0.0f, plan.e1.x, plan.e2.x, plan.e1.x + plan.e2.x};
        const float ys[4] = {0.0f, plan.e1.y, plan.e2.y, plan.e1.y + plan.e2.y};
        const int x0 = static_cast<int>(std::floor(*std::min_element(xs, xs + 4)));
        const int x1 = static_cast<int>(std::ceil(*std::max_element(xs, xs + 4)));
        const int y0 = static_cast<int>(std::floor(*std::min_element(ys, ys + 4)));
        const int y1 = static_cast<int>(std::ceil(*std::max_element(ys, ys + 4)));
        const int ax = static_cast<int>(std::lround(o.position.x));
        const int ay = static_cast<int>(std::lround(o.position.y));
        plan.box0 = {x0, y0};
        plan.dst = SDL_Rect{ax + x0, ay + y0, x1 - x0, y1 - y0};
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

    // Draws a turned sprite from a copy of its bounding box. False when it has to go through the
    // triangles.
    bool DrawAffine(const Texture& texture, const AffinePlan& plan) {
        if (static_cast<long long>(plan.dst.w) * plan.dst.h > kMaxPreparedPixels) {
            return false;
        }
        // Zoomed past its texture's size, a turned copy reads a premultiplied copy of the whole
        // texture: not worth making for a part of a large one.
        if (LevelFor(TexelsPerPixel(texture, plan), texture.width(), texture.height()) == 0 &&
            static_cast<long long>(texture.width()) * texture.height() > kMaxPreparedPixels) {
            return false;
        }
        const PreparedCopy* prepared = Copy(texture, plan);
        if (!prepared) {
            return false;
        }
        QueueCopy(texture, prepared->texture, SDL_Rect{0, 0, plan.dst.w, plan.dst.h}, plan.dst);
        commands.back().turned = prepared;
        return true;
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
            QueueCopy(texture, base,
                      SDL_Rect{static_cast<int>(std::lround(sx0)), static_cast<int>(std::lround(sy0)), w, h},
                      plan.dst);
            return true;
        }
        if (static_cast<long long>(w) * h > kMaxPreparedPixels) {
            return false;
        }
        const PreparedCopy* prepared = Copy(texture, plan);
        if (!prepared) {
            return false;
        }
        QueueCopy(texture, prepared->texture, SDL_Rect{0, 0, w, h}, plan.dst);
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
    // Whatever was queued and never submitted goes with the device.
    impl_->jobs.clear();
    impl_->commands.clear();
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
    // Window pixels become ints below (and in SDL): a sprite whose corner is not a number cannot
    // be placed and is not drawn, and corners farther out than any screen are brought in first,
    // so that no size overflows an int or asks SDL for a texture of that size.
    bool outside = false;
    for (const Vertex& v : vertices) {
        if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y)) {
            return;
        }
        outside = outside || std::fabs(v.position.x) > kMaxWindowCoordinate ||
                  std::fabs(v.position.y) > kMaxWindowCoordinate;
    }
    if (outside) {
        std::vector<Vertex> clamped = vertices;
        for (Vertex& v : clamped) {
            v.position = {std::clamp(v.position.x, -kMaxWindowCoordinate, kMaxWindowCoordinate),
                          std::clamp(v.position.y, -kMaxWindowCoordinate, kMaxWindowCoordinate)};
        }
        DrawTriangles(texture, clamped, indices);
        return;
    }
    d.drawVertexBase = -1;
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
            } else if (const std::optional<AffinePlan> turned =
                           d.RecogniseAffine(vertices, indices.data() + at)) {
                if (turned->skip) {
                    at += 6;
                    continue;
                }
                d.FlushPending(texture, vertices);
                if (d.DrawAffine(*texture, *turned)) {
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
    Command cmd;
    cmd.kind = Command::Kind::Clip;
    if (!rect) {
        d.clip.reset();
        d.Push(std::move(cmd));
        return;
    }
    // Clamped before it becomes ints (a rectangle that is not a number clips everything).
    const auto pixel = [](float v) {
        return static_cast<int>(std::lround(
            std::isfinite(v) ? std::clamp(v, -kMaxWindowCoordinate, kMaxWindowCoordinate) : 0.0f));
    };
    const int x0 = pixel(rect->x);
    const int y0 = pixel(rect->y);
    const int x1 = pixel(rect->x + rect->w);
    const int y1 = pixel(rect->y + rect->h);
    // SDL reads an empty clip rectangle as "no clipping"; a one-pixel rectangle far outside the
    // target clips everything instead.
    SDL_Rect r = x1 > x0 && y1 > y0 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{-10, -10, 1, 1};
    d.clip = r;
    cmd.on = true;
    cmd.dst = r;
    d.Push(std::move(cmd));
}

void SdlRenderDevice::Clear(Color color) {
    const Color32 c = ToColor32(color);
    Command cmd;
    cmd.kind = Command::Kind::Clear;
    cmd.color = SDL_Color{c.r, c.g, c.b, c.a};
    impl_->Push(std::move(cmd));
}

void SdlRenderDevice::Submit() {
    impl_->Submit();
}

void SdlRenderDevice::BeginFrame() {
    Impl& d = *impl_;
    d.Submit();  // anything drawn since the last frame goes to the target it was drawn for
    ++d.frameNumber;
    d.stats = {};
    d.refineBudget = kRefinesPerFrame;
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
    d.Submit();
    SDL_SetRenderTarget(d.renderer, nullptr);
    if (d.frame) {
        SDL_RenderSetClipRect(d.renderer, nullptr);
        SDL_RenderCopy(d.renderer, d.frame, nullptr, nullptr);
    }
    SDL_RenderPresent(d.renderer);
}

std::optional<Texture> SdlRenderDevice::ReadPixels(int x, int y, int w, int h, std::string* error) {
    Impl& d = *impl_;
    d.Submit();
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

void SdlRenderDevice::BlendWholeTurnedBoxes(bool on) {
    trimTurnedCopies.store(!on, std::memory_order_relaxed);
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
