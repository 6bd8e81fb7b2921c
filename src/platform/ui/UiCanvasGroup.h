// Components that act on a whole subtree of a canvas: a canvas group (alpha, input) and a
// rectangular mask (clipping).
#pragma once

#include "platform/core/Component.h"

namespace pm::ui {

// Multiplies the alpha of everything drawn at and below its object, and can take that subtree
// out of input: blocksRaycasts false lets hits pass through to what lies beneath, interactable
// false keeps the widgets visible but unresponsive.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    // Start afresh here instead of combining with the groups above.
    bool ignoreParentGroups = false;
};

// Clips the drawing of its object's descendants to its rectangle (the axis-aligned bounds when
// rotated), and hits outside it miss them. Scroll views put one on their viewport.
class RectMask : public Component {};

// False when an enabled CanvasGroup at or above `object` turns interaction off.
bool GroupsAllowInteraction(const GameObject& object);

}  // namespace pm::ui
