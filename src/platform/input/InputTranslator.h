// Turns window input (positions in window pixels from the top-left corner, the window system's
// finger ids) into the Input feed (bottom-left positions, the engine's small finger ids). The
// SDL event pump and scripted runs both go through it, so both obey the same rules.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include <glm/vec2.hpp>

#include "platform/input/Input.h"

namespace pm {

// Window pixels from the top-left (as in a screenshot) to the engine's screen pixels from the
// bottom-left, and back: the same point, y counted from the other edge.
inline glm::vec2 TopLeftToBottomLeft(glm::vec2 topLeft, int windowHeight) {
    return {topLeft.x, static_cast<float>(windowHeight) - topLeft.y};
}
inline glm::vec2 BottomLeftToTopLeft(glm::vec2 bottomLeft, int windowHeight) {
    return {bottomLeft.x, static_cast<float>(windowHeight) - bottomLeft.y};
}

enum class MouseButton { Left, Right, Other };

class InputTranslator {
public:
    // At most this many touches at once; further fingers are ignored until one lifts.
    static constexpr int kMaxTouches = 10;

    explicit InputTranslator(Input& input, int windowHeight = 960) : input_(input), height_(windowHeight) {}

    void SetWindowHeight(int height) { height_ = height; }
    int windowHeight() const { return height_; }

    // The left button is touch 0 while no finger holds that id; the right button drags (pans);
    // motion with the left button down moves touch 0, otherwise it hovers.
    void MouseButtonEvent(MouseButton button, bool down, glm::vec2 topLeft);
    void MouseMotion(glm::vec2 topLeft);
    // `ctrl`: the Ctrl key was held (Ctrl with the wheel turns a held group).
    void MouseWheel(float amount, bool ctrl = false);
    bool mouseTouchDown() const { return mouseTouch_; }

    // Real touch fingers, by the window system's (touch device, finger) id pair. A finger takes
    // engine id 0 when neither the mouse nor another finger holds it, else the smallest free id
    // from 1.
    void FingerDown(std::int64_t device, std::int64_t finger, glm::vec2 topLeft);
    void FingerMotion(std::int64_t device, std::int64_t finger, glm::vec2 topLeft);
    void FingerUp(std::int64_t device, std::int64_t finger);

    void Key(const std::string& name, bool ctrl = false, bool shift = false);

    // The window lost focus: every touch ends as Canceled and held buttons are forgotten, so the
    // next press starts a fresh sequence. Input::windowActive() reads false until FocusGained.
    void FocusLost();
    void FocusGained();
    // The window was minimised (true) or restored (false).
    void Minimised(bool minimised);

private:
    bool IdInUse(int id) const;

    Input& input_;
    int height_;
    bool mouseTouch_ = false;  // the left button is down and drives touch 0
    bool rightDown_ = false;
    std::map<std::pair<std::int64_t, std::int64_t>, int> fingers_;  // window system id → engine id
};

}  // namespace pm
