// The input state game code reads each frame: touches (the mouse is the first touch),
// the primary pointer's press and release, keys and the mouse wheel.
//
// The platform layer (SDL events, scripted runs) feeds events as they come; BeginFrame applies
// them once per frame. Per touch the sequence is always: Began, then Moved/Stationary frames,
// then Ended or Canceled — a release that arrives in the frame its press began is held back to
// the next frame, so no press is ever lost.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace pm {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};       // screen pixels, origin at the bottom left
    glm::vec2 deltaPosition{0.0f};  // movement since the last frame
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // --- Read by game code --------------------------------------------------------------
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& GetTouch(int index) const { return touches_.at(static_cast<std::size_t>(index)); }
    const std::vector<Touch>& touches() const { return touches_; }

    // The primary pointer is the first touch (finger 0, which the mouse drives).
    bool GetMouseButtonDown(int button) const {
        return button == 0 ? primaryDown_ : rightDown_ && button == 1;
    }
    bool GetMouseButtonUp(int button) const { return button == 0 ? primaryUp_ : rightUp_ && button == 1; }
    bool GetMouseButton(int button) const { return button == 0 ? primaryHeld_ : rightHeld_ && button == 1; }
    glm::vec2 mousePosition() const { return pointer_; }
    float mouseScrollDelta() const { return scroll_; }
    glm::vec2 rightDragDelta() const { return rightDelta_; }

    bool GetKeyDown(const std::string& key) const { return keysDown_.count(key) != 0; }
    // Pressed this frame while Ctrl was held (GetKeyDown is true for it too).
    bool GetKeyDownWithCtrl(const std::string& key) const { return ctrlKeysDown_.count(key) != 0; }
    // Pressed this frame while Shift was held (GetKeyDown is true for it too).
    bool GetKeyDownWithShift(const std::string& key) const { return shiftKeysDown_.count(key) != 0; }
    // The part of mouseScrollDelta() that came while Ctrl was held.
    float ctrlScrollDelta() const { return ctrlScroll_; }

    // The window has the focus and is not minimised. A window the system never said anything
    // about counts as active.
    bool windowActive() const { return focused_ && !minimised_; }

    // Whether the player steers the UI by keys (the focus ring shows): set by the UI's event
    // system, kept here so it lasts across scene loads.
    bool uiKeyboardMode() const { return uiKeyboardMode_; }
    void SetUiKeyboardMode(bool on) { uiKeyboardMode_ = on; }

    // --- Fed by the platform layer (positions bottom-left origin) -----------------------
    void PointerDown(int fingerId, glm::vec2 position);
    void PointerMove(int fingerId, glm::vec2 position);
    void PointerUp(int fingerId);
    void RightButton(bool down, glm::vec2 position);
    void MouseMove(glm::vec2 position);  // hover, with no button down
    void Scroll(float amount, bool ctrl = false);
    void KeyDown(const std::string& key, bool ctrl = false, bool shift = false);
    void WindowFocus(bool focused);
    void WindowMinimised(bool minimised);
    // Ends every touch as Canceled in the next frame: focus loss, scene loads.
    void CancelAll();

    // Applies the queued events; called once per frame before the updates.
    void BeginFrame();

private:
    struct Event {
        enum class Kind {
            Down,
            Move,
            Up,
            Cancel,
            RightDown,
            RightUp,
            Hover,
            Scroll,
            Key,
            Focus,
            Minimise
        } kind;
        int finger = 0;
        glm::vec2 position{0.0f};
        float amount = 0.0f;
        std::string key;
        bool flag = false;   // Ctrl held (Key, Scroll); focused (Focus); minimised (Minimise)
        bool shift = false;  // Shift held (Key)
    };

    Touch* Find(int fingerId);

    std::deque<Event> queue_;
    std::vector<Touch> touches_;
    glm::vec2 pointer_{0.0f};
    bool primaryDown_ = false, primaryUp_ = false, primaryHeld_ = false;
    bool rightDown_ = false, rightUp_ = false, rightHeld_ = false;
    glm::vec2 rightLast_{0.0f};
    glm::vec2 rightDelta_{0.0f};
    float scroll_ = 0.0f;
    float ctrlScroll_ = 0.0f;
    std::set<std::string> keysDown_;
    std::set<std::string> ctrlKeysDown_;
    std::set<std::string> shiftKeysDown_;
    bool focused_ = true;
    bool uiKeyboardMode_ = false;
    bool minimised_ = false;
};

}  // namespace pm
