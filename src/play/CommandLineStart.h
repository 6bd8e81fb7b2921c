// Starting a game straight from the command line (--picture FILE --across N [--shape K]
// [--rotate]): the picture is decoded and the choices go into the shared game state, as the
// menu would put them.
#pragma once

#include <string>

#include "platform/app/LaunchOptions.h"

namespace pm {

// Why the start-up options ask for a board the game does not offer (board/BoardChoices.h), in
// the command line's words ("--across wants a piece count from 4 to 14 (got 3)"), or empty.
[[nodiscard]] std::string LaunchChoiceProblem(const LaunchOptions& options);

// The scene to open after the splash: "GameScene" when the start-up options name a picture
// that decodes and fits the cut, else "MainMenu" (with an error line saying why).
std::string PrepareCommandLineGame();

}  // namespace pm
