// The desktop program's command line: what it accepts, and the checks that turn a bad argument
// into a message instead of a surprise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/LaunchOptions.h"

namespace pm {

struct AppOptions {
    bool help = false;
    bool version = false;   // print the version and stop
    bool headless = false;  // dummy video and audio drivers, software renderer, no window shown
    int windowWidth = 540;  // window pixels; portrait like a phone
    int windowHeight = 960;
    // --window was given: its size wins over the one the last run kept (and this run keeps none).
    bool windowGiven = false;
    std::optional<float> fixedDtSec;      // every frame's dt, and no waiting between frames
    std::optional<std::uint64_t> frames;  // stop after this many frames
    std::optional<std::uint64_t> seed;    // for Random::Global()
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> script;
    // Handed to the menu in order, as files dropped on the window are (--import may repeat).
    std::vector<std::filesystem::path> importPictures;
    LaunchOptions launch;
};

// `args` without the program name. Options take their value as the next argument or after '='
// (--frames 10, --frames=10). nullopt, with the reason in `error`, on an unknown option, a
// missing or malformed value, or a value out of range.
[[nodiscard]] std::optional<AppOptions> ParseCommandLine(const std::vector<std::string>& args,
                                                         std::string* error);

std::string UsageText(std::string_view programName);

}  // namespace pm
