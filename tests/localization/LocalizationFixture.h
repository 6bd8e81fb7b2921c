// A world with its own asset folder (holding the test's localization table) and data folder,
// driven at a fixed 60 frames per second, with the lookup state of a fresh run.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/SingletonExecutionManager.h"
#include "localization/Localization.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"

namespace pm {

// Two languages that differ: "sr" lacks "Only English", and no language has "Missing".
inline constexpr const char* kTestTable = R"({
  "TextDictionary": {
    "en": { "Leave": "Leave", "Only English": "Only English", "How to play": "How to play" },
    "sr": { "Leave": "Izađi", "How to play": "Kako se igra" }
  }
})";

struct LocalizationFixture : ::testing::Test {
    static constexpr float kDt = 1.0f / 60.0f;

    std::filesystem::path dir;
    std::unique_ptr<World> world;
    std::vector<std::string> logLines;
    int logToken = 0;

    // Preferences, the loaded table, the folder overrides and the relayout host all belong to the
    // process, not to this object, so each test has to reset what an earlier one may have left.
    void SetUp() override {
        Log::SetEcho(false);
        // The listener captures this and must be removed by its token before the fixture is
        // destroyed.
        logToken = Log::AddListener([this](LogLevel, const std::string& line) { logLines.push_back(line); });
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps parallel runs apart, and the suite and test names keep tests of one
        // run apart.
        dir = std::filesystem::temp_directory_path() /
              ("pm-loc-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        // Clears what an interrupted run with the same process id may have left behind.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "assets");
        std::filesystem::create_directories(dir / "data");
        AssetFolder::SetOverride(dir / "assets");
        DataFolder::SetOverride(dir / "data");
        Preferences::Instance().DeleteAll();
        Localization::Unload();
        Localization::SetRelayoutHost(nullptr);
        WriteTable(kTestTable);
        world = std::make_unique<World>();
        world->SetScreenSize(540, 960);
        SingletonExecutionManager::Install(*world);
    }
    void TearDown() override {
        // The world goes first, while the folders, the table and the log listener are still in
        // place, so the destroy steps of its components still meet the state of this test.
        world.reset();
        Localization::Unload();
        Localization::SetRelayoutHost(nullptr);
        Preferences::Instance().DeleteAll();
        AssetFolder::ClearOverride();
        DataFolder::ClearOverride();
        std::filesystem::remove_all(dir);
        Log::RemoveListener(logToken);
        Log::SetEcho(true);
    }

    // The temporary stream is closed at the end of the statement, so the file is complete when
    // this returns. A table that is already loaded does not change; call Localization::Unload to
    // have it read again.
    void WriteTable(const std::string& json) { std::ofstream(dir / "assets" / "localization.json") << json; }

    // Builds `builder` as the first scene: creation steps, then the registration step.
    void Start(std::function<void()> builder) {
        // The scene name is fixed, so call this once for each world.
        world->RegisterScene("First", std::move(builder));
        world->LoadSceneNow("First");
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world->Frame(kDt);
        }
    }
    // Matches a whole line; LoggedContaining below accepts a part of one.
    bool Logged(const std::string& line) const {
        for (const std::string& l : logLines) {
            if (l == line) {
                return true;
            }
        }
        return false;
    }
    bool LoggedContaining(const std::string& part) const {
        for (const std::string& l : logLines) {
            if (l.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace pm
