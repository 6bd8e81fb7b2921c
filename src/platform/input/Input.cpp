/*
 * Turns raw pointer, key, wheel and window events into the state game code reads for one frame.
 * The feeding methods append to a queue and change nothing else, so readers see no effect until
 * BeginFrame runs. BeginFrame first clears what lasted one frame, then applies the queue in
 * arrival order to the touches, pointer, button flags and key sets. It may stop early and leave
 * the rest queued, so that a press and its release, or a release and the same finger's next press,
 * fall in different frames.
 */
#include "platform/input/Input.h"

#include <algorithm>

namespace pm {

void Input::PointerDown(int fingerId, glm::vec2 position) {
    queue_.push_back({Event::Kind::Down, fingerId, position, 0.0f, {}});
}
void Input::PointerMove(int fingerId, glm::vec2 position) {
    queue_.push_back({Event::Kind::Move, fingerId, position, 0.0f, {}});
}
void Input::PointerUp(int fingerId) {
    queue_.push_back({Event::Kind::Up, fingerId, {}, 0.0f, {}});
}
void Input::RightButton(bool down, glm::vec2 position) {
    queue_.push_back({down ? Event::Kind::RightDown : Event::Kind::RightUp, 0, position, 0.0f, {}});
}
void Input::MouseMove(glm::vec2 position) {
    queue_.push_back({Event::Kind::Hover, 0, position, 0.0f, {}});
}
void Input::Scroll(float amount, bool ctrl) {
    // The shared `flag` field carries Ctrl here; for focus and minimise events it carries the new
    // window state.
    queue_.push_back({Event::Kind::Scroll, 0, {}, amount, {}, ctrl});
}
void Input::KeyDown(const std::string& key, bool ctrl, bool shift) {
    queue_.push_back({Event::Kind::Key, 0, {}, 0.0f, key, ctrl, shift});
}
void Input::WindowFocus(bool focused) {
    queue_.push_back({Event::Kind::Focus, 0, {}, 0.0f, {}, focused});
}
void Input::WindowMinimised(bool minimised) {
    queue_.push_back({Event::Kind::Minimise, 0, {}, 0.0f, {}, minimised});
}
void Input::CancelAll() {
    queue_.push_back({Event::Kind::Cancel, 0, {}, 0.0f, {}});
}

// The pointer leads into `touches_`, so adding or erasing a touch may invalidate it. Touches that
// ended this frame are still found, until the next BeginFrame erases them.
Touch* Input::Find(int fingerId) {
    for (Touch& t : touches_) {
        if (t.fingerId == fingerId) {
            return &t;
        }
    }
    return nullptr;
}

// Erasing comes before the queue is read, so a press held back last frame finds its finger free
// now.
void Input::BeginFrame() {
    // Touches that ended last frame leave; the others start the frame stationary.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0.0f, 0.0f};
    }
    // The held flags are left alone, since they last from press to release.
    primaryDown_ = primaryUp_ = false;
    rightDown_ = rightUp_ = false;
    rightDelta_ = {0.0f, 0.0f};
    scroll_ = 0.0f;
    ctrlScroll_ = 0.0f;
    keysDown_.clear();
    ctrlKeysDown_.clear();
    shiftKeysDown_.clear();

    // Being local, the set is empty again next frame, which lets the held release through.
    std::set<int> began;  // fingers that went down this frame: their release waits
    while (!queue_.empty()) {
        Event& e = queue_.front();
        bool hold = false;
        switch (e.kind) {
            case Event::Kind::Down: {
                if (const Touch* t = Find(e.finger)) {
                    // A finger lifted this frame may come down again: that press starts the next
                    // frame. Any other duplicate press is dropped.
                    hold = t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled;
                    break;
                }
                touches_.push_back({e.finger, e.position, {0.0f, 0.0f}, TouchPhase::Began});
                began.insert(e.finger);
                if (e.finger == 0) {
                    primaryDown_ = true;
                    primaryHeld_ = true;
                    pointer_ = e.position;
                }
                break;
            }
            case Event::Kind::Move: {
                if (Touch* t = Find(e.finger)) {
                    if (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) {
                        break;
                    }
                    // Several moves in a frame add up: from x = 10 to 14 and then 19 gives 4 + 5 =
                    // 9.
                    t->deltaPosition += e.position - t->position;
                    t->position = e.position;
                    // A touch that moves in its first frame stays Began, so its start is not
                    // hidden; the movement still shows in `deltaPosition`.
                    if (t->phase != TouchPhase::Began) {
                        t->phase = TouchPhase::Moved;
                    }
                }
                if (e.finger == 0) {
                    pointer_ = e.position;
                }
                break;
            }
            case Event::Kind::Up: {
                Touch* t = Find(e.finger);
                if (!t) {
                    break;
                }
                if (began.count(e.finger)) {
                    hold = true;  // the press must be seen for a frame first
                    break;
                }
                t->phase = TouchPhase::Ended;
                if (e.finger == 0) {
                    primaryUp_ = true;
                    primaryHeld_ = false;
                }
                break;
            }
            case Event::Kind::Cancel: {
                for (Touch& t : touches_) {
                    if (t.fingerId == 0 && primaryHeld_) {
                        primaryUp_ = true;
                        primaryHeld_ = false;
                    }
                    t.phase = TouchPhase::Canceled;
                }
                break;
            }
            case Event::Kind::RightDown:
                rightDown_ = rightHeld_ = true;
                rightLast_ = e.position;
                break;
            case Event::Kind::RightUp:
                // A release without a press before it is ignored.
                if (rightHeld_) {
                    rightUp_ = true;
                    rightHeld_ = false;
                }
                break;
            case Event::Kind::Hover:
                if (rightHeld_) {
                    // `rightLast_` was set by the press, so the drag counts from there and not
                    // from an earlier hover.
                    rightDelta_ += e.position - rightLast_;
                    rightLast_ = e.position;
                }
                // While finger 0 has a touch, even one that ended this frame, hovering doesn't
                // move the pointer.
                if (!Find(0)) {
                    pointer_ = e.position;
                }
                break;
            case Event::Kind::Scroll:
                // The total includes Ctrl scrolling: 1 plain and 2 with Ctrl give 3 here and 2 in
                // `ctrlScroll_`.
                scroll_ += e.amount;
                if (e.flag) {
                    ctrlScroll_ += e.amount;
                }
                break;
            case Event::Kind::Key:
                keysDown_.insert(e.key);
                if (e.flag) {
                    ctrlKeysDown_.insert(e.key);
                }
                if (e.shift) {
                    shiftKeysDown_.insert(e.key);
                }
                break;
            case Event::Kind::Focus:
                // Not reset per frame: the last event holds until another comes.
                focused_ = e.flag;
                break;
            case Event::Kind::Minimise:
                minimised_ = e.flag;
                break;
        }
        if (hold) {
            // With Down, Up, Key queued for one finger, this frame applies Down and the next
            // applies Up and Key.
            break;  // this and every later event wait for the next frame, keeping their order
        }
        // Popped last, because `e` refers to the front element.
        queue_.pop_front();
    }
}

}  // namespace pm
