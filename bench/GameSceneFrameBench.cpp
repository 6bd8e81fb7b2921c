// One frame of the game scene as the player sees it after the scatter: 210 pieces (a 1024 × 1024
// picture cut 14 across, 15 rows) with the whole interface, updated and drawn by the software
// renderer at 540 × 960. Each iteration also draws the baseline, one opaque full-screen picture
// copied 1:1, so `x_screen_copy` (frame ÷ baseline) cancels the machine's noise.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "data/GameScene.h"
#include "framework/SingletonExecutionManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/SdlRenderDevice.h"
#include "platform/render/WorldRenderer.h"
#include "play/GameManager.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

constexpr int kW = 540;
constexpr int kH = 960;
constexpr float kDt = 1.0f / 60.0f;

void BM_GameSceneFrame(benchmark::State& state) {
    Log::SetEcho(false);
    const auto dir = std::filesystem::temp_directory_path() / "pm-bench-frame";
    std::filesystem::create_directories(dir);
    DataFolder::SetOverride(dir);
    Preferences::Instance().SetInt("FirstGame", 1);

    World world;
    world.SetScreenSize(kW, kH);
    auto device = SdlRenderDevice::CreateOffscreen(kW, kH);
    if (!device) {
        state.SkipWithError("no software renderer");
        return;
    }
    WorldRenderer renderer;
    PersistantData* data = nullptr;
    world.RegisterScene("Boot",
                        [&] { data = &GameObject::Create("PersistantData").AddComponent<PersistantData>(); });
    world.RegisterScene("GameScene", BuildGameScene);
    SingletonExecutionManager::Install(world);
    world.LoadSceneNow("Boot");
    auto picture = DecodeImageFile(AssetFolder::Path() / "pictures" / "sunset.png");
    data->texutre =
        std::make_shared<Texture>(picture ? std::move(*picture) : Texture(1024, 1024, TextureFormat::RGB24));
    data->devision = 14;
    data->useRotation = true;
    world.LoadScene("GameScene");
    auto frame = [&] {
        world.input().BeginFrame();
        world.BeginFrame(kDt);
        world.Update();
        device->BeginFrame();
        renderer.Draw(*device);
        world.EndFrame();
        std::string ignored;
        (void)device->ReadPixels(0, 0, 1, 1, &ignored);  // the renderer finishes its queue
    };
    for (int i = 0; i < 240; ++i) {  // past the scatter and the turns
        frame();
    }
    if (!GameManager::Instance() || GameManager::Instance()->puzzlePieces.size() != 210) {
        state.SkipWithError("the board was not built");
        return;
    }

    auto backdrop = std::make_shared<Texture>(kW, kH, TextureFormat::RGB24);
    backdrop->Fill({90, 120, 150, 255});
    const std::vector<Vertex> quad = {{{0, 0}, Color::white, {0, 0}},
                                      {{kW, 0}, Color::white, {1, 0}},
                                      {{kW, kH}, Color::white, {1, 1}},
                                      {{0, kH}, Color::white, {0, 1}}};
    const std::vector<int> indices = {0, 1, 2, 0, 2, 3};

    using Clock = std::chrono::steady_clock;
    double baseline = 0.0, total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto b0 = Clock::now();
        device->BeginFrame();
        device->DrawTriangles(backdrop.get(), quad, indices);
        std::string ignored;
        (void)device->ReadPixels(0, 0, 1, 1, &ignored);
        baseline += std::chrono::duration<double>(Clock::now() - b0).count();
        state.ResumeTiming();
        const auto f0 = Clock::now();
        frame();
        total += std::chrono::duration<double>(Clock::now() - f0).count();
    }
    state.counters["ms_frame"] = benchmark::Counter(total * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["x_screen_copy"] = baseline > 0.0 ? total / baseline : 0.0;
    DataFolder::ClearOverride();
    Log::SetEcho(true);
}
BENCHMARK(BM_GameSceneFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace pm

BENCHMARK_MAIN();
