// Lets an animation switch its own object off: a clip's event calls AnimatorEvent_Deactivate
// (clip.Event(t, [&events] { events.AnimatorEvent_Deactivate(); })).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace pm {

class AnimatorEvents : public Component {
public:
    void AnimatorEvent_Deactivate() { gameObject().SetActive(false); }
};

}  // namespace pm
