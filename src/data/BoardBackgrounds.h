// The board backgrounds, drawn at start-up: soft vertical gradients with a faint pattern, one per
// tone. The settings screen shows them as its choices and the game scene lays the chosen one
// behind the board, each scene drawing its own copy.
#pragma once

#include <vector>

#include "menu/SettingsWidgets.h"

namespace pm {

std::vector<BackgroundDataClass> DrawnBackgrounds();

}  // namespace pm
