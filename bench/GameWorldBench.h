// The game scene in a world drawn by the software renderer, as the desktop shell runs them, for
// the benchmarks that time whole frames of a game.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/GameScene.h"
#include "framework/SingletonExecutionManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/SdlRenderDevice.h"
#include "platform/render/WorldRenderer.h"
#include "saves/PersistantData.h"

namespace pm::bench {

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The frame benchmarks' baseline: one full-screen copy of a plain picture, drawn and presented.
struct ScreenCopy {
    std::shared_ptr<Texture> backdrop;
    std::vector<Vertex> quad;
    std::vector<int> indices = {0, 1, 2, 0, 2, 3};

    ScreenCopy(int width, int height)
        : backdrop(std::make_shared<Texture>(width, height, TextureFormat::RGB24)) {
        backdrop->Fill({90, 120, 150, 255});
        const auto w = static_cast<float>(width);
        const auto h = static_cast<float>(height);
        quad = {{{0, 0}, Color::white, {0, 0}},
                {{w, 0}, Color::white, {1, 0}},
                {{w, h}, Color::white, {1, 1}},
                {{0, h}, Color::white, {0, 1}}};
    }
    // Seconds for one copy.
    double Time(SdlRenderDevice& device) const {
        const auto t0 = Clock::now();
        device.BeginFrame();
        device.DrawTriangles(backdrop.get(), quad, indices);
        device.Present();
        return Since(t0);
    }
};

struct GameWorld {
    static constexpr float kDt = 1.0f / 60.0f;

    World world;
    std::unique_ptr<SdlRenderDevice> device;  // null when there is no software renderer
    WorldRenderer renderer;
    PersistantData* data = nullptr;

    // A player past the first-game tutorial; the data folder is `folder` in the temporary
    // directory.
    GameWorld(const std::string& folder, int width, int height) {
        Log::SetEcho(false);
        const auto dir = std::filesystem::temp_directory_path() / folder;
        std::filesystem::create_directories(dir);
        DataFolder::SetOverride(dir);
        Preferences::Instance().SetInt("FirstGame", 1);
        world.SetScreenSize(width, height);
        device = SdlRenderDevice::CreateOffscreen(width, height);
        world.RegisterScene(
            "Boot", [&] { data = &GameObject::Create("PersistantData").AddComponent<PersistantData>(); });
        world.RegisterScene("GameScene", BuildGameScene);
        world.RegisterScene("Empty", [] {});
        SingletonExecutionManager::Install(world);
        world.LoadSceneNow("Boot");
    }
    ~GameWorld() {
        DataFolder::ClearOverride();
        Log::SetEcho(true);
    }

    void Frame() {
        world.Frame(kDt, [&] {
            device->BeginFrame();
            renderer.Draw(*device);
            device->Present();
        });
    }

    // Seconds for one frame.
    double TimedFrame() {
        const auto t0 = Clock::now();
        Frame();
        return Since(t0);
    }
};

}  // namespace pm::bench
