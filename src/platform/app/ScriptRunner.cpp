/*
 * Turns the text of a script into a checked list of actions and then plays them against the
 * running app. Parsing goes line by line through one table of built-in actions and one of actions
 * added by game code, and the first bad line discards the whole script. Playing feeds each action
 * to the input layer, the host or the world and runs frames in between. Failures travel as
 * strings: an empty one means success, and the caller puts the file and line in front. Game
 * actions must be added before parsing and still be there when their line is played.
 */
#include "platform/app/ScriptRunner.h"

#include <SDL_keyboard.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

#include "platform/app/StateDump.h"
#include "platform/core/GameObject.h"
#include "platform/core/Inspectable.h"
#include "platform/core/NumberParse.h"
#include "platform/core/World.h"
#include "platform/input/InputTranslator.h"
#include "platform/io/FileUtil.h"

namespace pm {

namespace {

// Larger script files are refused: a script is a few hundred lines; anything bigger is the
// wrong file.
constexpr std::size_t kMaxScriptBytes = 4u << 20;
// Limits that catch a typo (an extra digit) before it runs for hours.
constexpr double kMaxWaitSec = 24.0 * 60.0 * 60.0;
constexpr std::uint64_t kMaxFrames = 10'000'000;
// The sides `resize` takes: those of --window.
constexpr int kMinScriptWindowSide = 64;
constexpr int kMaxScriptWindowSide = 8192;

// Narrows the view without copying, so the result points into the caller's text and lives only as
// long as that does. Text made only of white space comes back empty. Stripping '\r' here lets
// files with Windows line ends parse, since lines are split at '\n' alone.
std::string_view Trim(std::string_view s) {
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!s.empty() && space(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && space(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Splits at runs of spaces and tabs, so "Ctrl   -3" gives "Ctrl" and "-3". The words are views
// into `s`, not copies.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') {
            ++i;
        }
        // Trailing blanks leave start equal to i, and without this test they would add an empty
        // word and upset the word counts that ParseLine checks.
        if (i > start) {
            words.push_back(s.substr(start, i - start));
        }
    }
    return words;
}

// The shape of what follows an action's name, which picks the check in ParseLine. Rest keeps the
// text whole instead of in words, so an object path or file name may contain spaces.
enum class Args { None, Point, Seconds, Count, Rest };

// One row of the built-in table: what to store in the action, how to check its arguments, and the
// usage text that both --help and the error messages show.
struct ActionSpec {
    ScriptAction::Kind kind;
    Args args;
    const char* usage;
};

// In the order --help lists them.
const std::vector<std::pair<std::string_view, ActionSpec>>& OrderedSpecs() {
    using K = ScriptAction::Kind;
    // A new built-in action needs a row here, a Kind, and a case in ScriptRunner::Do; ParseLine
    // needs a change only when the Args shapes do not check enough, as for wheel, focus, key and
    // resize.
    static const std::vector<std::pair<std::string_view, ActionSpec>> specs = {
        {"wait", {K::Wait, Args::Seconds, "wait SECONDS"}},
        {"frames", {K::Frames, Args::Count, "frames N"}},
        {"press", {K::Press, Args::Point, "press X Y"}},
        {"move", {K::Move, Args::Point, "move X Y"}},
        {"release", {K::Release, Args::None, "release"}},
        {"press2", {K::Press2, Args::Point, "press2 X Y"}},
        {"move2", {K::Move2, Args::Point, "move2 X Y"}},
        {"release2", {K::Release2, Args::None, "release2"}},
        {"tap", {K::Tap, Args::Rest, "tap OBJECT/PATH"}},
        {"waitfor", {K::WaitFor, Args::Rest, "waitfor OBJECT/PATH"}},
        {"key", {K::Key, Args::Rest, "key NAME, key Ctrl+NAME or key Shift+NAME"}},
        {"wheel", {K::Wheel, Args::Rest, "wheel [Ctrl] STEPS"}},
        {"focus", {K::Focus, Args::Rest, "focus off|on"}},
        {"minimise", {K::Minimise, Args::None, "minimise"}},
        {"restore", {K::Restore, Args::None, "restore"}},
        {"resize", {K::Resize, Args::Point, "resize WIDTH HEIGHT"}},
        {"close", {K::Close, Args::None, "close"}},
        {"screenshot", {K::Screenshot, Args::Rest, "screenshot FILE.png"}},
        {"dump", {K::Dump, Args::Rest, "dump FILE.json"}},
    };
    return specs;
}

// The same rows indexed by name for lookup. The keys are views of string literals, so they stay
// valid for the whole run.
const std::map<std::string_view, ActionSpec>& Specs() {
    static const std::map<std::string_view, ActionSpec> specs(OrderedSpecs().begin(), OrderedSpecs().end());
    return specs;
}

// Built on first use, so game code can add actions at any point of start-up, whatever the order of
// initialisation. The transparent std::less<> lets ParseLine look a name up by string_view without
// building a string.
std::map<std::string, GameScriptAction, std::less<>>& GameActions() {
    static std::map<std::string, GameScriptAction, std::less<>> actions;
    return actions;
}

// Empty when `line` parsed into `action`, else the reason.
std::string ParseLine(std::string_view line, ScriptAction& action) {
    // With no blank in the line, `end` is npos: the name is then the whole line and `rest` stays
    // empty. The caller has trimmed the line and skipped empty ones, so the name has at least one
    // character.
    const std::size_t end = line.find_first_of(" \t");
    const std::string_view name = line.substr(0, end);
    const std::string_view rest = end == std::string_view::npos ? std::string_view{} : Trim(line.substr(end));
    const auto it = Specs().find(name);
    if (it == Specs().end()) {
        // Reached only for names that are not built in. The words after the name are stored
        // unchecked, because only the action's own `start` knows what they mean; a mistake in them
        // therefore shows when the action is played, not when the script is read.
        if (GameActions().find(name) != GameActions().end()) {
            action.kind = ScriptAction::Kind::Game;
            action.name = std::string(name);
            action.text = std::string(rest);
            return {};
        }
        return "unknown action " + std::string(name);
    }
    const ActionSpec& spec = it->second;
    action.kind = spec.kind;
    const std::string usage = std::string("usage: ") + spec.usage;
    const std::vector<std::string_view> words = Words(rest);
    switch (spec.args) {
        case Args::None:
            if (!words.empty()) {
                return std::string(name) + " takes nothing after it (" + usage + ")";
            }
            break;
        case Args::Point: {
            // The count is tested before either word is touched, so "press 10" and "press 1 2 3"
            // both end in the same message instead of an index past the end.
            const auto x = words.size() == 2 ? ParseFiniteDouble(words[0]) : std::nullopt;
            const auto y = words.size() == 2 ? ParseFiniteDouble(words[1]) : std::nullopt;
            if (!x || !y) {
                return std::string(name) + " wants two numbers, X and Y (" + usage + ")";
            }
            action.point = {static_cast<float>(*x), static_cast<float>(*y)};
            // Both ends of the range are allowed: 64 and 8192 pass, 540.5 fails because floor
            // gives 540. Whole numbers this small are exact in a float, so Do can cast the point
            // back to int without losing a pixel.
            if (spec.kind == ScriptAction::Kind::Resize &&
                (*x != std::floor(*x) || *y != std::floor(*y) || *x < kMinScriptWindowSide ||
                 *y < kMinScriptWindowSide || *x > kMaxScriptWindowSide || *y > kMaxScriptWindowSide)) {
                return "resize wants whole pixels, each " + std::to_string(kMinScriptWindowSide) + " to " +
                       std::to_string(kMaxScriptWindowSide) + " (" + usage + ")";
            }
            break;
        }
        case Args::Seconds: {
            const auto s = words.size() == 1 ? ParseFiniteDouble(words[0]) : std::nullopt;
            if (!s || *s < 0.0 || *s > kMaxWaitSec) {
                return "wait wants seconds from 0 to " + std::to_string(static_cast<int>(kMaxWaitSec)) +
                       " (" + usage + ")";
            }
            action.seconds = *s;
            break;
        }
        case Args::Count: {
            const auto n = words.size() == 1 ? ParseUint64(words[0]) : std::nullopt;
            if (!n || *n > kMaxFrames) {
                return "frames wants a whole number from 0 to " + std::to_string(kMaxFrames) + " (" + usage +
                       ")";
            }
            action.count = *n;
            break;
        }
        case Args::Rest:
            if (rest.empty()) {
                return std::string(name) + " is missing its argument (" + usage + ")";
            }
            action.text = std::string(rest);
            if (spec.kind == ScriptAction::Kind::Wheel) {
                // "wheel Ctrl 3" has two words and the number is the last; "wheel 3" has one. For
                // "wheel 3 4" ctrl stays false, so one word is expected, two are found, and the
                // line is refused. `rest` is not empty here, so words.back() has something to
                // return.
                action.ctrl = words.size() == 2 && words[0] == "Ctrl";
                const auto steps =
                    words.size() == (action.ctrl ? 2u : 1u) ? ParseFiniteDouble(words.back()) : std::nullopt;
                if (!steps || *steps == 0.0 || std::abs(*steps) > 100.0) {
                    return "wheel wants a number of steps from -100 to 100, not 0 (" + usage + ")";
                }
                action.steps = static_cast<float>(*steps);
                break;
            }
            if (spec.kind == ScriptAction::Kind::Focus) {
                if (action.text != "on" && action.text != "off") {
                    return "focus wants on or off (" + usage + ")";
                }
                action.on = action.text == "on";
                break;
            }
            if (spec.kind == ScriptAction::Kind::Key) {
                constexpr std::string_view kCtrl = "Ctrl+";
                constexpr std::string_view kShift = "Shift+";
                // Repeats until a pass strips nothing, so the modifiers may come in either order.
                // "Shift+Ctrl+S" loses Shift+ in the first pass and Ctrl+ in the second, and the
                // third ends the loop with "S".
                for (bool more = true; more;) {
                    more = false;
                    // The size must exceed the prefix, so a bare "Ctrl+" is not cut down to an
                    // empty name; it goes to the key lookup as written.
                    if (action.text.size() > kCtrl.size() && action.text.starts_with(kCtrl)) {
                        action.ctrl = more = true;
                        action.text.erase(0, kCtrl.size());
                    }
                    if (action.text.size() > kShift.size() && action.text.starts_with(kShift)) {
                        action.shift = more = true;
                        action.text.erase(0, kShift.size());
                    }
                }
                // Checked here, so a misspelt key stops the run before it starts instead of
                // pressing nothing. Stored the way the window's key events name it ("escape"
                // becomes "Escape"), which is what game code compares with.
                const SDL_Keycode key = SDL_GetKeyFromName(action.text.c_str());
                if (key == SDLK_UNKNOWN) {
                    return "unknown key " + action.text +
                           " (key names as the window system gives them: Escape, F11, "
                           "Space, Return, Left, A)";
                }
                // SDL owns the returned text and may reuse it on a later call, so it is copied
                // into the action at once.
                action.text = SDL_GetKeyName(key);
            }
            break;
    }
    return {};
}

}  // namespace

// Built-in actions come in table order, the game's in order of name. A game action without usage
// text is shown by its name alone.
std::vector<std::string> ScriptActionUsages() {
    std::vector<std::string> usages;
    for (const auto& [name, spec] : OrderedSpecs()) {
        usages.emplace_back(spec.usage);
    }
    for (const auto& [name, action] : GameActions()) {
        usages.push_back(action.usage.empty() ? name : action.usage);
    }
    return usages;
}

bool AddScriptAction(const std::string& name, GameScriptAction action) {
    // A built-in name is refused because ParseLine looks in the built-in table first and would not
    // reach the added action. An empty `start` is refused because Do calls it without testing it.
    if (name.empty() || Specs().count(name) != 0 || !action.start) {
        return false;
    }
    GameActions()[name] = std::move(action);
    return true;
}

void RemoveScriptAction(const std::string& name) {
    // Removing an unknown name does nothing. A script that was already read holds just the name,
    // so playing that line afterwards fails with a message.
    GameActions().erase(name);
}

// Stops at the first bad line and returns nothing of the lines before it. `error` may be null when
// the caller does not want the reason. Text without actions gives an empty script, which is not an
// error.
std::optional<Script> ParseScript(std::string_view text, const std::string& fileName, std::string* error) {
    Script script;
    script.fileName = fileName;
    int lineNumber = 0;
    std::size_t at = 0;
    // The bound is inclusive so that empty text and the piece after a final newline are still
    // visited, both as blank lines. After the last line `at` is set to size + 1, which ends the
    // loop.
    while (at <= text.size()) {
        const std::size_t newline = text.find('\n', at);
        const std::string_view raw =
            text.substr(at, newline == std::string_view::npos ? std::string_view::npos : newline - at);
        at = newline == std::string_view::npos ? text.size() + 1 : newline + 1;
        // Counted before blank lines and comments are skipped, so the number matches what an
        // editor shows.
        ++lineNumber;
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        ScriptAction action;
        action.line = lineNumber;
        if (const std::string problem = ParseLine(line, action); !problem.empty()) {
            if (error) {
                *error = fileName + ":" + std::to_string(lineNumber) + ": " + problem;
            }
            return std::nullopt;
        }
        script.actions.push_back(std::move(action));
    }
    return script;
}

std::optional<Script> LoadScript(const std::filesystem::path& path, std::string* error) {
    std::error_code ec;
    // The error_code form does not throw, and status follows links, so a link to a regular file is
    // accepted. The type is tested before `ec` in the message, because a missing file may set `ec`
    // as well and has a clearer text of its own.
    const std::filesystem::file_type type = std::filesystem::status(path, ec).type();
    if (type != std::filesystem::file_type::regular) {
        if (error) {
            *error = path.string() + (type == std::filesystem::file_type::not_found ? ": no such script file"
                                      : type == std::filesystem::file_type::directory
                                          ? ": a folder, not a script file"
                                      : ec ? ": " + ec.message()
                                           : ": not a regular file, so not a script file");
        }
        return std::nullopt;
    }
    const std::optional<std::string> text = ReadFileText(path, kMaxScriptBytes);
    if (!text) {
        if (error) {
            *error = path.string() + ": cannot read the script (unreadable, or larger than " +
                     std::to_string(kMaxScriptBytes >> 20) + " MiB)";
        }
        return std::nullopt;
    }
    // The path becomes the script's file name, so parse errors and run errors both start with it.
    return ParseScript(*text, path.string(), error);
}

// Plays the actions in order and stops at the first failure. The closing test comes before each
// action, so an app that closes during the last one counts as a complete run, while one that
// closes with actions left sets stoppedEarly and still leaves ok true.
ScriptRunner::Result ScriptRunner::Run() {
    Result result;
    for (const ScriptAction& action : script_.actions) {
        if (closing_) {
            result.stoppedEarly = true;
            break;
        }
        if (const std::string problem = Do(action); !problem.empty()) {
            result.ok = false;
            result.message = script_.fileName + ":" + std::to_string(action.line) + ": " + problem;
            return result;
        }
    }
    return result;
}

// The one place that runs frames and sets closing_, which is not cleared again: after the host
// reports closing, further calls run nothing. Most callers ignore the result, because Run looks at
// closing_ before the next action.
bool ScriptRunner::Frames(std::uint64_t n) {
    for (std::uint64_t i = 0; i < n && !closing_; ++i) {
        if (!host_.RunFrame()) {
            closing_ = true;
        }
    }
    return !closing_;
}

// The right and bottom edges are outside: in a window 540 wide, x may be 0 or 539.5 but not 540.
// The text is written to follow other words, as Tap uses it.
std::string ScriptRunner::CheckInWindow(glm::vec2 point) const {
    const int w = world_.screenWidth();
    const int h = world_.screenHeight();
    if (point.x >= 0.0f && point.y >= 0.0f && point.x < static_cast<float>(w) &&
        point.y < static_cast<float>(h)) {
        return {};
    }
    char text[128];
    std::snprintf(text, sizeof text, "(%g, %g) is outside the %dx%d window", static_cast<double>(point.x),
                  static_cast<double>(point.y), w, h);
    return text;
}

// Carries out one action. Input actions queue their event first and then run a frame, so that the
// game sees each event before the next one arrives. An app that closes during those frames is not
// a failure.
std::string ScriptRunner::Do(const ScriptAction& action) {
    using K = ScriptAction::Kind;
    Input& input = world_.input();
    switch (action.kind) {
        case K::Wait: {
            // A little slack, so that 60 frames of 0.0166667 s make one second and not 61.
            const double until = world_.time() + action.seconds - 1e-6;
            // The end time is fixed once, at the start. From time 2.0 with frames of 0.1 s, `wait
            // 0.5` runs five frames; `wait 0` runs none, as the time is already past the end.
            while (world_.time() < until && !closing_) {
                Frames(1);
            }
            return {};
        }
        case K::Frames:
            Frames(action.count);
            return {};
        case K::Game: {
            // Looked up again by name because the script keeps no pointer to the action, which may
            // have been replaced or removed since the script was read.
            const auto it = GameActions().find(action.name);
            if (it == GameActions().end()) {
                return "the action " + action.name + " is no longer there";
            }
            std::string why;
            // The step is held here by value, so it stays usable even if the table entry is
            // replaced or removed while it runs.
            GameScriptAction::Step step = it->second.start(action.text, &why);
            if (!step) {
                return action.name + ": " + (why.empty() ? "cannot start" : why) +
                       " (usage: " + it->second.usage + ")";
            }
            while (!closing_) {
                // The step runs before the frame, so one that is done at once costs no frame. Its
                // error is tested before `done`: a step that returns true but gives a reason still
                // fails the script.
                const bool done = step(&why);
                if (!why.empty()) {
                    return action.name + ": " + why;
                }
                if (done) {
                    return {};
                }
                Frames(1);
            }
            return {};
        }
        case K::WaitFor: {
            // Work the game hands to worker threads (a save's file, a download) finishes in real
            // time, which a fixed frame time does not follow: frames run until the object shows,
            // for at most kWaitForSec of real time.
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::duration<double>(kWaitForSec);
            for (;;) {
                // Searched afresh each time, since a frame may create or destroy the object. The
                // search comes before the deadline test, so an object already there passes without
                // a frame and one that appears in the last frame still counts.
                const GameObject* object = world_.FindByPath(action.text);
                if ((object && object->activeInHierarchy()) || closing_) {
                    return {};  // a closing app ends the script early, as every action does
                }
                if (std::chrono::steady_clock::now() >= deadline) {
                    return action.text + " did not show within " +
                           std::to_string(static_cast<int>(kWaitForSec)) + " s";
                }
                Frames(1);
            }
        }
        case K::Press:
        case K::Press2: {
            const bool primary = action.kind == K::Press;
            // The flags follow what the script has done with each finger, so a forgotten release
            // is reported here instead of sending a second press for the same finger.
            if (primary ? finger0Down_ : finger1Down_) {
                return std::string(primary ? "press" : "press2") + " while that finger is already down";
            }
            if (std::string outside = CheckInWindow(action.point); !outside.empty()) {
                return outside;
            }
            if (primary) {
                // Finger 0 goes in as the left mouse button, in top-left window pixels, through
                // the translator. The second finger goes straight to Input as pointer 1, so its
                // point has to be turned to a bottom-left origin here.
                input_.MouseButtonEvent(MouseButton::Left, true, action.point);
                finger0Down_ = true;
                lastPoint_ = action.point;
            } else {
                input.PointerDown(1, TopLeftToBottomLeft(action.point, input_.windowHeight()));
                finger1Down_ = true;
            }
            Frames(1);
            return {};
        }
        case K::Move:
        case K::Move2: {
            const bool primary = action.kind == K::Move;
            // Only the second finger must be down to move; finger 0 is the mouse, which can also
            // hover.
            if (!primary && !finger1Down_) {
                return "move2 without press2";
            }
            if (std::string outside = CheckInWindow(action.point); !outside.empty()) {
                return outside;
            }
            if (primary) {
                input_.MouseMotion(action.point);  // a drag while pressed, a hover otherwise
                // Kept up to date so that the release happens where the drag ended: press 10 10,
                // move 50 80, release lifts the button at (50, 80).
                lastPoint_ = action.point;
            } else {
                input.PointerMove(1, TopLeftToBottomLeft(action.point, input_.windowHeight()));
            }
            Frames(1);
            return {};
        }
        case K::Release:
            if (!finger0Down_) {
                return "release without press";
            }
            input_.MouseButtonEvent(MouseButton::Left, false, lastPoint_);
            finger0Down_ = false;
            Frames(1);
            return {};
        case K::Release2:
            if (!finger1Down_) {
                return "release2 without press2";
            }
            input.PointerUp(1);
            finger1Down_ = false;
            Frames(1);
            return {};
        case K::Tap: {
            GameObject* object = world_.FindByPath(action.text);
            if (!object) {
                return "no object at path " + action.text;
            }
            if (!object->activeInHierarchy()) {
                return action.text + " is not active";
            }
            std::optional<ScreenRect> rect;
            // The first component that gives a rectangle decides where the tap lands; those after
            // it are not asked.
            for (const auto& component : object->components()) {
                if (const auto* inspectable = dynamic_cast<const Inspectable*>(component.get())) {
                    rect = inspectable->screenRect();
                    if (rect) {
                        break;
                    }
                }
            }
            if (!rect) {
                return action.text + " has no screen rectangle";
            }
            // A tap presses and releases finger 0 itself, so it would end a drag that is still in
            // progress.
            if (finger0Down_) {
                return "tap while finger 0 is down";
            }
            // A rectangle at (100, 200) of size 80 x 40 is tapped at (140, 220). Only the centre
            // has to be inside the window, so an object partly off screen can still be tapped. The
            // point is worked out once, and the release uses it even if the object moves or goes
            // away in the frame between.
            const glm::vec2 centre{rect->x + rect->w * 0.5f, rect->y + rect->h * 0.5f};
            if (std::string outside = CheckInWindow(centre); !outside.empty()) {
                return "the centre of " + action.text + " " + outside;
            }
            input_.MouseButtonEvent(MouseButton::Left, true, centre);
            lastPoint_ = centre;
            Frames(1);
            input_.MouseButtonEvent(MouseButton::Left, false, centre);
            Frames(1);
            return {};
        }
        case K::Key:
            input_.Key(action.text, action.ctrl, action.shift);
            Frames(1);
            return {};
        case K::Wheel:
            input_.MouseWheel(action.steps, action.ctrl);
            Frames(1);
            return {};
        case K::Focus:
            if (action.on) {
                input_.FocusGained();
            } else {
                input_.FocusLost();  // cancels every touch: the fingers are up afterwards
                // Without clearing both flags the next press would be refused as already down. A
                // release that follows the lost focus is reported as having no press.
                finger0Down_ = false;
                finger1Down_ = false;
            }
            Frames(1);
            return {};
        case K::Minimise:
        case K::Restore:
            input_.Minimised(action.kind == K::Minimise);
            Frames(1);
            return {};
        case K::Resize: {
            std::string why;
            // The casts lose nothing, because ParseLine let through whole numbers only.
            if (!host_.ResizeWindow(static_cast<int>(action.point.x), static_cast<int>(action.point.y),
                                    &why)) {
                return "cannot resize the window: " + why;
            }
            Frames(1);
            return {};
        }
        case K::Close: {
            std::string why;
            if (!host_.CloseWindow(&why)) {
                return "cannot close the window: " + why;
            }
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::duration<double>(2.0 * kWaitForSec);
            // Frames returns false once the app has closed, which is the success here. The
            // deadline is tested after a frame, so the app gets at least one in which to handle
            // the close. With kWaitForSec at 20 the limit is 40 s of real time.
            while (Frames(1)) {
                if (std::chrono::steady_clock::now() >= deadline) {
                    return "the app did not close within " +
                           std::to_string(static_cast<int>(2.0 * kWaitForSec)) + " s";
                }
            }
            return {};
        }
        // Runs no frame of its own, and neither does dump, so the two written one after the other
        // belong to the same moment of the game.
        case K::Screenshot: {
            std::string why;
            if (!host_.Screenshot(action.text, &why)) {
                return "cannot write screenshot " + action.text + (why.empty() ? "" : ": " + why);
            }
            return {};
        }
        case K::Dump: {
            std::string why;
            if (!StateDump::Write(world_, action.text, &why)) {
                return "cannot write dump " + action.text + (why.empty() ? "" : ": " + why);
            }
            return {};
        }
    }
    // Each case above returns, so this is reached only by a kind the switch does not list. There
    // is no default, which lets a compiler warn when a new Kind is left out.
    return "unhandled action";
}

}  // namespace pm
