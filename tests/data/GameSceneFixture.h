// A world with the shared game state and the real game scene, its data folder in a temporary
// directory, driven at a fixed 60 frames per second.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/PuzzlePiece.h"
#include "data/AppScenes.h"
#include "data/GameScene.h"
#include "framework/SingletonExecutionManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/render/Texture.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiRect.h"
#include "play/GameManager.h"
#include "saves/Catalogue.h"
#include "saves/PersistantData.h"
#include "saves/SaveImportedManager.h"

namespace pm {

// Every piece at its home cell, upright, each checked for joins, then the end test: the board as
// it must end.
inline void SolveBoard(GameManager& gm) {
    for (PuzzlePiece* p : gm.puzzlePieces) {
        const int c = p->id % gm.width, r = p->id / gm.width;
        p->transform().SetRotation(glm::quat(1, 0, 0, 0));
        p->transform().SetPosition({0.5f - gm.width / 2.0f + c, 0.5f - gm.height / 2.0f + r, 0.0f});
    }
    const std::vector<PuzzlePiece*> pieces = gm.puzzlePieces;
    for (PuzzlePiece* p : pieces) {
        p->CheckConnections();
    }
    gm.CheckForEndGame();
}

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

    // The rest of the player's road around a game: the menu to go back to, the built-in catalogue
    // and the saved lists' manager, for a player who has seen the first-game card.
    void WithMenu() {
        GameObject::Create("SaveImportedManager").AddComponent<SaveImportedManager>();
        world->RegisterScene("MainMenu", BuildMenuScene);
        Preferences::Instance().SetInt("FirstGame", 1);
        data->dataHolder = LoadBuiltInCatalogue();
    }

    // A picture of one colour, for boards whose pixels do not matter.
    static std::shared_ptr<Texture> PlainPicture(int width, int height) {
        auto t = std::make_shared<Texture>(width, height, TextureFormat::RGB24);
        t->Fill({120, 90, 60, 255});
        return t;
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

    // A press and a release at the middle of a widget, as a finger taps it.
    static void TapWidget(World& world, const std::string& path) {
        GameObject* o = world.FindByPath(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->activeInHierarchy()) << path;
        ui::Canvas::UpdateAllCanvases();  // as drawing the last frame would have laid it out
        const ScreenRect r = *o->GetComponent<ui::UiRect>()->screenRect();
        const glm::vec2 at(r.x + r.w / 2, static_cast<float>(world.screenHeight()) - (r.y + r.h / 2));
        world.input().PointerDown(0, at);
        world.Frame(kDt);
        world.input().PointerUp(0);
        world.Frame(kDt);
    }

    // The menu's road to a game, tapped as a player does: the category, the picture, the piece
    // count (stepped down to 4, then up), the shape panel and play. Ends in the game scene.
    void PlayFromMenu(const std::string& category, const std::string& id, int across) {
        const std::string browse = "Canvas/SafeArea/Browse/Pages/Catalogue/";
        const std::string item = browse + "Category/Pictures/Viewport/Content/" + id;
        // Back from a game the menu has the category open again.
        if (GameObject* shown = world->FindByPath(item); !shown || !shown->activeInHierarchy()) {
            TapWidget(*world, browse + "Categories/Viewport/Content/" + category);
        }
        TapWidget(*world, item);
        Run(0.4f);
        for (int i = 0; i < 10; ++i) {
            TapWidget(*world, "Canvas/SafeArea/SelectPanel/Controls/DecreaseDifficulty");
        }
        for (int i = 4; i < across; ++i) {
            TapWidget(*world, "Canvas/SafeArea/SelectPanel/Controls/IncreaseDifficulty");
        }
        TapWidget(*world, "Canvas/SafeArea/SelectPanel/Controls/ActivatePickAPuzzleType");
        Run(0.4f);
        TapWidget(*world, "Canvas/SafeArea/PuzzleTypePanel/Card/StartGameButton");
        Run(0.4f);
    }
};

}  // namespace pm
