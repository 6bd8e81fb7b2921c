// The back key (Escape) closes the card on top first. A card carries CloseOnBack with what
// closing it means (its own close or cancel control); while any such card is open the back key
// closes the one drawn on top, and only with none open does the scene's own back action run.
// An open card also keeps the keyboard focus among its own controls (ui::FocusTrap).
#pragma once

#include <functional>

#include "platform/ui/UiFocus.h"

namespace pm {

class CloseOnBack : public ui::FocusTrap {
public:
    std::function<void()> close;

    bool traps() const override { return enabled() && static_cast<bool>(close); }

    // Closes the open card drawn on top (the highest canvas, then the last in hierarchy order);
    // false when no card is open.
    static bool CloseTopmost();
};

}  // namespace pm
