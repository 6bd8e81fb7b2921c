// Vector fill: turns an outline (VectorPath.h, with the line and arc builders) into a sprite
// texture. FillOutline gives a piece its picture; StrokeOutline draws the soft white lines of
// highlight sprites.
//
// Units: outline coordinates are "outline units" (100 per sprite unit for pieces); the caller
// picks the pixel density with `pixelsPerOutlineUnit`. A sprite made from the result uses
// 100 × pixelsPerOutlineUnit pixels per sprite unit.
//
// Texture rows are bottom-up (Texture.h); outline y grows with the row index, so the texture's
// bottom row is the outline's smallest y and nothing is flipped.
//
// Cost (bench/PlatformVectorFillBench.cpp): a piece of a 14-column board takes a few times as
// long as copying its texture block. Two choices make it cheaper still:
// - pixelsPerOutlineUnit = fill width / OutlineBounds(outline).size().x maps fill columns 1:1
//   onto sprite columns, so only rows are blended (and the sprite is as sharp as the picture);
// - FillOutlines fills a whole board on several threads.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/render/Texture.h"
#include "platform/render/VectorPath.h"

namespace pm {

// Maps fill coordinates (u, v) to column0 × u + column1 × v + translation (a 2×3 matrix).
struct FillTransform {
    glm::vec2 column0{1.0f, 0.0f};
    glm::vec2 column1{0.0f, 1.0f};
    glm::vec2 translation{0.0f, 0.0f};
};

struct VectorSprite {
    std::shared_ptr<Texture> texture;  // RGBA32, straight alpha; never null (0 × 0 on bad input)
    glm::vec2 pivotPixels{0.0f};       // outline point (0, 0), in pixels from the bottom-left corner
    // Outline point drawn at pixel (kVectorSpritePadding, kVectorSpritePadding): the outline's
    // bounding-box minimum for fills, that minimum less half the line's full width for strokes.
    glm::vec2 minCorner{0.0f};
};

// A rectangle of pixels of a texture, bottom-left corner (x, y), y counted from the bottom.
struct TextureRegion {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct OutlineBox {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 size() const { return max - min; }
};

// Transparent pixels around the drawn shape on every side, so anti-aliased edges are never cut
// and the renderer's filtering meets transparency at the sprite's border.
inline constexpr int kVectorSpritePadding = 2;
// Largest texture side a vector sprite may get; larger requests are programmer errors.
inline constexpr int kMaxVectorSpriteSide = 4096;

// Exact bounding box of the filled contour: the curves' extreme points (not their control
// points) and the closing edge. Segments skipped by the fill (see FillOutline) do not count.
// An empty outline gives a zero box at the origin.
[[nodiscard]] OutlineBox OutlineBounds(const Outline& outline);

// Fills the region enclosed by `outline` with the picture `fill`, anti-aliased, sampled
// bilinearly (clamped at the fill's edges).
//
// Contour: the curve of segment k is the cubic from its p0 through p1, p2 to segment k + 1's p0;
// the contour is open, so the last segment adds only its start point and a straight edge closes
// it back to the first. A segment whose p0 equals the next segment's p0 (within 1e-4) emits no
// curve at all: that is the end entry of BuildLine/BuildArc. Its (0, 0) controls would draw a
// spike from p0 three quarters of the way to the origin and back: no area, but it would stretch
// the bounding box and with it the texture mapping. Non-zero winding.
//
// Texture mapping: over the outline's bounding box (OutlineBounds), u runs from 0 at
// the smallest x to 1 at the largest, v from 1 at the smallest y to 0 at the largest; the fill is
// sampled at (u', v') = m(u, v), with (0, 0) its bottom-left corner and (1, 1) its top-right.
//
// The texture is ceil(box × pixelsPerOutlineUnit) plus kVectorSpritePadding on each side.
// alpha = coverage × the fill's alpha. Pixels within a few of the shape hold the sampled fill
// colour even where their alpha is 0, so the renderer's filtering at the edge never pulls in
// black; pixels farther out are transparent black.
[[nodiscard]] VectorSprite FillOutline(const Outline& outline, const Texture& fill, const FillTransform& m,
                                       float pixelsPerOutlineUnit);

// Same as FillOutline with the fill being `region` of `source`, read in place, so a piece can be
// filled straight from the picture without copying its block first. Sampling clamps at the
// region's edges, exactly as for a separate texture holding that region.
[[nodiscard]] VectorSprite FillOutline(const Outline& outline, const Texture& source, TextureRegion region,
                                       const FillTransform& m, float pixelsPerOutlineUnit);

// A white, anti-aliased line along the outline's curves (same contour rules as FillOutline),
// `lineWidthUnits` wide, whose alpha falls linearly from 1 to 0 over `softnessUnits` centred on
// the line's nominal edge; `closed` adds the straight edge from the last start point back to the
// first. Ends are round. Pivot at the outline origin.
[[nodiscard]] VectorSprite StrokeOutline(const Outline& outline, float pixelsPerOutlineUnit,
                                         float lineWidthUnits, float softnessUnits, bool closed);

// Holds the scratch memory of the fill (coverage rows, sample rows) so that building many sprites
// in a row (a whole board) allocates only each result texture. FillOutline uses one per thread.
// Not shareable between threads; one object per thread may run in parallel.
class VectorFiller {
public:
    VectorFiller();
    ~VectorFiller();
    VectorFiller(const VectorFiller&) = delete;
    VectorFiller& operator=(const VectorFiller&) = delete;

    [[nodiscard]] VectorSprite Fill(const Outline& outline, const Texture& fill, const FillTransform& m,
                                    float pixelsPerOutlineUnit);
    [[nodiscard]] VectorSprite Fill(const Outline& outline, const Texture& source, TextureRegion region,
                                    const FillTransform& m, float pixelsPerOutlineUnit);
    [[nodiscard]] VectorSprite Fill(const Outline& outline, PixelView source, TextureRegion region,
                                    const FillTransform& m, float pixelsPerOutlineUnit);

    struct Scratch;

private:
    std::unique_ptr<Scratch> scratch_;
};

// One sprite of a batch: fill `*outline` with `source` (its `region`, or all of it), as
// FillOutline does. The outline and the viewed bytes must stay valid until FillOutlines returns.
struct FillJob {
    const Outline* outline = nullptr;
    PixelView source;
    std::optional<TextureRegion> region;
    FillTransform transform;
    float pixelsPerOutlineUnit = 1.0f;
};

// Fills every job, spread over `threads` threads (0: one per core this process may run on, at
// most 8), and returns the sprites in job order. The calling thread is one of them; the others
// are idle workers of the shared pool (platform/core/WorkerPool.h), so at most one more than the
// pool's threads take part, and fewer while routines' asynchronous work keeps workers busy. A
// call made while another thread's batch is running fills its jobs on the calling thread alone.
// The results are the same as one FillOutline per job, whatever the thread count. Board
// construction makes all of its piece sprites this way in a fraction of the time of one after the
// other.
//
// `meanwhile`, if given, runs on the calling thread while the helpers begin filling, before the
// calling thread fills too: work of the caller's own that need not wait for the fill.
[[nodiscard]] std::vector<VectorSprite> FillOutlines(std::span<const FillJob> jobs, int threads = 0,
                                                     const std::function<void()>& meanwhile = {});

// The same fill done by cairo (premultiplied ARGB, converted to straight alpha). Ten to twenty
// times slower; kept as the reference the tests compare the fast fill with.
[[nodiscard]] VectorSprite FillOutlineWithCairo(const Outline& outline, const Texture& fill,
                                                const FillTransform& m, float pixelsPerOutlineUnit);

// The row loops a fill runs on (VectorFillSampler.h). Every path gives the same bytes.
enum class FillPath {
    Ssse3,    // x86-64 with SSSE3
    Sse2,     // any x86-64
    Generic,  // the compiler's generic vectors: NEON on phones; built on every machine
};

// The path fills take: the fastest this CPU offers, unless the environment variable
// PIECEMERE_FILL_PATH (read once, at the first fill) or ForceFillPath chose another.
[[nodiscard]] FillPath ActiveFillPath();
// Whether this CPU and build can run `path` (Generic: always).
[[nodiscard]] bool FillPathAvailable(FillPath path);
// Makes every fill that starts from now on take `path`, or the start-up choice again with
// std::nullopt, so that tests can run each path on one machine. False, with nothing changed, when
// the path is not available. Safe to call while other threads fill: a fill keeps the path it
// started with.
bool ForceFillPath(std::optional<FillPath> path);
// "ssse3", "sse2" or "generic": the names PIECEMERE_FILL_PATH takes.
[[nodiscard]] const char* FillPathName(FillPath path);

}  // namespace pm
