// A world holding the game's own scenes, started as the game starts them, over a data folder in a
// temporary directory of its own: the preferences emptied (English chosen unless the test lets the
// game choose), the texts unloaded, and all of it put back when the world closes.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "data/Scenes.h"
#include "framework/SingletonExecutionManager.h"
#include "localization/Localization.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"

namespace pm {

struct MenuWorld {
    std::filesystem::path dir;  // the temporary directory
    std::unique_ptr<World> world;

    // `tag` names the temporary directory; the data folder is `dataFolder` inside it (or the
    // directory itself).
    void OpenMenuWorld(const std::string& tag, int width, int height, bool english = true,
                       const std::filesystem::path& dataFolder = {}) {
        Log::SetEcho(false);
        dir = std::filesystem::temp_directory_path() / (tag + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        DataFolder::SetOverride(dataFolder.empty() ? dir : dir / dataFolder);
        Preferences::Instance().DeleteAll();
        if (english) {
            Preferences::Instance().SetString("Language", "en");
        }
        Localization::Unload();
        world = std::make_unique<World>();
        world->SetScreenSize(width, height);
        RegisterScenes(*world);
        SingletonExecutionManager::Install(*world);
    }

    void CloseMenuWorld() {
        world.reset();
        Localization::Unload();
        Localization::SetRelayoutHost(nullptr);
        Preferences::Instance().DeleteAll();
        DataFolder::ClearOverride();
        std::filesystem::remove_all(dir);
        Log::SetEcho(true);
    }
};

}  // namespace pm
