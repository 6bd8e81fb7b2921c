// A world with the shared game state and the real game scene, its data folder in a temporary
// directory, driven at a fixed 60 frames per second.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "data/GameScene.h"
#include "framework/SingletonExecutionManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "saves/PersistantData.h"

namespace pm {

struct GameSceneFixture : ::testing::Test {
    static constexpr float kDt = 1.0f / 60.0f;

    std::filesystem::path dir;
    std::unique_ptr<World> world;
    PersistantData* data = nullptr;

    void SetUp() override {
        Log::SetEcho(false);
        dir = std::filesystem::temp_directory_path() / ("pm-scene-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        DataFolder::SetOverride(dir);
        Preferences::Instance().DeleteAll();
        world = std::make_unique<World>();
        world->SetScreenSize(540, 960);
        world->RegisterScene(
            "Boot", [this] { data = &GameObject::Create("PersistantData").AddComponent<PersistantData>(); });
        world->RegisterScene("GameScene", BuildGameScene);
        SingletonExecutionManager::Install(*world);
        world->LoadSceneNow("Boot");
    }
    void TearDown() override {
        world.reset();
        DataFolder::ClearOverride();
        std::filesystem::remove_all(dir);
        Log::SetEcho(true);
    }

    // Loads the game scene on `picture`; the load happens at the end of the frame run here.
    void Play(std::shared_ptr<Texture> picture, int across, bool rotate) {
        data->texutre = std::move(picture);
        data->devision = across;
        data->useRotation = rotate;
        world->LoadScene("GameScene");
        world->Frame(kDt);
    }

    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) {
            world->Frame(kDt);
        }
    }
};

}  // namespace pm
