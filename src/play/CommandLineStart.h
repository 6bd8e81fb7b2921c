// Starting a game straight from the command line (--picture FILE --across N [--shape K]
// [--rotate]): the picture is decoded and the choices go into the shared game state, as the
// menu would put them.
#pragma once

#include <string>

namespace pm {

// The scene to open after the splash: "GameScene" when the start-up options name a picture
// that decodes and fits the cut, else "MainMenu" (with an error line saying why).
std::string PrepareCommandLineGame();

}  // namespace pm
