// Pointer events for the UI: the event system raycasts the canvases at the primary pointer every
// frame and calls handler interfaces on the widget hit, or on its nearest ancestor that has one.
//
// Scene builders create the EventSystem's object FIRST: updates run in creation order, so the
// widgets' callbacks (a button's onClick, a slider's onValueChanged) then run at the start of the
// frame, and later updates see IsPointerOverUIObject() agree with what the UI did.
//
// The sequence for one press:
//   PointerDown      on the nearest handler of the widget under the pointer
//   InitializePotentialDrag, then BeginDrag once the pointer moved the drag threshold, Drag
//                    while it moves, EndDrag at the release — on the nearest drag handler
//   PointerUp        on the object that took PointerDown
//   PointerClick     when the release is over the same object's click handler and no drag
//                    took the press over
// A drag that begins on a button inside a scroll view goes to the scroll view and cancels the
// button's press (it gets PointerUp, never a click). Hover sends PointerEnter/PointerExit to the
// objects under the pointer and their ancestors as the topmost hit changes.
//
// Positions in PointerEventData are window pixels counted from the top-left corner (Input's
// touches count from the bottom-left; the event system converts).
#pragma once

#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"

namespace pm {
class Input;
}

namespace pm::ui {

class Graphic;

struct PointerEventData {
    glm::vec2 position{0.0f};       // window pixels, top-left origin
    glm::vec2 delta{0.0f};          // movement since the last frame, same axes (y grows downwards)
    glm::vec2 pressPosition{0.0f};  // where the press began
    float scrollDelta = 0.0f;       // mouse-wheel notches, positive away from the user
    bool dragging = false;
    // A drag handler can start dragging at once instead of after the threshold (sliders do).
    bool useDragThreshold = true;
    Ref<GameObject> pointerPress;  // the object that took PointerDown
    Ref<GameObject> pointerDrag;   // the object that takes the drag events
    Ref<GameObject> pointerEnter;  // the topmost object under the pointer
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& e) = 0;
};

struct RaycastHit {
    Graphic* graphic = nullptr;
    GameObject* object = nullptr;
    int canvasSortingOrder = 0;
};

class EventSystem : public Component {
public:
    // How far (window pixels) a press must move before it becomes a drag.
    float dragThresholdPx = 10.0f;

    // The enabled event system that processes input (the first one enabled).
    static EventSystem* current();

    // Every raycast target under a window point, topmost first: higher canvases first, then
    // later-drawn widgets. Hidden subtrees, graphics with raycastTarget off, subtrees of a
    // CanvasGroup that does not block raycasts and points outside a mask are skipped.
    static std::vector<RaycastHit> RaycastAll(glm::vec2 windowPx);
    // Whether the primary pointer is over a widget right now.
    static bool IsPointerOverUIObject();
    // The same for a position from Input (bottom-left origin), e.g. a touch.
    static bool IsPointerOverUIObject(glm::vec2 inputPosition);

    // The object the pointer is over, as of this frame's update (null over nothing).
    GameObject* hoveredObject() const { return data_.pointerEnter.get(); }
    bool isDragging() const { return data_.dragging; }

    // Keyboard focus (UiFocus.h). Whether the arrows move the focus while no card is open: off
    // where they already do something else (the game scene pans its board with them).
    bool arrowsMoveFocus = true;
    GameObject* focusedObject() const { return focused_.get(); }
    // Whether the ring shows (a key moved or used the focus since the last pointer press).
    bool focusVisible() const { return focusVisible_ && focused_; }
    // Focuses `object` (null clears), scrolling it into view in the scroll views it lies in.
    void SetFocus(GameObject* object, bool visible);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void ProcessHover(GameObject* over);
    void ProcessPress(GameObject* over);
    void ProcessMove();
    void ProcessRelease(GameObject* over, bool canceled);
    void ProcessScroll(GameObject* over, float amount);
    void ProcessKeys(const Input& input);
    // Presses the focused control as a click on it would.
    void Submit(GameObject& object);

    PointerEventData data_;
    std::vector<Ref<GameObject>> hovered_;  // the hovered object and its ancestors, top down
    bool pressed_ = false;
    bool eligibleForClick_ = false;
    glm::vec2 lastPosition_{0.0f};
    Ref<GameObject> focused_;
    bool focusVisible_ = false;
    // Controls focused before, latest last: where the focus returns when its control goes away
    // (a card closed over the control that opened it).
    std::vector<Ref<GameObject>> focusHistory_;
    // What the keys could reach last frame, under which trap: new controls of a page that
    // replaced the focused one's take the focus.
    std::vector<const GameObject*> lastCandidates_;
    Ref<GameObject> lastTrap_;
    // Frames left to wait for a page's controls to come (its panel slides or fades in).
    static constexpr int kPageFrames = 90;
    int pageFrames_ = 0;
};

// The active, enabled components of `object` implementing H, in component order.
template <class H>
std::vector<H*> HandlersOn(GameObject& object) {
    std::vector<H*> out;
    for (Component* c : object.GetComponents<Component>()) {
        if (auto* h = dynamic_cast<H*>(c); h && c->isActiveAndEnabled()) {
            out.push_back(h);
        }
    }
    return out;
}

// The nearest object at or above `start` with a handler of kind H.
template <class H>
GameObject* FindHandlerObject(GameObject* start) {
    for (Transform* t = start ? &start->transform() : nullptr; t; t = t->parent()) {
        if (!HandlersOn<H>(t->gameObject()).empty()) {
            return &t->gameObject();
        }
    }
    return nullptr;
}

}  // namespace pm::ui
