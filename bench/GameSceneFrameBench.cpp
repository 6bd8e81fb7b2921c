// The game scene as the player meets it, updated and drawn by the software renderer at 540 × 960
// with the whole interface, through the same frame as the desktop shell (update, draw, present).
// The pictures: the built-in 1024 × 1024 photo and the same scaled to 4000 × 3000 (a large phone
// photo), cut 14 across (210 and 154 pieces), with turning on.
//
//   GameSceneFrame   one frame after the scatter, the board still; `x_screen_copy` is the frame ÷
//                    one opaque full-screen 1:1 copy drawn in the same iterations (the machine's
//                    noise cancels)
//   TimeToPlayable   the decoded picture to the first frame shown with every piece on screen: the
//                    scene load, the board build, uploads, resampled copies, drawing, present.
//                    `ms_to_playable` is the median of the games after the first, whose one-off
//                    work (the highlight art) `ms_first_game` shows. Then the scatter and the turn
//                    play out; `x_worst_later_over_still` is the slowest of those later frames ÷
//                    a still frame of the same board, `x_p99_later_over_still` the 99th percentile.
//                    The games play the same frames, so `x_worst_typical_later_over_still` takes
//                    each later frame's median over the games first, then the slowest of those:
//                    the slowest frame of a typical game, without the moments another process
//                    on a shared machine took the core (which a single slowest frame shows)
//   PinchZoom        two fingers moving every frame, apart and together, so the camera's size
//                    changes every frame as under a real pinch; `x_over_still` is the pinch frame
//                    ÷ a still frame of the same board in the same run
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "BenchStats.h"
#include "GameWorldBench.h"
#include "data/GameScene.h"
#include "framework/SingletonExecutionManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/SdlRenderDevice.h"
#include "platform/render/TextureScale.h"
#include "platform/render/WorldRenderer.h"
#include "play/CameraController.h"
#include "play/GameManager.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

constexpr int kW = 540;
constexpr int kH = 960;
constexpr int kAcross = 14;
constexpr int kSettleFrames = 240;  // past the scatter and the turns
using bench::Clock;
using bench::ScreenCopy;
using bench::Since;

// The picture, decoded once, at the benchmark's size.
std::shared_ptr<Texture> Picture(int width, int height) {
    static std::vector<std::shared_ptr<Texture>> made;
    for (const auto& t : made) {
        if (t->width() == width && t->height() == height) {
            return t;
        }
    }
    auto decoded = DecodeImageFile(AssetFolder::Path() / "pictures" / "sunset.png");
    Texture base = decoded ? std::move(*decoded) : Texture(1024, 1024, TextureFormat::RGB24);
    made.push_back(std::make_shared<Texture>(base.width() == width && base.height() == height
                                                 ? std::move(base)
                                                 : TextureScale::ScaledBilinear(base, width, height)));
    return made.back();
}

struct Game : bench::GameWorld {
    Game() : GameWorld("pm-bench-frame", kW, kH) {}

    // Queues a new game with `picture`; it loads at the end of the next frame.
    void NewGame(const std::shared_ptr<Texture>& picture) {
        data->texutre = picture;
        data->devision = kAcross;
        data->useRotation = true;
        world.LoadScene("GameScene");
    }

    // Every piece has its picture and was drawn in the last frame.
    bool BoardShown() const {
        GameManager* gm = GameManager::Instance();
        if (!gm || gm->puzzlePieces.empty()) {
            return false;
        }
        return renderer.spritesDrawn() >= static_cast<int>(gm->puzzlePieces.size()) &&
               device->stats().copiedQuads + device->stats().geometryCalls >=
                   static_cast<int>(gm->puzzlePieces.size());
    }

    // The median of `n` frames of a board that does not move.
    double StillFrame(int n) {
        std::vector<double> t;
        for (int i = 0; i < n; ++i) {
            t.push_back(TimedFrame());
        }
        return Median(std::move(t));
    }
};

void BM_GameSceneFrame(benchmark::State& state) {
    Game game;
    if (!game.device) {
        state.SkipWithError("no software renderer");
        return;
    }
    game.NewGame(Picture(1024, 1024));
    for (int i = 0; i < kSettleFrames; ++i) {
        game.Frame();
    }
    if (!GameManager::Instance() || GameManager::Instance()->puzzlePieces.size() != 210) {
        state.SkipWithError("the board was not built");
        return;
    }

    const ScreenCopy copy(kW, kH);

    double baseline = 0.0, total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        baseline += copy.Time(*game.device);
        state.ResumeTiming();
        total += game.TimedFrame();
    }
    state.counters["ms_frame"] = benchmark::Counter(total * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["x_screen_copy"] = baseline > 0.0 ? total / baseline : 0.0;
}
BENCHMARK(BM_GameSceneFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TimeToPlayable(benchmark::State& state) {
    Game game;
    if (!game.device) {
        state.SkipWithError("no software renderer");
        return;
    }
    const auto picture = Picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double firstRun = -1.0, worstLater = 0.0, still = 0.0, loadSec = 0.0;
    std::vector<double> playable, later;
    std::vector<std::vector<double>> byFrame(kSettleFrames);  // each later frame ÷ still, per game
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        game.world.LoadScene("Empty");  // the last game goes, untimed
        game.Frame();
        game.NewGame(picture);
        state.ResumeTiming();

        const auto t0 = Clock::now();
        game.Frame();  // the scene loads at its end
        const double load = Since(t0);
        game.Frame();  // the board is built in its update and shown
        const double t = Since(t0);
        loadSec += load;
        state.SetIterationTime(t);

        state.PauseTiming();
        if (!game.BoardShown()) {
            state.SkipWithError("the first frame did not show the board");
            return;
        }
        if (firstRun < 0.0) {
            firstRun = t;  // the first game of the run: its highlight art is drawn here
        } else {
            playable.push_back(t);
        }
        std::vector<double> frames;
        for (int i = 0; i < kSettleFrames; ++i) {  // the scatter and the turn
            frames.push_back(game.TimedFrame());
        }
        const double s = game.StillFrame(31);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            worstLater = std::max(worstLater, frames[i] / s);
            later.push_back(frames[i] / s);
            byFrame[i].push_back(frames[i] / s);
        }
        still += s;
        ++n;
        state.ResumeTiming();
    }
    // The games after the first, the median (the machine is shared; one slow game is noise).
    std::sort(playable.begin(), playable.end());
    state.counters["ms_to_playable"] = playable.empty() ? 0.0 : playable[playable.size() / 2] * 1e3;
    std::sort(later.begin(), later.end());
    state.counters["x_p99_later_over_still"] = later.empty() ? 0.0 : later[later.size() * 99 / 100];
    state.counters["ms_first_game"] = firstRun * 1e3;
    state.counters["ms_scene_load"] = loadSec / n * 1e3;
    state.counters["ms_still"] = still / n * 1e3;
    state.counters["x_worst_later_over_still"] = worstLater;
    double worstTypical = 0.0;
    for (std::vector<double>& f : byFrame) {
        if (!f.empty()) {
            std::nth_element(f.begin(), f.begin() + f.size() / 2, f.end());
            worstTypical = std::max(worstTypical, f[f.size() / 2]);
        }
    }
    state.counters["x_worst_typical_later_over_still"] = worstTypical;
}
BENCHMARK(BM_TimeToPlayable)
    ->Args({1024, 1024})
    ->Args({4000, 3000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

void BM_PinchZoom(benchmark::State& state) {
    Game game;
    if (!game.device) {
        state.SkipWithError("no software renderer");
        return;
    }
    game.NewGame(Picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    for (int i = 0; i < kSettleFrames; ++i) {
        game.Frame();
    }
    Camera* camera = Camera::main();
    if (!camera || !game.BoardShown()) {
        state.SkipWithError("the board was not built");
        return;
    }
    // The board starts locked; the player unlocks it with the lock button.
    if (auto* lock = game.world.FindObjectOfType<LockFieldMove>()) {
        lock->Button_OnClickEvent();
    }
    const double still = game.StillFrame(61);

    // Two fingers either side of the middle of the board, 3 pixels further apart or closer
    // every frame, turning back at 60 and 220 pixels from the middle.
    Input& input = game.world.input();
    const glm::vec2 middle(kW * 0.5f, kH * 0.5f);
    float spread = 140.0f, step = 3.0f;
    input.PointerDown(0, middle - glm::vec2(spread, 0.0f));
    input.PointerDown(1, middle + glm::vec2(spread, 0.0f));
    game.Frame();
    double total = 0.0, worst = 0.0;
    int frames = 0, zoomed = 0;
    for (auto _ : state) {
        spread += step;
        if (spread > 220.0f || spread < 60.0f) {
            step = -step;
        }
        input.PointerMove(0, middle - glm::vec2(spread, 0.0f));
        input.PointerMove(1, middle + glm::vec2(spread, 0.0f));
        const float before = camera->orthographicSize;
        const double t = game.TimedFrame();
        total += t;
        worst = std::max(worst, t);
        ++frames;
        zoomed += camera->orthographicSize != before ? 1 : 0;
    }
    input.PointerUp(0);
    input.PointerUp(1);
    state.counters["ms_frame"] = total / frames * 1e3;
    state.counters["ms_worst"] = worst * 1e3;
    state.counters["ms_still"] = still * 1e3;
    state.counters["x_over_still"] = total / frames / still;
    state.counters["zoomed_share"] = static_cast<double>(zoomed) / frames;
    state.counters["prepared_per_frame"] = game.device->stats().preparedMade;
}
BENCHMARK(BM_PinchZoom)->Args({1024, 1024})->Args({4000, 3000})->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace pm

BENCHMARK_MAIN();
