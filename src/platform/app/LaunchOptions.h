// A game asked for on the command line (--picture FILE --across N --shape K --rotate, or
// --continue RECORD): the game scene can start with it straight away instead of the menu. The
// command line only reads the numbers; which ones make a game is the game's rule
// (board/BoardChoices.h), checked there.
#pragma once

#include <filesystem>
#include <optional>

namespace pm {

struct LaunchOptions {
    std::optional<std::filesystem::path> picture;
    std::optional<int> across;  // pieces across (`devision`)
    std::optional<int> shape;   // index into the shape variant list (`puzzleType`)
    bool rotate = false;        // pieces start turned (`useRotation`)
    // A saved puzzle's record file to continue, as a tap on a saved list's item does.
    std::optional<std::filesystem::path> continueFile;

    bool requested() const { return picture.has_value() || continueFile.has_value(); }

    // The options of this run, filled by main() before the first scene loads.
    static LaunchOptions& Current() {
        static LaunchOptions current;
        return current;
    }
};

}  // namespace pm
