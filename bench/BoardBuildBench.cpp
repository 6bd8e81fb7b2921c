// Building a whole board, from the decoded picture to every piece textured, highlighted and
// collidable: a picture cut 14 across (15 rows at 1024 × 1024 and 2048 × 2048, 210 pieces; 11
// rows at 4000 × 3000). Reported as a ratio to the same run's baseline, copying every piece's
// texture block once into fresh buffers. The picture's decode is timed on its own.
//
// `BM_BoardBuild_Linearity` builds the 1024² and the 2048² boards in turn and reports
// `x_2048_over_1024`: four times the pixels should cost about four times the time (run it on one
// core, `taskset -c 0`, where no spare core hides a cost that grows faster than the pixels).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "board/BoardLayout.h"
#include "board/PieceShapes.h"
#include "board/PuzzleBoard.h"
#include "board/PuzzleCutter.h"
#include "board/PuzzleType.h"
#include "data/PieceTemplate.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/render/Camera.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/TextureScale.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

constexpr int kAcross = 14;

std::shared_ptr<Texture> Picture() {
    static std::shared_ptr<Texture> picture = [] {
        auto decoded = DecodeImageFile(AssetFolder::Path() / "pictures" / "sunset.png");
        return std::make_shared<Texture>(decoded ? std::move(*decoded)
                                                 : Texture(1024, 1024, TextureFormat::RGB24));
    }();
    return picture;
}

// The picture at another size (a large photo), scaled once.
std::shared_ptr<Texture> PictureAt(int width, int height) {
    static std::vector<std::shared_ptr<Texture>> made;
    for (const auto& t : made) {
        if (t->width() == width && t->height() == height) {
            return t;
        }
    }
    auto base = Picture();
    made.push_back(base->width() == width && base->height() == height
                       ? base
                       : std::make_shared<Texture>(TextureScale::ScaledBilinear(*base, width, height)));
    return made.back();
}

class BenchBoard : public PuzzleBoard {
protected:
    void Awake() override { SetCurrent(this); }
};

// The variants with their highlight art, made once like the scene does at load.
const HighlightSprites& Art() {
    static HighlightSprites art = MakeHighlightSprites(kType1Puzzle);
    return art;
}

// One whole board build, in seconds.
double BuildOnce(const std::shared_ptr<Texture>& picture) {
    World world;
    world.SetScreenSize(540, 960);
    PuzzleCutter* cutter = nullptr;
    world.RegisterScene("Bench", [&] {
        GameObject& shared = GameObject::Create("PersistantData");
        auto& data = shared.AddComponent<PersistantData>();
        data.texutre = picture;
        data.devision = kAcross;
        GameObject::Create("Camera").AddComponent<Camera>();
        GameObject::Create("Board").AddComponent<BenchBoard>();
        GameObject& types = GameObject::Create("Types");
        auto& list = types.AddComponent<PuzzleTypeData>();
        auto& variant = GameObject::Create("Type1", &types.transform()).AddComponent<Type1Puzzle>();
        variant.innerFactor = kRecommendedFactors[0].innerFactor;
        variant.outerFactor = kRecommendedFactors[0].outerFactor;
        variant.outerHightlight = Art().outer;
        variant.innerHighlight = Art().inner;
        variant.flatHighlight = Art().flat;
        list.puzzleTypes = {&variant};
        cutter = &GameObject::Create("Cutter").AddComponent<PuzzleCutter>();
        cutter->testSpriteRend = PieceTemplate();
        cutter->puzzleTypeData = &list;
    });
    world.LoadSceneNow("Bench");
    cutter->texture = picture;
    cutter->devision = kAcross;
    const auto start = std::chrono::steady_clock::now();
    cutter->Init();
    const auto end = std::chrono::steady_clock::now();
    if (PuzzleBoard::Current()->puzzlePieces.size() !=
        static_cast<std::size_t>(kAcross * cutter->devisionHeight)) {
        Log::Error("the benchmark board is not whole");
    }
    return std::chrono::duration<double>(end - start).count();
}

// The baseline: every piece's texture block (with its margins) copied once into a fresh texture.
double CopyBlocksOnce(const Texture& picture) {
    Random random(1);
    const BoardGrid grid = CalculateDevisions(picture.width(), picture.height(), kAcross, 0.5625f);
    const auto states = GenerateStates(kAcross, grid.devisionHeight, random);
    const MarginAmounts amounts =
        CalculateMarginAmounts(grid.cellPixelWidth, grid.cellPixelHeight, kRecommendedFactors[0].innerFactor,
                               kRecommendedFactors[0].outerFactor);
    const auto start = std::chrono::steady_clock::now();
    std::size_t bytes = 0;
    for (int r = 0; r < grid.devisionHeight; ++r) {
        for (int c = 0; c < kAcross; ++c) {
            const auto m = PieceMargins(*states[static_cast<std::size_t>(r * kAcross + c)], amounts);
            const BlockRect rect = TextureBlockRect(c, r, grid.cellPixelWidth, grid.cellPixelHeight, m);
            Texture block(rect.width, rect.height, TextureFormat::RGB24);
            block.CopyRect(picture, rect.x, rect.y, rect.width, rect.height, 0, 0);
            bytes += block.data().size();
            benchmark::DoNotOptimize(block.data().data());
        }
    }
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(bytes);
    return std::chrono::duration<double>(end - start).count();
}

void BM_BoardBuild(benchmark::State& state) {
    Log::SetEcho(false);
    const auto picture = PictureAt(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double build = 0.0, copy = 0.0;
    int n = 0;
    for (auto _ : state) {
        const double b = BuildOnce(picture);
        const double c = CopyBlocksOnce(*picture);
        state.SetIterationTime(b);
        build += b;
        copy += c;
        ++n;
    }
    state.counters["build_ms"] = build / n * 1e3;
    state.counters["copy_blocks_ms"] = copy / n * 1e3;
    state.counters["ratio"] = build / copy;
    Log::SetEcho(true);
}
BENCHMARK(BM_BoardBuild)
    ->Args({1024, 1024})
    ->Args({2048, 2048})
    ->Args({4000, 3000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The 1024² and 2048² boards built in turn, so the ratio of their times comes from one run.
void BM_BoardBuild_Linearity(benchmark::State& state) {
    Log::SetEcho(false);
    const auto small = PictureAt(1024, 1024);
    const auto large = PictureAt(2048, 2048);
    BuildOnce(small);  // the first build of each size pays for memory the process never had
    BuildOnce(large);
    double smallSec = 0.0, largeSec = 0.0;
    for (auto _ : state) {
        const double a = BuildOnce(small);
        const double b = BuildOnce(large);
        state.SetIterationTime(a + b);
        smallSec += a;
        largeSec += b;
    }
    state.counters["ms_1024"] = benchmark::Counter(smallSec * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ms_2048"] = benchmark::Counter(largeSec * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["x_2048_over_1024"] = smallSec > 0.0 ? largeSec / smallSec : 0.0;
    Log::SetEcho(true);
}
BENCHMARK(BM_BoardBuild_Linearity)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_DecodePicture(benchmark::State& state) {
    const auto bytes = [] {
        std::vector<std::uint8_t> out;
        if (auto t = Picture(); t) {
            if (auto png = EncodePng(*t)) {
                out = std::move(*png);
            }
        }
        return out;
    }();
    for (auto _ : state) {
        auto decoded = DecodeImage(bytes);
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_DecodePicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pm

BENCHMARK_MAIN();
