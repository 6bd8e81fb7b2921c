// The back key (Escape) closes the card on top first. A card carries CloseOnBack with what
// closing it means (its own close or cancel control); while any such card is open the back key
// closes the one drawn on top, and only with none open does the scene's own back action run.
#pragma once

#include <functional>

#include "platform/core/Component.h"

namespace pm {

class CloseOnBack : public Component {
public:
    std::function<void()> close;

    // Closes the open card drawn on top (the highest canvas, then the last in hierarchy order);
    // false when no card is open.
    static bool CloseTopmost();
};

}  // namespace pm
