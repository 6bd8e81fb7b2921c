// Board construction's cost of making piece sprites, against the block copy it starts with.
//
// Each iteration builds a whole 1024 × 1024 board cut 14 × 15 (210 pieces, cells of 73 px): it
// first only copies every piece's texture block (the baseline), then builds the board as the board
// builder does: block copy plus FillOutline of the piece's outline. The iteration time is the build; the
// counter `x_copy` is build time ÷ copy time over the same iterations, so machine noise cancels.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/render/Texture.h"
#include "platform/render/VectorFill.h"

namespace {

using glm::vec2;

// The point rule ReversableDot and variant 1's base outline, repeated here because the board
// library is not a dependency of the engine layer's benchmarks.
vec2 ReversableDot(float x, float y, int reverse, int axis, float flat) {
    const float t = std::clamp(static_cast<float>(reverse), 0.0f, 1.0f);
    if (axis == 1) {
        return reverse == 0 ? vec2(x, flat) : vec2(x, y * t + (2 * flat - y) * (1 - t));
    }
    if (reverse == 0) {
        return {flat, y};
    }
    return vec2(x * t + (2 * flat - x) * (1 - t), y) * std::abs(static_cast<float>(reverse));
}

pm::Outline BaseOutline(const int s[4]) {
    auto r0 = [&](float x, float y) { return ReversableDot(x, y, s[0], 1, -15); };
    auto r1 = [&](float x, float y) { return ReversableDot(x, y, s[1], 0, 15); };
    auto r2 = [&](float x, float y) { return ReversableDot(x, y, s[2], 1, 15); };
    auto r3 = [&](float x, float y) { return ReversableDot(x, y, s[3], 0, -15); };
    pm::Outline o = {
        {{-15, -15}, r0(-10, -13), {-5, -15}}, {{-5, -15}, r0(-5, -22), r0(5, -22)},
        {{5, -15}, r0(10, -13), {15, -15}},    {{15, -15}, r1(13, -10), {15, -5}},
        {{15, -5}, r1(22, -5), r1(22, 5)},     {{15, 5}, r1(13, 10), {15, 15}},
        {{15, 15}, r2(10, 13), {5, 15}},       {{5, 15}, r2(5, 22), r2(-5, 22)},
        {{-5, 15}, r2(-10, 13), {-15, 15}},    {{-15, 15}, r3(-13, 10), {-15, 5}},
        {{-15, 5}, r3(-22, 5), r3(-22, -5)},   {{-15, -5}, {0, 0}, {0, 0}},
    };
    for (pm::PathSegment& g : o) {
        g.p0 *= 3.0f;
        g.p1 *= 3.0f;
        g.p2 *= 3.0f;
    }
    return o;
}

struct Piece {
    int states[4];
    pm::TextureRegion block;
    pm::Outline outline;
    float unitDensity = 1.0f;  // pixels per outline unit that map block columns 1:1 onto pixels
};

struct Board {
    pm::Texture picture{1024, 1024, pm::TextureFormat::RGB24};
    std::vector<Piece> pieces;
    int cell = 0;

    Board() {
        std::mt19937 rng(7);
        std::uint8_t* p = picture.mutableData();
        for (std::size_t i = 0; i < picture.data().size(); ++i) {
            p[i] = static_cast<std::uint8_t>(rng());
        }
        const int columns = 14, rows = 15;
        cell = 1024 / columns;  // 73
        const int tab = static_cast<int>(cell * 1.175f - cell);
        const int blank = static_cast<int>(cell * 1.0296f - cell);
        // Edge states: border sides 0, shared sides opposite on the two pieces.
        std::vector<int> horizontal((columns + 1) * rows), vertical(columns * (rows + 1));
        for (int& v : horizontal) v = (rng() & 1) ? 1 : -1;
        for (int& v : vertical) v = (rng() & 1) ? 1 : -1;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                Piece piece;
                piece.states[0] = r == rows - 1 ? 0 : vertical[(r + 1) * columns + c];
                piece.states[2] = r == 0 ? 0 : -vertical[r * columns + c];
                piece.states[1] = c == columns - 1 ? 0 : horizontal[r * (columns + 1) + c + 1];
                piece.states[3] = c == 0 ? 0 : -horizontal[r * (columns + 1) + c];
                int m[4];
                for (int i = 0; i < 4; ++i) {
                    m[i] = piece.states[i] < 0 ? blank : piece.states[i] > 0 ? tab : 0;
                }
                piece.block = {c * cell - m[3], r * cell - m[2], cell + m[1] + m[3], cell + m[0] + m[2]};
                piece.outline = BaseOutline(piece.states);
                piece.unitDensity =
                    static_cast<float>(piece.block.width) / pm::OutlineBounds(piece.outline).size().x;
                pieces.push_back(piece);
            }
        }
    }

    std::shared_ptr<pm::Texture> CopyBlock(const Piece& piece) const {
        auto block =
            std::make_shared<pm::Texture>(piece.block.width, piece.block.height, pm::TextureFormat::RGB24);
        block->CopyRect(picture, piece.block.x, piece.block.y, piece.block.width, piece.block.height, 0, 0);
        return block;
    }
};

const Board& TheBoard() {
    static const Board board;
    return board;
}

// The pieces' fill transform for 14 columns.
pm::FillTransform PieceTransform() {
    const float b = 1.0f - 1.2f * std::sqrt(14.0f) / 100.0f;
    return {{1, 0}, {0, b}, {0, (1 - b) * 0.5f}};
}

enum class Mode {
    CopyAndFill,                  // block copy, then fill from the block at the cell's pixel density
    CopyAndFillUnitColumns,       // the same at the density where fill columns map 1:1 onto pixels
    FillFromPicture,              // no block: fill straight from the picture's region
    FillFromPictureUnitColumns,   // the board's own fill: from the picture, fill columns 1:1 on pixels
    CairoReference,               // block copy, then the cairo reference fill
    BatchFourThreads,             // block copies, then FillOutlines on 4 threads (a phone's big cores)
    BatchAllCores,                // block copies, then FillOutlines on up to 8 threads
    BatchFromPicture,             // FillOutlines straight from the picture's regions, up to 8 threads
    BatchFromPictureUnitColumns,  // the board build's batch: as above, fill columns 1:1 on pixels
};

using Clock = std::chrono::steady_clock;

void BM_BoardPieces(benchmark::State& state, Mode mode) {
    const Board& board = TheBoard();
    const pm::FillTransform transform = PieceTransform();
    const float cellDensity = board.cell / 90.0f;  // pixels per outline unit: a cell is 90 units
    pm::VectorFiller filler;
    double copySeconds = 0.0;
    double buildSeconds = 0.0;
    std::vector<std::shared_ptr<pm::Texture>> blocks(board.pieces.size());
    std::vector<pm::VectorSprite> sprites(board.pieces.size());
    std::vector<pm::FillJob> jobs(board.pieces.size());
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (std::size_t i = 0; i < board.pieces.size(); ++i) {
            blocks[i] = board.CopyBlock(board.pieces[i]);
        }
        const auto t1 = Clock::now();
        for (std::size_t i = 0; i < board.pieces.size(); ++i) {
            const Piece& piece = board.pieces[i];
            switch (mode) {
                case Mode::CopyAndFill:
                    blocks[i] = board.CopyBlock(piece);
                    sprites[i] = filler.Fill(piece.outline, *blocks[i], transform, cellDensity);
                    break;
                case Mode::CopyAndFillUnitColumns: {
                    blocks[i] = board.CopyBlock(piece);
                    const float density = blocks[i]->width() / pm::OutlineBounds(piece.outline).size().x;
                    sprites[i] = filler.Fill(piece.outline, *blocks[i], transform, density);
                    break;
                }
                case Mode::FillFromPicture:
                    sprites[i] =
                        filler.Fill(piece.outline, board.picture, piece.block, transform, cellDensity);
                    break;
                case Mode::FillFromPictureUnitColumns:
                    sprites[i] =
                        filler.Fill(piece.outline, board.picture, piece.block, transform, piece.unitDensity);
                    break;
                case Mode::CairoReference:
                    blocks[i] = board.CopyBlock(piece);
                    sprites[i] = pm::FillOutlineWithCairo(piece.outline, *blocks[i], transform, cellDensity);
                    break;
                case Mode::BatchFourThreads:
                case Mode::BatchAllCores:
                    blocks[i] = board.CopyBlock(piece);
                    jobs[i] = {&piece.outline, pm::PixelView(*blocks[i]), std::nullopt, transform,
                               cellDensity};
                    break;
                case Mode::BatchFromPicture:
                    jobs[i] = {&piece.outline, pm::PixelView(board.picture), piece.block, transform,
                               cellDensity};
                    break;
                case Mode::BatchFromPictureUnitColumns:
                    jobs[i] = {&piece.outline, pm::PixelView(board.picture), piece.block, transform,
                               piece.unitDensity};
                    break;
            }
        }
        if (mode == Mode::BatchFourThreads) {
            sprites = pm::FillOutlines(jobs, 4);
        } else if (mode == Mode::BatchAllCores || mode == Mode::BatchFromPicture ||
                   mode == Mode::BatchFromPictureUnitColumns) {
            sprites = pm::FillOutlines(jobs);
        }
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(sprites.data());
        const double build = std::chrono::duration<double>(t2 - t1).count();
        copySeconds += std::chrono::duration<double>(t1 - t0).count();
        buildSeconds += build;
        state.SetIterationTime(build);
    }
    state.counters["x_copy"] = buildSeconds / copySeconds;
    state.counters["us_per_piece"] = benchmark::Counter(
        buildSeconds * 1e6 / (static_cast<double>(state.iterations()) * board.pieces.size()));
    state.counters["copy_us_per_piece"] = benchmark::Counter(
        copySeconds * 1e6 / (static_cast<double>(state.iterations()) * board.pieces.size()));
}

// The board's own fill on each of the fill's kernel sets, forced (the generic one is what phones
// run; on x86-64 it is built from the same source).
void BM_BoardPiecesOnPath(benchmark::State& state, pm::FillPath path) {
    if (!pm::ForceFillPath(path)) {
        state.SkipWithError("this machine cannot run the path");
        return;
    }
    BM_BoardPieces(state, Mode::FillFromPictureUnitColumns);
    pm::ForceFillPath(std::nullopt);
}

BENCHMARK_CAPTURE(BM_BoardPieces, CopyAndFill, Mode::CopyAndFill)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BoardPieces, CopyAndFillUnitColumns, Mode::CopyAndFillUnitColumns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BoardPieces, FillFromPicture, Mode::FillFromPicture)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BoardPieces, FillFromPictureUnitColumns, Mode::FillFromPictureUnitColumns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BoardPieces, CairoReference, Mode::CairoReference)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BoardPieces, BatchFourThreads, Mode::BatchFourThreads)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BoardPieces, BatchAllCores, Mode::BatchAllCores)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BoardPieces, BatchFromPicture, Mode::BatchFromPicture)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BoardPieces, BatchFromPictureUnitColumns, Mode::BatchFromPictureUnitColumns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_BoardPiecesOnPath, Ssse3, pm::FillPath::Ssse3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BoardPiecesOnPath, Sse2, pm::FillPath::Sse2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BoardPiecesOnPath, Generic, pm::FillPath::Generic)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
