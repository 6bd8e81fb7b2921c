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
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/core/WorkerPool.h"
#include "platform/render/VectorFillContour.h"
#include "platform/render/VectorFillRaster.h"
#include "platform/render/VectorFillSampler.h"

namespace pm {

using glm::vec2;
using namespace vector_fill;

namespace {

// Output columns [begin, end) that read blended columns (x + shift, x + shift + 1): within a run
// the reads are contiguous, so a run is one weighted lerp of two shifted byte ranges.
struct ColumnRun {
    int begin;
    int end;
    int shift;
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

VectorSprite VectorFiller::Fill(const Outline& outline, const Texture& fill, const FillTransform& m,
                                float pixelsPerOutlineUnit) {
    return Fill(outline, fill, TextureRegion{0, 0, fill.width(), fill.height()}, m, pixelsPerOutlineUnit);
}

VectorSprite VectorFiller::Fill(const Outline& outline, const Texture& source, TextureRegion region,
                                const FillTransform& m, float pixelsPerOutlineUnit) {
    return Fill(outline, PixelView(source), region, m, pixelsPerOutlineUnit);
}

VectorSprite VectorFiller::Fill(const Outline& outline, PixelView source, TextureRegion region,
                                const FillTransform& m, float pixelsPerOutlineUnit) {
    Scratch& s = *scratch_;
    const FillKernels& kernels = ActiveKernels();
    // Clip the region to the texture; an empty fill is a programmer error.
    const int rx0 = std::max(region.x, 0);
    const int ry0 = std::max(region.y, 0);
    const int rx1 = static_cast<int>(
        std::min<long long>(static_cast<long long>(region.x) + region.width, source.width) - 1);
    const int ry1 = static_cast<int>(
        std::min<long long>(static_cast<long long>(region.y) + region.height, source.height) - 1);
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

    const FillImage image{source.data, source.size, source.width, source.bytesPerPixel(), rx0, ry0, rx1, ry1};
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
    const bool direct = separable && bpp == 3 && s.runs.size() == 1 && uniformWeight &&
                        s.weightPairs[1] == 0 && kernels.blendMergeRgbRow != nullptr;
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
            kernels.resolveCoverageRow(s.acc.data() + static_cast<std::size_t>(dy) * raster.stride,
                                       s.touched.data() + static_cast<std::size_t>(dy) * flagsPerRow,
                                       firstBlock, lastBlock, coverage);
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
        if (direct) {
            // The fill's rows often come from memory (a picture is megabytes): ask now for the row
            // three ahead, which a later output row reads.
            const std::uint8_t* ahead =
                image.Row(row + 3) + static_cast<std::size_t>(std::clamp(x0 + s.runs[0].shift, rx0, rx1)) * 3;
            const std::size_t aheadBytes =
                std::min(static_cast<std::size_t>(x1 - x0) * 3,
                         static_cast<std::size_t>(image.pixels + image.byteCount - ahead));
            for (std::size_t k = 0; k < aheadBytes; k += 64) {
                __builtin_prefetch(ahead + k, 0, 3);
            }
            kernels.blendMergeRgbRow(image, image.Row(row), image.Row(row + 1), static_cast<unsigned>(wy),
                                     s.runs[0].shift, s.coverage.data(), x0, x1, out);
            continue;
        }
        // Blend only the fill columns this row's span reads (in place in the full-row buffer, so
        // the offsets below hold for every row).
        const int a = s.columnOf[static_cast<std::size_t>(x0)];
        const int b = s.columnOf[static_cast<std::size_t>(x1 - 1)];
        const int firstRead = std::min(a, b);
        const int readCount = std::max(a, b) - firstRead + 2;
        BlendColumns(kernels, image, image.Row(row), image.Row(row + 1), static_cast<unsigned>(wy), firstRead,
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
                kernels.lerpBytes(from + at, from + at + bpp, s.line.data() + at, bytes, w, true);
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
                kernels.lerpBytesWeighted(from, from + bpp, s.weightPairs.data() + 2 * runAt,
                                          s.line.data() + runAt, static_cast<std::size_t>(end - begin) * bpp);
            }
        }
        kernels.mergeRow(line + at, bpp, s.coverage.data() + x0, x1 - x0,
                         out + 4 * static_cast<std::size_t>(x0));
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

std::vector<VectorSprite> FillOutlines(std::span<const FillJob> jobs, int threads,
                                       const std::function<void()>& meanwhile) {
    std::vector<VectorSprite> results(jobs.size());
    if (jobs.empty()) {
        return results;
    }
    // Waking a helper costs about as much as a fill, so each one gets at least a few jobs.
    constexpr std::size_t kJobsPerThread = 4;
    const unsigned cores = UsableCores();
    std::size_t count = threads > 0 ? static_cast<std::size_t>(threads) : std::min(cores, 8u);
    count = std::clamp<std::size_t>(count, 1, (jobs.size() + kJobsPerThread - 1) / kJobsPerThread);

    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const WorkerPool::ItemFn fill = [&](std::size_t i, std::size_t) {
        if (failed.load(std::memory_order_relaxed)) {
            return;  // an earlier job failed: the rest are not made
        }
        try {
            const FillJob& job = jobs[i];
            assert(job.outline != nullptr && job.source.data != nullptr);
            if (job.outline == nullptr || job.source.data == nullptr) {
                results[i] = EmptySprite();
                return;
            }
            const TextureRegion region =
                job.region.value_or(TextureRegion{0, 0, job.source.width, job.source.height});
            results[i] = ThreadFiller().Fill(*job.outline, job.source, region, job.transform,
                                             job.pixelsPerOutlineUnit);
        } catch (...) {
            // Out of memory, most likely: stop making jobs and report it on the calling thread.
            failed.store(true, std::memory_order_relaxed);
            const std::lock_guard lock(failureMutex);
            if (!failure) {
                failure = std::current_exception();
            }
        }
    };
    if (meanwhile) {
        WorkerPool::Shared().RunShared(count - 1, jobs.size(), fill,
                                       [&](WorkerPool::Items&) { meanwhile(); });
    } else {
        WorkerPool::Shared().RunShared(count - 1, jobs.size(), fill);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return results;
}

}  // namespace pm
