// The desktop program: reads the command line, opens the window and runs the game from its
// splash scene (or a script, for tests).
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/Scenes.h"
#include "framework/InfoPanel.h"
#include "framework/SingletonExecutionManager.h"
#include "localization/Localization.h"
#include "menu/ImportPicture.h"
#include "menu/MainMenu.h"
#include "menu/SoundToggle.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/app/LaunchOptions.h"
#include "platform/app/ScriptRunner.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/net/BundleCache.h"
#include "platform/net/Http.h"
#include "play/CloseSave.h"
#include "play/CommandLineStart.h"
#include "play/GameDump.h"
#include "play/ScriptSolve.h"

int main(int argc, char** argv) {
    using namespace pm;
    // The game's own script actions, before --help lists them and a script names them.
    AddSolveScriptAction();
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const std::optional<AppOptions> options = ParseCommandLine(args, &error);
    if (!options) {
        std::fprintf(stderr, "piecemere: %s\n\n%s", error.c_str(), UsageText("piecemere").c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(UsageText("piecemere").c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::fputs("piecemere " PIECEMERE_VERSION "\n", stdout);
        return 0;
    }
    // The command line reads the numbers; whether they make a board the game offers is the game's rule.
    if (const std::string problem = LaunchChoiceProblem(options->launch); !problem.empty()) {
        std::fprintf(stderr, "piecemere: %s\n\n%s", problem.c_str(), UsageText("piecemere").c_str());
        return 2;
    }
    if (options->dataDir) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(*options->dataDir, ec);
        DataFolder::SetOverride(ec ? *options->dataDir : absolute);
    }
    // The log file the player can send, with the last runs' beside it, and the crash line.
    if (std::string logError;
        !Log::OpenFile(StateFolder::Path() / "piecemere.log", "piecemere " PIECEMERE_VERSION, &logError)) {
        Log::Warning(logError);
    }
    Log::InstallCrashHandler();
    net::MoveOldBundleCache();
    // The whole script is read before the window opens, so a mistake in it costs no run.
    std::optional<Script> script;
    if (options->script) {
        script = LoadScript(*options->script, &error);
        if (!script) {
            Log::Error(error);
            return 2;
        }
    }
    // Which copy of the game's files this run reads: the installed one, or a developer's tree.
    Log::Info("Assets: " + AssetFolder::Path().string());
    Random::Global().Seed(options->seed ? *options->seed : std::random_device{}());
    LaunchOptions::Current() = options->launch;
    // A picture that cannot be played stops the run before the window opens, as every option that
    // cannot be carried out does.
    if (!LoadCommandLinePicture(&error)) {
        Log::Error(error);
        return 2;
    }

    // The app outlives the world, so the world's textures are freed while their renderer lives.
    App app(*options);
    MainMenu::quitApplication = [] { App::RequestQuit(); };
    // Closed in the middle of a game, the game saves the puzzle first.
    App::readyToClose = [] { return ReadyToClose(); };
    InfoPanel::dynamicKey = [](ui::Text& text, const std::string& key) {
        Localization::DynamicKey(text, key);
    };
    // A dropped picture and --import take the same road: the menu opens them as it runs.
    App::fileDropped = [](const std::string& path) { ImportInbox::Post(path); };
    for (const std::filesystem::path& picture : options->importPictures) {
        ImportInbox::Post(picture);
    }
    World world;
    if (!app.Open(world, &error)) {
        Log::Error(error);
        return 1;
    }
    Preferences::Instance().Load();
    SoundToggle::StartSoundEffects();
    RegisterScenes(world);
    SingletonExecutionManager::Install(world);
    AddGameDumpSections();
    AddImportDumpSection();
    world.LoadSceneNow("Splash");
    const int code = app.Run(world, script ? &*script : nullptr);
    // The world waits for its routines' work before it goes: a transfer in flight (a content
    // service that trickles or stays silent) must not hold the exit.
    net::AbortAllTransfers();
    // Like settings on a phone, preferences set during play are kept when the game closes. Every
    // way the game ends comes here (the menu's exit, the window, a signal, the end of a script),
    // so a store that could not write during play (a full disk) has its last try too.
    Preferences::Instance().Save();
    return code;
}
