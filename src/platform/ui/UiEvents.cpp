/*
 * Turns the mouse state into handler calls on UI objects. Each Update of the current system lays
 * out the canvases, raycasts the pointer and passes the frontmost object through hover, press,
 * move, release and scroll, then handles keys. These steps share data_, which is also what the
 * handlers receive, along with pressed_, eligibleForClick_ and lastPosition_. Their order matters:
 * a press sets the targets that moves and the release use, and lastPosition_ is brought up to date
 * only after the moves.
 */
#include "platform/ui/UiEvents.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiFocus.h"
#include "platform/ui/UiGraphic.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTree.h"

namespace pm::ui {

namespace {

std::vector<EventSystem*>& EnabledSystems() {
    static std::vector<EventSystem*> systems;
    return systems;
}

// Calls every handler of type H on this one object, without looking at its parents. Null is
// accepted, so callers can pass a target that was never found or has gone.
template <class H, class F>
void Execute(GameObject* object, F&& call) {
    if (!object) {
        return;
    }
    for (H* h : HandlersOn<H>(*object)) {
        call(*h);
    }
}

// Returns the object that received the call, or null if there was none, so a press can remember
// its target.
template <class H, class F>
GameObject* ExecuteHierarchy(GameObject* start, F&& call) {
    GameObject* target = FindHandlerObject<H>(start);
    Execute<H>(target, call);
    return target;
}

// Input counts y from the bottom and the window from the top: y 100 on a 1920 pixel screen becomes
// 1820.
glm::vec2 InputToWindow(glm::vec2 inputPosition) {
    return {inputPosition.x, static_cast<float>(World::Current().screenHeight()) - inputPosition.y};
}

// Lists the object first and its root last; null gives an empty chain.
std::vector<GameObject*> Chain(GameObject* bottom) {
    std::vector<GameObject*> chain;
    for (Transform* t = bottom ? &bottom->transform() : nullptr; t; t = t->parent()) {
        chain.push_back(&t->gameObject());
    }
    return chain;
}

}  // namespace

EventSystem* EventSystem::current() {
    const auto& all = EnabledSystems();
    // The system enabled earliest is in charge; when it is disabled, the next in the list takes
    // over.
    return all.empty() ? nullptr : all.front();
}

void EventSystem::OnEnable() {
    EnabledSystems().push_back(this);
}

void EventSystem::OnDisable() {
    std::erase(EnabledSystems(), this);
    // A press in progress is dropped without events: the objects may be on their way out.
    data_ = PointerEventData{};
    // Hover is also forgotten without exit events, so a system that becomes active again sends
    // enter events for whatever lies under the pointer.
    hovered_.clear();
    pressed_ = false;
    eligibleForClick_ = false;
    focused_ = nullptr;
    focusVisible_ = false;
    focusHistory_.clear();
}

// Returns the hits front to back. Group alpha and colour are not looked at, so an invisible
// graphic with raycastTarget set still catches the pointer.
std::vector<RaycastHit> EventSystem::RaycastAll(glm::vec2 windowPx) {
    struct Ranked {
        RaycastHit hit;
        int canvasRank;
        int order;
    };
    std::vector<Ranked> ranked;
    if (!World::HasCurrent()) {
        return {};
    }
    const auto canvases = Canvas::RootCanvases();
    for (int rank = 0; rank < static_cast<int>(canvases.size()); ++rank) {
        Canvas& canvas = *canvases[static_cast<std::size_t>(rank)];
        if (canvas.behindWorld) {
            continue;  // under the board: the pointer reaches the world first
        }
        const glm::vec2 point = canvas.WindowToCanvas(windowPx);
        int order = 0;
        WalkCanvas(canvas, [&](const UiNode& node) {
            // Counts visited nodes in drawing order, so within one canvas a higher number lies
            // further in front.
            ++order;
            if (node.clip && !node.clip->Contains(point)) {
                return false;  // descendants are clipped at least as tightly
            }
            if (!node.blocksRaycasts || !node.rect) {
                return true;  // a group further down may block again
            }
            const float det = glm::determinant(node.toCanvas);
            // A rectangle scaled to nothing has no inverse matrix and cannot be hit.
            if (std::fabs(det) < 1e-12f) {
                return true;
            }
            // Testing in the node's own space lets rotated and scaled widgets be hit by their true
            // shape instead of their bounds.
            const glm::vec2 local = Apply(glm::inverse(node.toCanvas), point);
            for (Graphic* g : node.object->GetComponents<Graphic>()) {
                if (g->raycastTarget && g->isActiveAndEnabled() && g->HitTest(local, node.localRect)) {
                    ranked.push_back({{g, node.object, canvas.sortingOrder}, rank, order});
                }
            }
            return true;
        });
    }
    // Rank decides before order: node 2 of canvas rank 1 beats node 9 of rank 0. Graphics on the
    // same object tie, and the stable sort keeps their component order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.canvasRank != b.canvasRank) {
            return a.canvasRank > b.canvasRank;
        }
        return a.order > b.order;
    });
    std::vector<RaycastHit> hits;
    hits.reserve(ranked.size());
    for (const Ranked& r : ranked) {
        hits.push_back(r.hit);
    }
    return hits;
}

bool EventSystem::IsPointerOverUIObject() {
    if (!World::HasCurrent()) {
        return false;
    }
    return IsPointerOverUIObject(World::Current().input().mousePosition());
}

bool EventSystem::IsPointerOverUIObject(glm::vec2 inputPosition) {
    if (!World::HasCurrent()) {
        return false;
    }
    // Casts afresh but runs no layout, so it sees the rectangles as they stand at the time of the
    // call.
    return !RaycastAll(InputToWindow(inputPosition)).empty();
}

void EventSystem::Update() {
    // Only one system may handle input, or each click would be delivered once per system.
    if (current() != this) {
        return;
    }
    Canvas::UpdateAllCanvases();
    Input& input = World::Current().input();
    const glm::vec2 position = InputToWindow(input.mousePosition());
    data_.position = position;
    data_.delta = position - lastPosition_;
    const auto hits = RaycastAll(position);
    GameObject* over = hits.empty() ? nullptr : hits.front().object;

    ProcessHover(over);
    if (input.GetMouseButtonDown(0)) {
        ProcessPress(over);
        // A pointer press hides the ring; Tab carries on from the control it pressed.
        GameObject* pressed = over;
        // Climbs from the hit object, itself included, to the nearest focusable one, so pressing a
        // button's label focuses the button.
        while (pressed && !IsFocusable(*pressed)) {
            Transform* up = pressed->transform().parent();
            pressed = up ? &up->gameObject() : nullptr;
        }
        if (pressed) {
            SetFocus(pressed, false);
        } else {
            focusVisible_ = false;
            input.SetUiKeyboardMode(false);
        }
    } else if (input.GetMouseButtonDown(1)) {
        focusVisible_ = false;
        input.SetUiKeyboardMode(false);
    }
    // Runs before the release check, so the last movement reaches the drag target ahead of its end
    // event.
    if (pressed_) {
        ProcessMove();
    }
    if (pressed_ && input.GetMouseButtonUp(0)) {
        bool canceled = false;
        // A canceled touch of finger 0 still ends the press, but must not count as a click.
        for (const Touch& t : input.touches()) {
            canceled = canceled || (t.fingerId == 0 && t.phase == TouchPhase::Canceled);
        }
        ProcessRelease(over, canceled);
    }
    if (input.mouseScrollDelta() != 0.0f) {
        ProcessScroll(over, input.mouseScrollDelta());
    }
    // Has to come after ProcessMove, which compares against the previous position to see whether
    // the pointer moved.
    lastPosition_ = position;
    ProcessKeys(input);
}

void EventSystem::ProcessHover(GameObject* over) {
    // The same target normally means nothing to do. The second test catches a hovered object that
    // has since gone: its reference and the new target may both be null while hovered_ still lists
    // parents that are owed an exit.
    if (over == data_.pointerEnter.get() && !hovered_.empty() == (over != nullptr)) {
        return;
    }
    // Moving from a button's label to its icon gives the old chain label, button, canvas and the
    // new one icon, button, canvas. The label gets an exit and the icon an enter; the button,
    // shared by both, gets neither.
    const std::vector<GameObject*> chain = Chain(over);
    auto inNewChain = [&](GameObject* o) { return std::find(chain.begin(), chain.end(), o) != chain.end(); };
    // hovered_ runs from the old target upwards: exits go bottom-up, stopping at the shared part.
    for (const Ref<GameObject>& old : hovered_) {
        GameObject* o = old.get();
        if (!o) {
            continue;
        }
        if (inNewChain(o)) {
            break;
        }
        Execute<IPointerExitHandler>(o, [this](IPointerExitHandler& h) { h.OnPointerExit(data_); });
    }
    auto inOldChain = [&](GameObject* o) {
        return std::any_of(hovered_.begin(), hovered_.end(),
                           [o](const Ref<GameObject>& r) { return r.get() == o; });
    };
    // Changed between the two loops, so exit handlers still see the old target and enter handlers
    // the new one.
    data_.pointerEnter = over;
    for (GameObject* o : chain) {
        if (inOldChain(o)) {
            break;
        }
        Execute<IPointerEnterHandler>(o, [this](IPointerEnterHandler& h) { h.OnPointerEnter(data_); });
    }
    hovered_.clear();
    for (GameObject* o : chain) {
        hovered_.emplace_back(o);
    }
}

void EventSystem::ProcessPress(GameObject* over) {
    pressed_ = true;
    eligibleForClick_ = true;
    // Makes ProcessMove see no movement in the Update of the press itself, so a drag starts on a
    // later one at the earliest.
    lastPosition_ = data_.position;
    data_.delta = {0.0f, 0.0f};
    data_.pressPosition = data_.position;
    data_.dragging = false;
    data_.useDragThreshold = true;

    GameObject* target = ExecuteHierarchy<IPointerDownHandler>(
        over, [this](IPointerDownHandler& h) { h.OnPointerDown(data_); });
    // A widget that handles clicks but not presses still has to be remembered, or the release
    // could not match it.
    if (!target) {
        target = FindHandlerObject<IPointerClickHandler>(over);
    }
    data_.pointerPress = target;
    // Looked up separately from the press target: on a button inside a scrolling list, the button
    // can hold the press while the list waits for a drag.
    data_.pointerDrag = FindHandlerObject<IDragHandler>(over);
    Execute<IInitializePotentialDragHandler>(
        data_.pointerDrag.get(),
        [this](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data_); });
}

void EventSystem::ProcessMove() {
    GameObject* drag = data_.pointerDrag.get();
    if (!drag || data_.position == lastPosition_) {
        return;
    }
    if (!data_.dragging) {
        // Measured from where the press began, so slow movement adds up: with a threshold of 10
        // pixels, 6 does nothing and 12 starts the drag.
        const float distance = glm::length(data_.position - data_.pressPosition);
        if (data_.useDragThreshold && distance < dragThresholdPx) {
            return;
        }
        // Sent while dragging is still false; the first OnDrag follows in the same call.
        Execute<IBeginDragHandler>(drag, [this](IBeginDragHandler& h) { h.OnBeginDrag(data_); });
        data_.dragging = true;
    }
    // The drag takes the press over: the pressed widget is released without a click.
    if (GameObject* press = data_.pointerPress.get(); press && press != drag) {
        // Skipped when one object handles both press and drag: it keeps its press and gets its
        // pointer-up at the release.
        Execute<IPointerUpHandler>(press, [this](IPointerUpHandler& h) { h.OnPointerUp(data_); });
        data_.pointerPress = nullptr;
        eligibleForClick_ = false;
    }
    Execute<IDragHandler>(drag, [this](IDragHandler& h) { h.OnDrag(data_); });
}

void EventSystem::ProcessRelease(GameObject* over, bool canceled) {
    GameObject* press = data_.pointerPress.get();
    Execute<IPointerUpHandler>(press, [this](IPointerUpHandler& h) { h.OnPointerUp(data_); });
    // A click needs the release to resolve to the same handler as the press, so sliding off a
    // button before letting go cancels it.
    GameObject* clickHandler = FindHandlerObject<IPointerClickHandler>(over);
    if (!canceled && press && press == clickHandler && eligibleForClick_) {
        Execute<IPointerClickHandler>(press, [this](IPointerClickHandler& h) { h.OnPointerClick(data_); });
    }
    // Comes last, after pointer-up and any click, and is sent for a canceled press too, so a begun
    // drag is ended.
    if (data_.dragging) {
        Execute<IEndDragHandler>(data_.pointerDrag.get(), [this](IEndDragHandler& h) { h.OnEndDrag(data_); });
    }
    // Cleared only now because the handlers above read data_ and its targets.
    pressed_ = false;
    eligibleForClick_ = false;
    data_.dragging = false;
    data_.pointerPress = nullptr;
    data_.pointerDrag = nullptr;
}

void EventSystem::ProcessScroll(GameObject* over, float amount) {
    data_.scrollDelta = amount;
    ExecuteHierarchy<IScrollHandler>(over, [this](IScrollHandler& h) { h.OnScroll(data_); });
    // The amount is valid only during the scroll call; later events in data_ carry 0.
    data_.scrollDelta = 0.0f;
}

}  // namespace pm::ui
