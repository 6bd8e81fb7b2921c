#include "platform/ui/UiFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/render/RenderDevice.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiEvents.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiScrollRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiTree.h"

namespace pm::ui {

namespace {

bool Under(const GameObject& object, const GameObject& ancestor) {
    return object.transform().IsChildOf(ancestor.transform());
}

Canvas* RootCanvasOf(GameObject& object) {
    Canvas* root = nullptr;
    for (Transform* t = &object.transform(); t; t = t->parent()) {
        if (auto* c = t->gameObject().GetComponent<Canvas>(); c && c->isActiveAndEnabled()) {
            root = c;
        }
    }
    return root;
}

glm::vec2 Center(const ScreenRect& r) {
    return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

bool Contains(const ScreenRect& r, glm::vec2 p) {
    return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.w && p.y <= r.y + r.h;
}

// The gap between two spans on one axis, 0 when they overlap.
float Gap(float lo1, float hi1, float lo2, float hi2) {
    return std::max({0.0f, lo2 - hi1, lo1 - hi2});
}

int IndexOf(const std::vector<FocusCandidate>& candidates, const GameObject* object) {
    for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
        if (candidates[static_cast<std::size_t>(i)].object == object) {
            return i;
        }
    }
    return -1;
}

bool IsSubmitKey(const Input& input) {
    return input.GetKeyDown("Return") || input.GetKeyDown("Keypad Enter") || input.GetKeyDown("Space");
}

}  // namespace

bool IsFocusable(GameObject& object) {
    bool clickable = false;
    for (Component* c : object.GetComponents<Component>()) {
        if (!c->isActiveAndEnabled()) {
            continue;
        }
        if (auto* s = dynamic_cast<Selectable*>(c)) {
            if (!s->IsInteractable()) {
                return false;
            }
            clickable = true;
        } else if (dynamic_cast<IPointerClickHandler*>(c)) {
            clickable = true;
        }
    }
    return clickable;
}

GameObject* TopmostFocusTrap() {
    std::vector<Canvas*> canvases = Canvas::RootCanvases();
    std::reverse(canvases.begin(), canvases.end());
    for (Canvas* canvas : canvases) {
        GameObject* top = nullptr;
        WalkCanvas(*canvas, [&top](const UiNode& node) {
            for (FocusTrap* trap : node.object->GetComponents<FocusTrap>()) {
                if (trap->traps()) {
                    top = node.object;
                }
            }
            return true;
        });
        if (top) {
            return top;
        }
    }
    return nullptr;
}

std::vector<int> ReadingOrder(const std::vector<ScreenRect>& rects) {
    std::vector<int> order(rects.size());
    std::iota(order.begin(), order.end(), 0);
    const auto at = [&rects](int i) -> const ScreenRect& { return rects[static_cast<std::size_t>(i)]; };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return at(a).y < at(b).y; });
    // Rows: a control whose middle lies within the height of a row's first (highest) control
    // joins that row; each row then reads from the left.
    auto rowStart = order.begin();
    while (rowStart != order.end()) {
        const ScreenRect& first = at(*rowStart);
        auto rowEnd =
            std::find_if(rowStart, order.end(), [&](int i) { return Center(at(i)).y > first.y + first.h; });
        std::stable_sort(rowStart, rowEnd, [&](int a, int b) { return at(a).x < at(b).x; });
        rowStart = rowEnd;
    }
    return order;
}

std::vector<FocusCandidate> FocusCandidates() {
    std::vector<FocusCandidate> found;
    if (!World::HasCurrent()) {
        return found;
    }
    GameObject* trap = TopmostFocusTrap();
    for (Canvas* canvas : Canvas::RootCanvases()) {
        if (canvas->behindWorld) {
            continue;
        }
        WalkCanvas(*canvas, [&](const UiNode& node) {
            if (!node.rect || !node.blocksRaycasts || !node.interactable || node.alpha <= 0.0f) {
                return true;  // a group further down may take input again
            }
            if (trap && !Under(*node.object, *trap)) {
                return true;
            }
            if (IsFocusable(*node.object)) {
                const ScreenRect window =
                    canvas->CanvasToWindow(TransformBounds(node.toCanvas, node.localRect));
                if (window.w > 0.0f && window.h > 0.0f) {
                    found.push_back({node.object, window});
                }
            }
            return true;
        });
    }
    // A control lying over the middle of one it belongs to (a lock over its picture) takes the
    // press a pointer there would give; the one beneath is not a stop of its own.
    std::vector<FocusCandidate> kept;
    for (const FocusCandidate& c : found) {
        const bool covered = std::any_of(found.begin(), found.end(), [&c](const FocusCandidate& o) {
            return o.object != c.object && Under(*o.object, *c.object) &&
                   Contains(o.window, Center(c.window));
        });
        if (!covered) {
            kept.push_back(c);
        }
    }
    std::vector<ScreenRect> rects;
    rects.reserve(kept.size());
    for (const FocusCandidate& c : kept) {
        rects.push_back(c.window);
    }
    std::vector<FocusCandidate> ordered;
    ordered.reserve(kept.size());
    for (int i : ReadingOrder(rects)) {
        ordered.push_back(kept[static_cast<std::size_t>(i)]);
    }
    return ordered;
}

int TabStep(int count, int current, bool backwards) {
    if (count <= 0) {
        return -1;
    }
    if (current < 0 || current >= count) {
        return backwards ? count - 1 : 0;
    }
    return backwards ? (current + count - 1) % count : (current + 1) % count;
}

int NearestInDirection(const std::vector<FocusCandidate>& candidates, int current, glm::vec2 direction) {
    if (current < 0 || current >= static_cast<int>(candidates.size())) {
        return -1;
    }
    const ScreenRect& from = candidates[static_cast<std::size_t>(current)].window;
    const glm::vec2 origin = Center(from);
    const bool horizontal = direction.x != 0.0f;
    int best = -1;
    float bestScore = std::numeric_limits<float>::max();
    for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
        if (i == current) {
            continue;
        }
        const ScreenRect& to = candidates[static_cast<std::size_t>(i)].window;
        const glm::vec2 offset = Center(to) - origin;
        const float along = horizontal ? offset.x * direction.x : offset.y * direction.y;
        if (along <= 0.5f) {
            continue;  // not that way
        }
        // The gap between the edges that face each other counts; a control beside the way
        // (not overlapping it across) costs three times its distance from the way, and among
        // equals the one whose middle lines up best wins. One far off to the side is not
        // reached at all: Tab still gets there.
        const float gapAlong = horizontal ? Gap(from.x, from.x + from.w, to.x, to.x + to.w)
                                          : Gap(from.y, from.y + from.h, to.y, to.y + to.h);
        const float gapAcross = horizontal ? Gap(from.y, from.y + from.h, to.y, to.y + to.h)
                                           : Gap(from.x, from.x + from.w, to.x, to.x + to.w);
        const float middleAcross = std::fabs(horizontal ? offset.y : offset.x);
        if (gapAcross > 0.0f && along < 0.5f * middleAcross) {
            continue;  // far off to the side: more across the way than along it
        }
        const float score = gapAlong + 3.0f * gapAcross + 0.01f * along + 0.05f * middleAcross;
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

// --- The event system's keys ------------------------------------------------------------------

void EventSystem::SetFocus(GameObject* object, bool visible) {
    focused_ = object;
    focusVisible_ = visible;
    // Keyboard use outlives a scene: the next scene's event system shows its ring at once.
    World::Current().input().SetUiKeyboardMode(visible);
    if (!object) {
        return;
    }
    std::erase_if(focusHistory_, [object](const Ref<GameObject>& r) { return !r || r.get() == object; });
    focusHistory_.emplace_back(object);
    constexpr std::size_t kHistory = 16;
    if (focusHistory_.size() > kHistory) {
        focusHistory_.erase(focusHistory_.begin());
    }
    if (!visible) {
        return;
    }
    // Innermost first, so a list inside a scrolling page shows the control and then the list.
    for (Transform* t = object->transform().parent(); t; t = t->parent()) {
        if (auto* scroll = t->gameObject().GetComponent<ScrollRect>();
            scroll && scroll->isActiveAndEnabled()) {
            if (UiRect* rect = object->GetComponent<UiRect>()) {
                scroll->ScrollIntoView(*rect);
            }
        }
    }
}

void EventSystem::Submit(GameObject& object) {
    if (object.GetComponent<Slider>()) {
        return;  // a slider changes by its keys, a press does nothing
    }
    PointerEventData data;
    if (UiRect* rect = object.GetComponent<UiRect>()) {
        if (Canvas* canvas = RootCanvasOf(object)) {
            const ScreenRect r = canvas->CanvasToWindow(rect->canvasBounds());
            data.position = data.pressPosition = Center(r);
        }
    }
    data.pointerPress = &object;
    data.pointerEnter = &object;
    for (IPointerClickHandler* h : HandlersOn<IPointerClickHandler>(object)) {
        h->OnPointerClick(data);
    }
}

void EventSystem::ProcessKeys(const Input& input) {
    if (!focusVisible_ && input.uiKeyboardMode()) {
        focusVisible_ = true;  // a new scene, reached by keys
    }
    const bool tab = input.GetKeyDown("Tab");
    const bool submit = IsSubmitKey(input);
    glm::vec2 direction(0.0f);
    if (input.GetKeyDown("Left")) {
        direction = {-1.0f, 0.0f};
    } else if (input.GetKeyDown("Right")) {
        direction = {1.0f, 0.0f};
    } else if (input.GetKeyDown("Up")) {
        direction = {0.0f, -1.0f};
    } else if (input.GetKeyDown("Down")) {
        direction = {0.0f, 1.0f};
    }
    int step = 0;
    if (input.GetKeyDown("-") || input.GetKeyDown("Keypad -")) {
        step = -1;
    } else if (input.GetKeyDown("+") || input.GetKeyDown("=") || input.GetKeyDown("Keypad +")) {
        step = 1;
    }
    const bool arrow = direction != glm::vec2(0.0f);
    if (!focusVisible_ && !tab && !arrow) {
        return;  // the pointer is in use: only Tab or an arrow brings the ring back
    }

    std::vector<FocusCandidate> candidates = FocusCandidates();
    int current = IndexOf(candidates, focused_.get());
    GameObject* trap = TopmostFocusTrap();
    bool restored = false;
    // What the keys could reach when they last chose a control: a page that replaces it
    // brings controls not among these.
    const auto remember = [this, &candidates] {
        lastCandidates_.clear();
        for (const FocusCandidate& c : candidates) {
            lastCandidates_.push_back(c.object);  // compared, never followed: they may go away
        }
    };
    const auto firstNew = [&]() {
        for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
            const GameObject* o = candidates[static_cast<std::size_t>(i)].object;
            if (std::find(lastCandidates_.begin(), lastCandidates_.end(), o) == lastCandidates_.end()) {
                return i;
            }
        }
        return -1;
    };
    if (tab || arrow || submit || step != 0 || trap != lastTrap_.get()) {
        pageFrames_ = 0;
    } else if (pageFrames_ > 0 && focusVisible_) {
        // A page sliding in after the one the focus was on went away takes the focus when its
        // controls come.
        --pageFrames_;
        if (const int i = firstNew(); i >= 0) {
            SetFocus(candidates[static_cast<std::size_t>(i)].object, true);
            current = i;
            pageFrames_ = 0;
            remember();
        }
    }
    if (current < 0 && focusVisible_) {
        // The focused control went away. A page that took its place (the same card, or none,
        // on top) gives the focus to its first new control, also when those come a little
        // later; a card that opened or closed gives it to the latest control still there from
        // before (the one that opened it); else the first.
        if (trap == lastTrap_.get()) {
            current = firstNew();
            pageFrames_ = current < 0 ? kPageFrames : 0;
        }
        for (auto it = focusHistory_.rbegin(); it != focusHistory_.rend() && current < 0; ++it) {
            current = IndexOf(candidates, it->get());
        }
        if (current < 0 && !candidates.empty()) {
            current = TabStep(static_cast<int>(candidates.size()), -1, false);
        }
        SetFocus(current >= 0 ? candidates[static_cast<std::size_t>(current)].object : nullptr, true);
        restored = current >= 0;
    }
    lastTrap_ = trap;
    if (restored && pageFrames_ == 0) {
        remember();
    }
    if (restored) {
        return;  // this key only brought the focus back
    }
    if (candidates.empty()) {
        return;
    }
    GameObject* focused = current >= 0 ? candidates[static_cast<std::size_t>(current)].object : nullptr;
    if (tab) {
        const int next =
            TabStep(static_cast<int>(candidates.size()), current, input.GetKeyDownWithShift("Tab"));
        SetFocus(candidates[static_cast<std::size_t>(next)].object, true);
        remember();
        return;
    }
    if (arrow) {
        if (!arrowsMoveFocus && !TopmostFocusTrap()) {
            return;
        }
        if (!focusVisible_ || current < 0) {
            SetFocus(current >= 0 ? focused : candidates.front().object, true);
            remember();
            return;
        }
        if (auto* slider = focused->GetComponent<Slider>(); slider && slider->IsInteractable()) {
            const bool alongTrack = slider->horizontal() == (direction.x != 0.0f);
            if (alongTrack) {
                // Right and Up move the handle right and up.
                slider->MoveHandle(slider->horizontal() ? static_cast<int>(direction.x)
                                                        : -static_cast<int>(direction.y));
                return;
            }
        }
        if (const int next = NearestInDirection(candidates, current, direction); next >= 0) {
            SetFocus(candidates[static_cast<std::size_t>(next)].object, true);
            remember();
        }
        return;
    }
    if (!focusVisible_ || !focused) {
        return;
    }
    if (step != 0) {
        if (auto* slider = focused->GetComponent<Slider>(); slider && slider->IsInteractable()) {
            slider->StepValue(step);
        }
        return;
    }
    if (submit) {
        Submit(*focused);
    }
}

// --- The ring -----------------------------------------------------------------------------------

void DrawFocusRing(RenderDevice& device) {
    EventSystem* system = EventSystem::current();
    if (!system || !system->focusVisible()) {
        return;
    }
    GameObject* object = system->focusedObject();
    UiRect* rect = object ? object->GetComponent<UiRect>() : nullptr;
    Canvas* canvas = object ? RootCanvasOf(*object) : nullptr;
    if (!rect || !canvas || !object->activeInHierarchy()) {
        return;
    }
    const ScreenRect r = canvas->CanvasToWindow(rect->canvasBounds());
    // Thick enough to see on a large screen, a dark edge inside so it shows on light art too.
    const float scale = std::max(1.0f, static_cast<float>(World::Current().screenHeight()) / 960.0f);
    const float width = std::round(3.0f * scale);
    const float gap = std::round(2.0f * scale);
    const Color ring{1.0f, 0.72f, 0.0f, 1.0f};
    const Color edge{0.1f, 0.1f, 0.12f, 0.9f};
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    const auto frame = [&](float outset, float thickness, const Color& color) {
        const float x0 = std::round(r.x - outset - thickness), y0 = std::round(r.y - outset - thickness);
        const float x1 = std::round(r.x + r.w + outset + thickness),
                    y1 = std::round(r.y + r.h + outset + thickness);
        const float t = thickness;
        const ScreenRect sides[] = {{x0, y0, x1 - x0, t},
                                    {x0, y1 - t, x1 - x0, t},
                                    {x0, y0 + t, t, y1 - y0 - 2 * t},
                                    {x1 - t, y0 + t, t, y1 - y0 - 2 * t}};
        for (const ScreenRect& s : sides) {
            const int base = static_cast<int>(vertices.size());
            vertices.push_back({{s.x, s.y}, color});
            vertices.push_back({{s.x + s.w, s.y}, color});
            vertices.push_back({{s.x + s.w, s.y + s.h}, color});
            vertices.push_back({{s.x, s.y + s.h}, color});
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    };
    frame(gap - 1.0f, 1.0f, edge);
    frame(gap, width, ring);
    frame(gap + width, 1.0f, edge);
    device.SetClip(std::nullopt);
    device.DrawTriangles(nullptr, vertices, indices);
}

}  // namespace pm::ui
