// An on-screen log for trying a testing build on a device: with `enableTesting` on, every
// message the app logs becomes a line (errors in red when `errorLog`, plain messages in white
// when `messageLog`; warnings never). F12 shows and hides it. It lives for the whole run.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "framework/SurvivingSingleton.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/render/Color.h"

namespace pm {

namespace ui {
class Text;
}

class DebugScreen : public SurvivingSingleton<DebugScreen> {
public:
    bool enableTesting = false;
    // One line per message; a child of `content` with a ui::Text on its object.
    ObjectTemplate lineTemplate;
    GameObject* content = nullptr;
    bool messageLog = true;
    bool errorLog = true;
    // What F12 shows and hides (the screen's panel; null: nothing to toggle).
    GameObject* panel = nullptr;

    // The log's notification. Any thread may log: the line is queued and made on the next frame.
    void OnLogMessage(const std::string& condition, const std::string& stackTrace, LogLevel type);
    // One line now: from the template, under `content`, laid out at once.
    void ShowMessage(const std::string& msg, Color color);
    // For the screen's clear control: every line goes.
    void ClearLog_Button();

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Pending {
        std::string text;
        Color color;
    };
    std::mutex pendingLock_;
    std::vector<Pending> pending_;
    int listener_ = -1;
};

// "enableTesting" of the "debug" object in settings.json (the game's files, then the data
// folder's, which wins); false when neither says so or a file is damaged.
[[nodiscard]] bool DebugTestingEnabled(const std::filesystem::path& shipped,
                                       const std::filesystem::path& player);

// The screen in the current scene: a canvas above everything, hidden until F12, with a clear
// control whose label `localize` ties to the language table; `enableTesting` as given.
DebugScreen& BuildDebugScreen(bool enableTesting, const std::function<void(ui::Text&)>& localize = {});

}  // namespace pm
