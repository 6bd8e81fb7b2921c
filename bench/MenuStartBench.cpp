// The menu's costs at 540 × 960 with the software renderer: the app's start to the first drawn
// menu with the whole catalogue (cold: every cover decoded and shrunk once), the menu scene
// built again (warm: the small copies are made), and opening each category's picture list.
// Each figure is also given against the baseline of one full-screen picture copied 1:1
// (`x_screen_copy`), which cancels the machine's noise.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "data/Scenes.h"
#include "framework/SingletonExecutionManager.h"
#include "menu/Catalogue.h"
#include "menu/MainMenu.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/render/SdlRenderDevice.h"
#include "platform/render/WorldRenderer.h"

namespace pm {
namespace {

constexpr int kW = 540;
constexpr int kH = 960;
constexpr float kDt = 1.0f / 60.0f;
using Clock = std::chrono::steady_clock;

struct Rig {
    World world;
    std::unique_ptr<SdlRenderDevice> device = SdlRenderDevice::CreateOffscreen(kW, kH);
    WorldRenderer renderer;
    std::shared_ptr<Texture> backdrop = std::make_shared<Texture>(kW, kH, TextureFormat::RGB24);

    Rig() {
        Log::SetEcho(false);
        const auto dir = std::filesystem::temp_directory_path() / "pm-bench-menu";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        DataFolder::SetOverride(dir);
        Preferences::Instance().DeleteAll();
        world.SetScreenSize(kW, kH);
        RegisterScenes(world);
        SingletonExecutionManager::Install(world);
        backdrop->Fill({90, 120, 150, 255});
    }
    ~Rig() {
        DataFolder::ClearOverride();
        Log::SetEcho(true);
    }
    void Frame() {
        world.input().BeginFrame();
        world.BeginFrame(kDt);
        world.Update();
        device->BeginFrame();
        renderer.Draw(*device);
        world.EndFrame();
        std::string ignored;
        (void)device->ReadPixels(0, 0, 1, 1, &ignored);  // the renderer finishes its queue
    }
    double Baseline() {
        const std::vector<Vertex> quad = {{{0, 0}, Color::white, {0, 0}},
                                          {{kW, 0}, Color::white, {1, 0}},
                                          {{kW, kH}, Color::white, {1, 1}},
                                          {{0, kH}, Color::white, {0, 1}}};
        const std::vector<int> indices = {0, 1, 2, 0, 2, 3};
        const auto b0 = Clock::now();
        device->BeginFrame();
        device->DrawTriangles(backdrop.get(), quad, indices);
        std::string ignored;
        (void)device->ReadPixels(0, 0, 1, 1, &ignored);
        return std::chrono::duration<double>(Clock::now() - b0).count();
    }
    // The splash handed over and the menu up; false, with the reason given to `state`, when
    // there is no renderer.
    bool InMenu(benchmark::State& state) {
        if (!device) {
            state.SkipWithError("no software renderer");
            return false;
        }
        world.LoadSceneNow("Splash");
        for (int i = 0; i < 3; ++i) {
            Frame();
        }
        return true;
    }
};

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Must run first: the small copies are made once per run.
void BM_StartToMenuCold(benchmark::State& state) {
    Rig rig;
    if (!rig.device) {
        state.SkipWithError("no software renderer");
        return;
    }
    double total = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        rig.world.LoadSceneNow("Splash");
        int frames = 0;
        while (rig.world.activeSceneName() != "MainMenu" && frames < 10) {
            rig.Frame();
            ++frames;
        }
        rig.Frame();  // the menu's first frame: started, laid out and drawn
        total += Seconds(t0);
    }
    if (!MainMenu::Instance() || MainMenu::Instance()->categoryButtons.size() != 8) {
        state.SkipWithError("the menu did not show the catalogue");
        return;
    }
    const double baseline = rig.Baseline();
    state.counters["ms_to_menu"] = benchmark::Counter(total * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["x_screen_copy"] = baseline > 0.0 ? total / baseline : 0.0;
}
BENCHMARK(BM_StartToMenuCold)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MenuSceneWarm(benchmark::State& state) {
    Rig rig;
    if (!rig.InMenu(state)) {
        return;
    }
    double total = 0.0, baseline = 0.0;
    for (auto _ : state) {
        baseline += rig.Baseline();
        const auto t0 = Clock::now();
        rig.world.LoadScene("MainMenu");
        rig.Frame();  // the load at its end
        rig.Frame();  // started, laid out and drawn
        total += Seconds(t0);
    }
    state.counters["ms_menu"] = benchmark::Counter(total * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["x_screen_copy"] = baseline > 0.0 ? total / baseline : 0.0;
}
BENCHMARK(BM_MenuSceneWarm)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_OpenCategory(benchmark::State& state) {
    Rig rig;
    if (!rig.InMenu(state)) {
        return;
    }
    MainMenu* menu = MainMenu::Instance();
    if (!menu || menu->categoryButtons.empty()) {
        state.SkipWithError("no menu");
        return;
    }
    // Every list's pictures decoded once before timing.
    for (CategoryButton* button : menu->categoryButtons) {
        button->Tap();
        rig.Frame();
        button->ReturnToCategories();
        rig.Frame();
    }
    double total = 0.0, baseline = 0.0;
    std::size_t next = 0;
    for (auto _ : state) {
        CategoryButton* button = menu->categoryButtons[next++ % menu->categoryButtons.size()];
        baseline += rig.Baseline();
        const auto t0 = Clock::now();
        button->Tap();
        rig.Frame();  // the list filled, laid out and drawn
        total += Seconds(t0);
        state.PauseTiming();
        button->ReturnToCategories();
        rig.Frame();
        state.ResumeTiming();
    }
    state.counters["ms_open"] = benchmark::Counter(total * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["x_screen_copy"] = baseline > 0.0 ? total / baseline : 0.0;
}
BENCHMARK(BM_OpenCategory)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace pm

BENCHMARK_MAIN();
