// Saving and continuing a 1024 × 1024 picture's puzzle (14 across, 210 pieces) in the game scene
// drawn by the software renderer at 540 × 960, and opening a saved list of 50 such records.
//
//   BM_SaveWork     the save's own work: the screen read back, point-resized to 256 × 256, JPEG
//                   at 75, the record serialized, written, flushed and renamed into place
//   BM_SaveFrames   a still frame, then the frames of one real save (SaveButton) until its file is
//                   written: the longest of them against 2 × the still frame + the work
//   BM_Continue     a continued board (record read, picture made, board built, groups joined)
//                   against a fresh build of the same board (built, started, scatter targets
//                   picked), three frames each, in the same iteration; medians of 40, the ratio
//                   the median of each continue over the fresh build just before it
//   BM_List50       the in-progress list opened on 50 records: listing, thumbnails, one frame
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "BenchStats.h"
#include "data/AppScenes.h"
#include "data/GameScene.h"
#include "framework/SingletonExecutionManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/Screen.h"
#include "platform/render/SdlRenderDevice.h"
#include "platform/render/TextureScale.h"
#include "platform/render/WorldRenderer.h"
#include "play/ContinuePuzzle.h"
#include "play/GameManager.h"
#include "saves/PersistantData.h"
#include "saves/SaveImportedManager.h"
#include "saves/SaveRecordFile.h"

namespace pm {
namespace {

constexpr int kW = 540;
constexpr int kH = 960;
constexpr float kDt = 1.0f / 60.0f;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A world with the shared state, the record folders, the game scene and the menu, drawn
// offscreen; the screen reader is the offscreen device.
struct Scene {
    std::filesystem::path dir;
    World world;
    std::unique_ptr<SdlRenderDevice> device;
    WorldRenderer renderer;
    PersistantData* data = nullptr;
    std::shared_ptr<Texture> picture;

    explicit Scene(const std::string& tag) {
        Log::SetEcho(false);
        dir = std::filesystem::temp_directory_path() / ("pm-bench-" + tag + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        DataFolder::SetOverride(dir);
        Preferences::Instance().DeleteAll();
        Preferences::Instance().SetInt("FirstGame", 1);
        world.SetScreenSize(kW, kH);
        device = SdlRenderDevice::CreateOffscreen(kW, kH);
        if (device) {
            Screen::SetReader(device.get());
        }
        world.RegisterScene("Boot", [&] {
            data = &GameObject::Create("PersistantData").AddComponent<PersistantData>();
            GameObject::Create("SaveImportedManager").AddComponent<SaveImportedManager>();
        });
        world.RegisterScene("GameScene", BuildGameScene);
        world.RegisterScene("MainMenu", BuildMenuScene);
        SingletonExecutionManager::Install(world);
        world.LoadSceneNow("Boot");
        auto decoded = DecodeImageFile(AssetFolder::Path() / "pictures" / "sunset.png");
        picture = std::make_shared<Texture>(decoded ? std::move(*decoded)
                                                    : Texture(1024, 1024, TextureFormat::RGB24));
    }
    ~Scene() {
        Screen::SetReader(nullptr);
        std::filesystem::remove_all(dir);
        DataFolder::ClearOverride();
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
    // The frame's game work alone, without drawing: what building and joining cost.
    void UpdateOnly() {
        world.input().BeginFrame();
        world.BeginFrame(kDt);
        world.Update();
        world.EndFrame();
    }
    void Fresh() {
        data->texutre = picture;
        data->devision = 14;
        data->useRotation = true;
        data->useLoadedData = false;
        data->recordFile.clear();
        world.LoadScene("GameScene");
    }
    bool Board() const {
        return GameManager::Instance() && GameManager::Instance()->puzzlePieces.size() == 210;
    }
    // A fresh board played past its scatter and turns; false, with the reason given to `state`,
    // when there is no renderer or no board.
    bool SettledBoard(benchmark::State& state) {
        if (!device) {
            state.SkipWithError("no software renderer");
            return false;
        }
        Fresh();
        for (int i = 0; i < 240; ++i) {
            Frame();
        }
        if (!Board()) {
            state.SkipWithError("the board was not built");
            return false;
        }
        return true;
    }
};

void BM_SaveWork(benchmark::State& state) {
    Scene s("savework");
    if (!s.SettledBoard(state)) {
        return;
    }
    GameManager* gm = GameManager::Instance();
    gm->SaveButton();  // a record as the game keeps it (states, places)
    for (int i = 0; i < 200 && gm->saving(); ++i) {
        s.Frame();
    }
    SaveStruct record = gm->saveStruct;
    const std::filesystem::path path = InProgressFolder() / "bench.jpg";
    for (auto _ : state) {
        auto shot = Screen::ReadPixels(10, 10, kW - 30, kH - 30);
        TextureScale::Point(*shot, 256, 256);
        record.previewTextureData = *EncodeJpeg(*shot, 75);
        record.savedTextureData = s.picture->data();
        const auto written = WriteRecordFile(path, record);
        if (!written.ok) {
            state.SkipWithError(written.error.c_str());
            return;
        }
    }
}

void BM_SaveFrames(benchmark::State& state) {
    Scene s("saveframes");
    if (!s.SettledBoard(state)) {
        return;
    }
    GameManager* gm = GameManager::Instance();
    double still = 0.0, longest = 0.0, all = 0.0;
    int n = 0, saveFrames = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        s.Frame();
        still += Since(t0);
        const auto s0 = Clock::now();
        gm->SaveButton();
        double worst = 0.0;
        int frames = 0;
        for (; frames < 600 && (frames < 3 || gm->saving()); ++frames) {
            const auto f0 = Clock::now();
            s.Frame();
            const double f = Since(f0);
            worst = std::max(worst, f);
        }
        all += Since(s0);
        saveFrames += frames;
        longest += worst;
        ++n;
        // The info box's two seconds pass untimed.
        state.PauseTiming();
        for (int i = 0; i < 130; ++i) {
            s.Frame();
        }
        state.ResumeTiming();
    }
    state.counters["ms_still_frame"] = still * 1e3 / n;
    state.counters["ms_longest_save_frame"] = longest * 1e3 / n;
    state.counters["ms_request_to_written"] = all * 1e3 / n;
    state.counters["frames_of_save"] = static_cast<double>(saveFrames) / n;
}

void BM_Continue(benchmark::State& state) {
    Scene s("continue");
    if (!s.SettledBoard(state)) {
        return;
    }
    GameManager::Instance()->SaveButton();
    for (int i = 0; i < 200 && GameManager::Instance()->saving(); ++i) {
        s.Frame();
    }
    s.Frame();
    const std::filesystem::path file = s.data->recordFile;
    // Each road's figures per iteration; the medians are reported, so that a frame that lost its
    // core to another process does not decide them.
    std::vector<double> fresh, continued, read, join, freshBuild, freshThird, continuedBuild;
    for (auto _ : state) {
        // Both roads are timed from decoded input to the first frame after which every piece has
        // its place: three frames each. The scene loads at the end of the first and builds, the
        // second starts it, and in the third a fresh board picks every piece's scatter target
        // (the glide that follows is animation, the same for both) while a continued board
        // joins its groups. The continued road also reads the record and makes its picture,
        // which a fresh game has in memory already: `ms_read_record` is the read before the
        // scene is asked for; the picture's copy runs on a worker from there, and whatever the
        // board waits for it falls in the timed frames.
        s.Fresh();
        auto t0 = Clock::now();
        s.UpdateOnly();
        const auto b0 = Clock::now();
        s.UpdateOnly();
        freshBuild.push_back(Since(b0));
        const auto p0 = Clock::now();
        s.UpdateOnly();
        freshThird.push_back(Since(p0));
        fresh.push_back(Since(t0));
        s.Frame();
        t0 = Clock::now();
        std::string error;
        if (!ContinueSavedPuzzle(file, SavedCategory::InProgress, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        read.push_back(Since(t0));
        s.world.LoadScene("GameScene");
        s.UpdateOnly();
        const auto b1 = Clock::now();
        s.UpdateOnly();
        continuedBuild.push_back(Since(b1));
        const auto j0 = Clock::now();
        s.UpdateOnly();
        join.push_back(Since(j0));
        continued.push_back(Since(t0));
        if (!s.Board()) {
            state.SkipWithError("the continued board was not built");
            return;
        }
        s.Frame();
    }
    // Each continue against the fresh build just before it: the two run within milliseconds, so
    // the machine's pace, which drifts over a run, is the same for both.
    double freshSum = 0.0, continuedSum = 0.0;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        freshSum += fresh[i];
        continuedSum += continued[i];
        ratios.push_back(fresh[i] > 0.0 ? continued[i] / fresh[i] : 0.0);
    }
    state.counters["ms_fresh"] = Median(fresh) * 1e3;
    state.counters["ms_continued"] = Median(continued) * 1e3;
    state.counters["x_fresh"] = Median(ratios);
    state.counters["x_fresh_of_means"] = freshSum > 0.0 ? continuedSum / freshSum : 0.0;
    state.counters["ms_read_record"] = Median(read) * 1e3;
    state.counters["ms_join_frame"] = Median(join) * 1e3;
    state.counters["ms_fresh_third_frame"] = Median(freshThird) * 1e3;
    state.counters["ms_fresh_build_frame"] = Median(freshBuild) * 1e3;
    state.counters["ms_continued_build_frame"] = Median(continuedBuild) * 1e3;
}

void BM_List50(benchmark::State& state) {
    Scene s("list");
    if (!s.device) {
        state.SkipWithError("no software renderer");
        return;
    }
    // 50 records of the 1024 × 1024 picture, each with a real thumbnail.
    Texture thumb = TextureScale::ScaledPoint(*s.picture, 256, 256);
    SaveStruct record;
    record.textureFormat = 3;
    record.texWidth = 1024;
    record.texHeigth = 1024;
    record.devisions = 14;
    record.previewTextureData = *EncodeJpeg(thumb, 75);
    record.savedTextureData = s.picture->data();
    record.rotationList.emplace();
    for (int k = 0; k < 210; ++k) {
        record.states.push_back(std::make_shared<EdgeStateArray>(EdgeStateArray{1, -1, 1, -1}));
        record.puzzleList.push_back({static_cast<float>(k % 14), static_cast<float>(k / 14), 0.0f});
        record.rotationList->push_back({0.0f, 0.0f, 90.0f});
    }
    std::filesystem::create_directories(InProgressFolder());
    for (int i = 0; i < 50; ++i) {
        record.ID = "00000000-0000-4000-8000-0000000000" + std::to_string(10 + i);
        record.savePath = (InProgressFolder() / (record.ID + ".jpg")).string();
        (void)WriteRecordFile(record.savePath, record);
    }
    s.world.LoadScene("MainMenu");
    s.Frame();
    s.Frame();
    GameObject* list = s.world.FindByPath("Canvas/SafeArea/Browse/Pages/InProgress");
    if (!list) {
        state.SkipWithError("no list");
        return;
    }
    std::size_t items = 0;
    for (auto _ : state) {
        list->SetActive(true);
        s.Frame();
        state.PauseTiming();
        items = s.world.FindByPath("Canvas/SafeArea/Browse/Pages/InProgress/Scroll/Viewport/Content")
                    ->transform()
                    .children()
                    .size();
        list->SetActive(false);
        s.Frame();
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(items);
}

BENCHMARK(BM_SaveWork)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SaveFrames)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_Continue)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_List50)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace pm

BENCHMARK_MAIN();
