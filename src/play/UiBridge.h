// The few interface services the board's play code needs, kept behind free functions so the
// controller and camera read the same test.
#pragma once

#include <string>

namespace pm {

namespace ui {
class Text;
}

// True when the primary pointer is over a widget of the interface.
bool PointerOverWidget();

// Sets the text a widget shows (nothing when there is no widget).
void SetGameText(ui::Text* text, const std::string& value);

}  // namespace pm
