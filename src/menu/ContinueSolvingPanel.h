// A yes/no panel; each answer runs its action when one is set.
#pragma once

#include <functional>

#include "platform/core/Component.h"

namespace pm {

class ContinueSolvingPanel : public Component {
public:
    std::function<void()> onYesAction;
    std::function<void()> onNoAction;

    void Yes() {
        if (onYesAction) {
            onYesAction();
        }
    }
    void No() {
        if (onNoAction) {
            onNoAction();
        }
    }
};

}  // namespace pm
