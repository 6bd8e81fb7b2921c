// A game asked for on the command line (--picture FILE --across N --shape K --rotate, or
// --continue RECORD): the game scene can start with it straight away instead of the menu.
#pragma once

#include <filesystem>
#include <optional>

namespace pm {

struct LaunchOptions {
    static constexpr int kMinAcross = 4;  // the piece counts across the game offers
    static constexpr int kMaxAcross = 14;
    static constexpr int kShapeCount = 4;  // shape variants, chosen by index 0..3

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
