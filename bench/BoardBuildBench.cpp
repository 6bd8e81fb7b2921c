// Building a whole board, from the decoded picture to every piece textured, highlighted and
// collidable: a 1024 × 1024 picture cut 14 across (15 rows, 210 pieces). Reported as a ratio
// to the same run's baseline, copying every piece's texture block once into fresh buffers.
// The picture's decode is timed on its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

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
double BuildOnce() {
    World world;
    world.SetScreenSize(540, 960);
    PuzzleCutter* cutter = nullptr;
    world.RegisterScene("Bench", [&] {
        GameObject& shared = GameObject::Create("PersistantData");
        auto& data = shared.AddComponent<PersistantData>();
        data.texutre = Picture();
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
    cutter->texture = Picture();
    cutter->devision = kAcross;
    const auto start = std::chrono::steady_clock::now();
    cutter->Init();
    const auto end = std::chrono::steady_clock::now();
    if (PuzzleBoard::Current()->puzzlePieces.size() != 210) {
        Log::Error("the benchmark board does not have 210 pieces");
    }
    return std::chrono::duration<double>(end - start).count();
}

// The baseline: every piece's texture block (with its margins) copied once into a fresh texture.
double CopyBlocksOnce() {
    const Texture& picture = *Picture();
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
    double build = 0.0, copy = 0.0;
    int n = 0;
    for (auto _ : state) {
        const double b = BuildOnce();
        const double c = CopyBlocksOnce();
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
BENCHMARK(BM_BoardBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
