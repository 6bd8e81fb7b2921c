// Keyboard focus: the control the keys act on, the order Tab walks and the neighbour an arrow
// reaches. The event system owns the focused control and reads the keys (see EventSystem):
//   Tab / Shift+Tab   the next / previous control in reading order (rows from the top, each row
//                     from the left), wrapping around
//   arrows            the nearest control in that direction; on a focused slider the arrows along
//                     its track, and - / +, change its value instead
//   Return, Space     press the focused control as a click would (a toggle flips)
// While a card (a FocusTrap) is shown only its controls take focus; the one drawn on top wins.
// The focus ring is drawn around the focused control once a key has moved or used it, and hidden
// again by a pointer press, which focuses what it pressed so Tab carries on from there.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Component.h"
#include "platform/core/Inspectable.h"

namespace pm {
class GameObject;
class RenderDevice;
}  // namespace pm

namespace pm::ui {

// A card or popup: while it is shown, the keys move the focus only among its own controls.
class FocusTrap : public Component {
public:
    virtual bool traps() const { return enabled(); }
};

struct FocusCandidate {
    GameObject* object = nullptr;
    ScreenRect window;  // window pixels, top-left origin
};

// Whether the object takes focus: an interactable button, toggle or slider, or anything else a
// click acts on.
bool IsFocusable(GameObject& object);
// The open trap drawn on top (the highest canvas, then the last in drawing order), or null.
GameObject* TopmostFocusTrap();
// The controls the keys can reach now, in Tab order: inside the topmost trap when one is open,
// else on every canvas over the world. A control that lies over the middle of a control it is
// part of (a lock over a picture) stands for both.
std::vector<FocusCandidate> FocusCandidates();
// The same ordering for given rectangles: indices in reading order.
std::vector<int> ReadingOrder(const std::vector<ScreenRect>& rects);

// The index Tab reaches from `current` among `count` controls (-1: none focused yet).
int TabStep(int count, int current, bool backwards);
// The nearest control from `current` in `direction` (window axes, y down: {0, 1} is Down), or
// -1 when none lies that way.
int NearestInDirection(const std::vector<FocusCandidate>& candidates, int current, glm::vec2 direction);

// Draws the ring around the focused control, over every canvas (the UI render pass ends with it).
void DrawFocusRing(RenderDevice& device);

}  // namespace pm::ui
