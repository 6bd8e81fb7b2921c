/*
 * Shows the app's log inside the game. Start registers a log listener when testing is on; the
 * listener filters messages by level and puts them in a queue guarded by a mutex. Update empties
 * that queue on the game's thread and turns each entry into a text object under the content.
 * BuildDebugScreen wires the canvas, panel, line template and clear button together, and
 * DebugTestingEnabled reads the switch from two settings files.
 */
#include "framework/DebugScreen.h"

#include <fstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/UiBuild.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"

namespace pm {
namespace {

constexpr Color kErrorRed{1.0f, 0.3f, 0.3f, 1.0f};

// The file's "debug"."enableTesting" into `value`; untouched when the file or the key is missing,
// or the file is damaged.
void ReadTesting(const std::filesystem::path& file, bool& value) {
    std::ifstream in(file);
    if (!in) {
        return;
    }
    // With exceptions turned off, a damaged file gives a discarded value instead of throwing.
    const nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        return;
    }
    const auto debug = root.find("debug");
    if (debug == root.end() || !debug->is_object()) {
        return;
    }
    const auto testing = debug->find("enableTesting");
    // A value of another type, such as the string "true", counts as missing and leaves the earlier
    // answer alone.
    if (testing != debug->end() && testing->is_boolean()) {
        value = testing->get<bool>();
    }
}

}  // namespace

void DebugScreen::Start() {
    // The listener id doubles as the registered flag: below zero means none, so a second
    // registration cannot happen.
    if (enableTesting && listener_ < 0) {
        listener_ = Log::AddListener([this](LogLevel level, const std::string& message) {
            OnLogMessage(message, std::string(), level);
        });
    }
}

void DebugScreen::OnDestroy() {
    // The listener holds a bare pointer to this component, so it must be removed before the
    // component goes.
    if (listener_ >= 0) {
        Log::RemoveListener(listener_);
        listener_ = -1;
    }
    SurvivingSingleton<DebugScreen>::OnDestroy();
}

void DebugScreen::OnLogMessage(const std::string& condition, const std::string& stackTrace, LogLevel type) {
    Color color = Color::white;
    switch (type) {
        case LogLevel::Error:
            if (!errorLog) {
                return;
            }
            color = kErrorRed;
            break;
        case LogLevel::Plain:
            if (!messageLog) {
                return;
            }
            break;
        case LogLevel::Warning:
            return;
    }
    // Widgets are made on the game's thread only; a worker's message waits for the next frame.
    const std::lock_guard<std::mutex> held(pendingLock_);
    pending_.push_back({condition + stackTrace, color});
}

void DebugScreen::Update() {
    std::vector<Pending> lines;
    {
        const std::lock_guard<std::mutex> held(pendingLock_);
        // Swapping keeps the lock short and releases it before widgets are made. The mutex is not
        // recursive, so a message logged on this thread while a line is being built would
        // otherwise block on it.
        lines.swap(pending_);
    }
    for (const Pending& line : lines) {
        ShowMessage(line.text, line.color);
    }
    if (panel != nullptr && World::Current().input().GetKeyDown("F12")) {
        panel->SetActive(!panel->activeSelf());
    }
}

void DebugScreen::ShowMessage(const std::string& msg, Color color) {
    // The queue has already been emptied by now, so a message that finds no content or template is
    // dropped, not kept for later.
    if (content == nullptr || !lineTemplate) {
        return;
    }
    GameObject& line = lineTemplate();
    line.transform().SetParent(&content->transform(), false);
    if (auto* text = line.GetComponent<ui::Text>()) {
        text->text = msg;
        text->color = color;
    }
    ui::Canvas::UpdateAllCanvases();
}

void DebugScreen::ClearLog_Button() {
    if (content == nullptr) {
        return;
    }
    // A copy of the list, so the loop does not depend on the transform's own list while its
    // objects are being destroyed.
    const std::vector<Transform*> lines = content->transform().children();
    for (Transform* line : lines) {
        World::Current().Destroy(line->gameObject());
    }
}

bool DebugTestingEnabled(const std::filesystem::path& shipped, const std::filesystem::path& player) {
    bool on = false;
    ReadTesting(shipped, on);
    // Read second so that it overrides: shipped true and player false gives false, while a player
    // file without the key leaves true.
    ReadTesting(player, on);
    return on;
}

DebugScreen& BuildDebugScreen(bool enableTesting, const std::function<void(ui::Text&)>& localize) {
    GameObject& canvasObject = ui::MakeCanvas("DebugScreen", 1000);
    auto& screen = canvasObject.AddComponent<DebugScreen>();
    // Start reads this flag to decide whether to listen, so it has to be set before that step
    // runs.
    screen.enableTesting = enableTesting;
    GameObject& panel =
        ui::MakeImage(canvasObject, "Panel", ui::Place::Fill(), nullptr, Color{0.0f, 0.0f, 0.0f, 0.8f})
            .gameObject();
    GameObject& content =
        ui::MakeRect(panel, "Content", ui::Place::Fill(20.0f, 140.0f, 20.0f, 20.0f)).gameObject();
    auto& layout = content.AddComponent<ui::VerticalLayoutGroup>();
    layout.childForceExpandHeight = false;
    layout.childControlHeight = false;
    screen.content = &content;
    screen.lineTemplate = []() -> GameObject& {
        GameObject& line = GameObject::Create("Line");
        ui::EnsureRect(line).sizeDelta = {1000.0f, 40.0f};
        auto& text = line.AddComponent<ui::Text>();
        text.fontSize = 28;
        text.alignment = ui::TextAnchor::MiddleLeft;
        text.raycastTarget = false;
        return line;
    };
    // The button sits below the screen's own object, so the captured reference lasts as long as
    // the button does.
    ui::Button& clear = ui::MakeButton(
        panel, "ClearLog_Button", "Clear", [&screen] { screen.ClearLog_Button(); },
        ui::Place::At({0.5f, 0.0f}, {0.0f, 70.0f}, {300.0f, 90.0f}));
    if (Transform* label = clear.transform().Find("Label"); label && localize) {
        if (auto* text = label->gameObject().GetComponent<ui::Text>()) {
            localize(*text);
        }
    }
    screen.panel = &panel;
    // Only the panel is hidden. The canvas object stays active so that Update keeps running,
    // draining the queue and watching for F12.
    panel.SetActive(false);
    return screen;
}

}  // namespace pm
