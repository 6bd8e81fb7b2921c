// Scripted runs (--script FILE): one action a line, fed through the same input layer as real
// events, with frames run in between so that every press, move and release is seen in a frame
// of its own.
//
//   wait SECONDS        run frames until that much game time has passed
//   frames N            run N frames
//   press X Y           the primary pointer (finger 0, the mouse) goes down, then one frame
//   move X Y            finger 0 moves (hovers when it is up), then one frame
//   release             finger 0 goes up, then one frame
//   press2 / move2 / release2   the same for a second finger (id 1), for pinches
//   tap OBJECT/PATH     press at the centre of the object's screen rectangle, a frame, release,
//                       a frame
//   key NAME            a key press (SDL key names: Escape, F11, Space, Return, A; an unknown name
//                       is a mistake in the script), then one frame; `key Ctrl+S` holds Ctrl
//   wheel [Ctrl] STEPS  the mouse wheel turns STEPS (up is positive) at the pointer, then a frame
//   focus off|on        the window loses or regains the focus, then one frame
//   minimise / restore  the window is minimised or restored, then one frame
//   resize W H          the window is resized to W x H pixels (as a drag of its border or full
//                       screen does), then one frame
//   close               the window's close button (a window-close event), then frames until the
//                       app has closed (the game may save first), for at most 2 × kWaitForSec of
//                       real time; the actions after it do not run
//   screenshot FILE     the screen as PNG
//   dump FILE           the state as JSON (StateDump)
//   NAME [ARGS]         an action the game added (AddScriptAction), e.g. the board's `solve`
//
// Positions are window pixels from the top-left corner, as in a screenshot. Blank lines and
// lines starting with '#' are skipped. Files are relative to the current folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace pm {

class InputTranslator;
class World;

// The longest a `waitfor` runs frames for, in real seconds.
inline constexpr double kWaitForSec = 20.0;

struct ScriptAction {
    enum class Kind {
        Wait,
        Frames,
        Press,
        Move,
        Release,
        Press2,
        Move2,
        Release2,
        Tap,
        WaitFor,  // frames until an object is active, at most kWaitForSec of real time
        Key,
        Wheel,
        Focus,
        Minimise,
        Restore,
        Resize,  // the window to `point` (whole pixels)
        Close,
        Screenshot,
        Dump,
        Game  // an action the game added: `name` with its words in `text`
    };

    Kind kind = Kind::Frames;
    int line = 0;             // 1-based, for messages
    double seconds = 0.0;     // Wait
    std::uint64_t count = 0;  // Frames
    glm::vec2 point{0.0f};    // Press, Move, Press2, Move2: top-left window pixels
    std::string text;         // Tap: object path; Key: key name; Screenshot, Dump: file; Game: its words
    std::string name;         // Game: the action's name
    bool ctrl = false;        // Key, Wheel: with Ctrl held
    bool shift = false;       // Key: with Shift held
    bool on = false;          // Focus: gained (true) or lost
    float steps = 0.0f;       // Wheel
};

// Actions game code adds to scripts, for what the input layer cannot say in a few lines (the
// board's `solve`: every piece dropped at its place). `start` gets the words after the name and
// returns the step, or empty with the reason in `error`. The runner then calls the step once a
// frame until it returns true (done); a step that sets `error` stops the script with it. Added
// before the script is read (names are checked when it is), replaced by a second add; a built-in
// name is refused.
struct GameScriptAction {
    using Step = std::function<bool(std::string* error)>;
    std::string usage;  // "solve [DROPS_PER_FRAME]"
    std::function<Step(std::string_view words, std::string* error)> start;
};
[[nodiscard]] bool AddScriptAction(const std::string& name, GameScriptAction action);
void RemoveScriptAction(const std::string& name);
// Every action a script may hold, as --help shows it ("tap OBJECT/PATH"): the built-in ones, then
// the game's added so far.
std::vector<std::string> ScriptActionUsages();

struct Script {
    std::string fileName;  // as given, for messages
    std::vector<ScriptAction> actions;
};

// Reads every line before anything runs, so a mistake late in a script costs no run. The error
// names the file and line: "menu.script:7: unknown action jump".
[[nodiscard]] std::optional<Script> ParseScript(std::string_view text, const std::string& fileName,
                                                std::string* error);
[[nodiscard]] std::optional<Script> LoadScript(const std::filesystem::path& path, std::string* error);

// What the runner needs from the app.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // One whole frame: events, input, updates, drawing, end of frame. False when the app is
    // closing (the window was closed, --frames was reached); the script then stops.
    virtual bool RunFrame() = 0;
    virtual bool Screenshot(const std::filesystem::path& path, std::string* error) = 0;
    // Delivers a close of the window, as its close button does. False (with the reason) when the
    // host has no window to close.
    virtual bool CloseWindow(std::string* error) {
        if (error) {
            *error = "there is no window to close";
        }
        return false;
    }
    // Resizes the window as the window system would; the new size reaches the game with the
    // window's next events. False (with the reason) when the host has no window.
    virtual bool ResizeWindow(int /*width*/, int /*height*/, std::string* error) {
        if (error) {
            *error = "there is no window to resize";
        }
        return false;
    }
};

class ScriptRunner {
public:
    struct Result {
        bool ok = true;
        bool stoppedEarly = false;  // the app closed before the last action
        std::string message;        // "file:line: reason" when !ok
    };

    ScriptRunner(const Script& script, World& world, InputTranslator& input, ScriptHost& host)
        : script_(script), world_(world), input_(input), host_(host) {}

    Result Run();

private:
    // Empty when the action was carried out, else the reason.
    std::string Do(const ScriptAction& action);
    std::string CheckInWindow(glm::vec2 point) const;
    bool Frames(std::uint64_t n);

    const Script& script_;
    World& world_;
    InputTranslator& input_;
    ScriptHost& host_;
    bool closing_ = false;
    bool finger0Down_ = false;
    bool finger1Down_ = false;
    glm::vec2 lastPoint_{0.0f};  // where finger 0 was last put, for its release
};

}  // namespace pm
