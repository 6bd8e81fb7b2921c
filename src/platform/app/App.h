// The desktop shell around a World: SDL start-up, the window and its renderer, the event pump
// that feeds Input, frame pacing and the loop. Game code never sees SDL; it sees the World.
//
// One frame of the loop: poll events → Input::BeginFrame → World::BeginFrame(dt) →
// World::Update → draw (WorldRenderer) → present → World::EndFrame.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/app/CommandLine.h"

namespace pm {

class World;
struct Script;

class App {
public:
    explicit App(AppOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Starts SDL, opens the window (hidden and drawn by the software renderer under --headless)
    // and gives `world` the screen size. False with the reason in `error` when SDL cannot start.
    [[nodiscard]] bool Open(World& world, std::string* error);

    // Runs frames until the window closes or --frames is reached; with a script, until its last
    // action. Returns the process exit code: 0, or 2 when a script action cannot be carried out
    // (the reason, naming the script's file and line, went to stderr).
    int Run(World& world, const Script* script = nullptr);

    // One frame of the loop. False once the app is closing.
    bool RunFrame(World& world);

    // Asks the running app to close after the current frame (the menu's exit confirmation), at
    // once. Safe to call from any code on the main thread.
    static void RequestQuit();
    // Asked frame by frame once the window was closed (its close button, Alt+F4, a logout) or the
    // process was told to end (SIGTERM, SIGINT, SIGHUP): true when the app may close now; false
    // runs another frame first (the game is saving). A second signal, or kCloseWaitSec of real
    // time, closes it whatever the answer. Unset: closes at once.
    static inline std::function<bool()> readyToClose;
    static constexpr double kCloseWaitSec = 20.0;
    // Receives the path of every file dropped on the window (set by the game; empty: ignored).
    static inline std::function<void(const std::string&)> fileDropped;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pm
