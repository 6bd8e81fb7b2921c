/*
 * Turns the program's arguments into an AppOptions, or into one message saying what is wrong, and
 * builds the help text. Options with a value are looked up in a table of setters that check and
 * store it, while plain switches are handled in the loop. Parsing stops at the first error, and
 * rules between options are checked after the loop, so the order of the arguments does not matter
 * to them.
 */
#include "platform/app/CommandLine.h"

#include <functional>
#include <limits>
#include <map>

#include "platform/app/ScriptRunner.h"
#include "platform/core/NumberParse.h"

namespace pm {

namespace {

constexpr int kMinWindowSide = 64;
constexpr int kMaxWindowSide = 8192;
constexpr double kMaxFixedDtSec = 1.0;
constexpr int kMinInt = std::numeric_limits<int>::min();
constexpr int kMaxInt = std::numeric_limits<int>::max();

// "540x960" → (540, 960).
std::optional<std::pair<int, int>> ParseSize(std::string_view text) {
    // "540x960" splits at index 3 into "540" and "960". The limits are checked on the 64-bit
    // values, so the casts to int below cannot lose anything.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    const auto w = ParseInt64(text.substr(0, x));
    const auto h = ParseInt64(text.substr(x + 1));
    if (!w || !h || *w < kMinWindowSide || *h < kMinWindowSide || *w > kMaxWindowSide ||
        *h > kMaxWindowSide) {
        return std::nullopt;
    }
    return std::make_pair(static_cast<int>(*w), static_cast<int>(*h));
}

// Both ends of the range are allowed. The test comes before narrowing: 3000000000 fits 64 bits but
// is above kMaxInt, so it gives nullopt and does not wrap to a negative number.
std::optional<int> ParseIntIn(std::string_view text, int lo, int hi) {
    const auto v = ParseInt64(text);
    if (!v || *v < lo || *v > hi) {
        return std::nullopt;
    }
    return static_cast<int>(*v);
}

}  // namespace

std::optional<AppOptions> ParseCommandLine(const std::vector<std::string>& args, std::string* error) {
    AppOptions options;
    const auto fail = [&](std::string message) -> std::optional<AppOptions> {
        if (error) {
            *error = std::move(message);
        }
        return std::nullopt;
    };

    // Options with a value: each returns an empty string when the value is good, else what is wrong.
    using Setter = std::function<std::string(const std::string&)>;
    // The setters hold references to the local `options`, so the table must not outlive this call.
    // Each one stores only after its check has passed, and a repeated option overwrites the
    // earlier value, except --import, which appends.
    const std::map<std::string, Setter, std::less<>> valued = {
        {"--window",
         [&](const std::string& v) -> std::string {
             const auto size = ParseSize(v);
             if (!size) {
                 return "wants WIDTHxHEIGHT, each " + std::to_string(kMinWindowSide) + " to " +
                        std::to_string(kMaxWindowSide) + " pixels";
             }
             options.windowWidth = size->first;
             options.windowHeight = size->second;
             // Makes App::Open leave the remembered placement alone: it is neither loaded nor
             // saved in such a run.
             options.windowGiven = true;
             return {};
         }},
        {"--fixed-dt",
         [&](const std::string& v) -> std::string {
             const auto dt = ParseFiniteDouble(v);
             // The message spells the upper limit out as 1, so change it together with
             // kMaxFixedDtSec.
             if (!dt || *dt <= 0.0 || *dt > kMaxFixedDtSec) {
                 return "wants seconds per frame, above 0 and at most 1";
             }
             options.fixedDtSec = static_cast<float>(*dt);
             return {};
         }},
        {"--frames",
         [&](const std::string& v) -> std::string {
             const auto n = ParseUint64(v);
             // With 0 the loop would stop before its first frame.
             if (!n || *n == 0) {
                 return "wants a whole number of frames, at least 1";
             }
             options.frames = *n;
             return {};
         }},
        {"--seed",
         [&](const std::string& v) -> std::string {
             const auto n = ParseUint64(v);
             if (!n) {
                 return "wants a whole number from 0 to 18446744073709551615";
             }
             options.seed = *n;
             return {};
         }},
        {"--data-dir",
         [&](const std::string& v) -> std::string {
             if (v.empty()) {
                 return "wants a folder";
             }
             options.dataDir = v;
             return {};
         }},
        {"--script",
         [&](const std::string& v) -> std::string {
             if (v.empty()) {
                 return "wants a file";
             }
             options.script = v;
             return {};
         }},
        {"--picture",
         [&](const std::string& v) -> std::string {
             if (v.empty()) {
                 return "wants a picture file";
             }
             options.launch.picture = v;
             return {};
         }},
        {"--import",
         [&](const std::string& v) -> std::string {
             if (v.empty()) {
                 return "wants a picture file";
             }
             options.importPictures.emplace_back(v);
             return {};
         }},
        {"--continue",
         [&](const std::string& v) -> std::string {
             if (v.empty()) {
                 return "wants a saved puzzle's file";
             }
             options.launch.continueFile = v;
             return {};
         }},
        {"--across",
         [&](const std::string& v) -> std::string {
             const auto n = ParseIntIn(v, kMinInt, kMaxInt);  // the game checks the count
             if (!n) {
                 return "wants a whole number";
             }
             options.launch.across = *n;
             return {};
         }},
        {"--shape",
         [&](const std::string& v) -> std::string {
             const auto n = ParseIntIn(v, kMinInt, kMaxInt);  // the game checks the shape
             if (!n) {
                 return "wants a whole number";
             }
             options.launch.shape = *n;
             return {};
         }},
    };

    // Starts at index 0, so `args` must not contain the program's name; it would be refused as an
    // unexpected argument.
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Only the first equals sign splits, and only after a leading "--": "--picture=a=b.png"
        // gives the name "--picture" and the value "a=b.png".
        if (const std::size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name == "--version") {
            if (value) {
                return fail(name + " takes no value");
            }
            options.version = true;
            continue;
        }
        if (name == "--headless" || name == "--rotate") {
            if (value) {
                return fail(name + " takes no value");
            }
            (name == "--headless" ? options.headless : options.launch.rotate) = true;
            continue;
        }
        const auto it = valued.find(name);
        if (it == valued.end()) {
            return fail(name.rfind("-", 0) == 0 ? "unknown option " + name : "unexpected argument " + name);
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                return fail(name + " is missing its value");
            }
            // The next argument is taken whatever it looks like, which lets "--across -3" deliver
            // a negative number. Advancing i keeps it from being read as an option of its own.
            value = args[++i];
        }
        // The setter's text completes a sentence: --frames with 0 gives: --frames wants a whole
        // number of frames, at least 1 (got "0").
        if (const std::string problem = it->second(*value); !problem.empty()) {
            return fail(name + " " + problem + " (got \"" + *value + "\")");
        }
    }
    if ((options.launch.across || options.launch.shape || options.launch.rotate) && !options.launch.picture) {
        return fail("--across, --shape and --rotate need --picture");
    }
    // Together with the check above, this also keeps --across, --shape and --rotate from being
    // combined with --continue.
    if (options.launch.picture && options.launch.continueFile) {
        return fail("--continue brings its own picture: it does not go with --picture");
    }
    return options;
}

std::string UsageText(std::string_view programName) {
    std::string text = "usage: ";
    text += programName;
    // Written by hand, so an option added to the parser needs its line here too; the script
    // actions below come from the runner's table.
    text += R"( [options]

  --help               show this text
  --version            show the version
  --window WxH         window size in pixels (default: fitted to the screen at the first start,
                       then the size and place the window had when the game last closed;
                       540x960 under --headless)
  --headless           no window and no sound: dummy drivers and the software renderer
  --fixed-dt S         every frame lasts S seconds of game time, with no waiting between frames
  --frames N           stop after N frames
  --seed N             seed the random numbers
  --data-dir DIR       keep preferences and saved games in DIR
  --script FILE        run the actions in FILE, then quit (exit code 2 if one cannot be done)
  --picture FILE       start a game with this picture
  --across N           ... cut N pieces across
  --shape K            ... with piece shape K
  --rotate             ... with turned pieces
  --import FILE        open FILE in the menu as the player's own picture, as dropping it on the
                       window does (may repeat: the last one stays)
  --continue FILE      continue the saved puzzle in FILE (a record in SavedPictures or
                       ImportedPictures; its saves write over FILE)

Script actions, one a line (# starts a comment line); positions are window pixels from the
top-left corner:
)";
    // Every action the scripts take, from the runner's own table, a few to a line.
    std::string line = " ";
    for (const std::string& usage : ScriptActionUsages()) {
        // The 3 stands for the separator " | ". A line of 60 characters still takes a usage of 33
        // and ends at 96; one of 34 starts a new line. The size test keeps a usage that is too
        // long by itself from leaving an empty line before it.
        if (line.size() > 1 && line.size() + usage.size() + 3 > 96) {
            text += line + "\n";
            line = " ";
        }
        line += (line.size() > 1 ? " | " : " ") + usage;
    }
    // The loop writes a line out only when the next usage does not fit, so the last one is still
    // pending here.
    text += line + "\n";
    return text;
}

}  // namespace pm
