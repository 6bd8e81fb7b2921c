/*
 * Each event is checked against the held state, its position is flipped to count y from the
 * bottom, and the result is passed straight to input_. The mouse and the fingers share one pool of
 * engine ids, so a press must claim an id before its moves and release have any effect. Losing
 * focus empties that pool.
 */
#include "platform/input/InputTranslator.h"

namespace pm {

void InputTranslator::MouseButtonEvent(MouseButton button, bool down, glm::vec2 topLeft) {
    const glm::vec2 p = TopLeftToBottomLeft(topLeft, height_);
    if (button == MouseButton::Left) {
        // A press while a finger holds id 0 is dropped, and as mouseTouch_ stays false, its
        // release is dropped too.
        if (down && !mouseTouch_ && !IdInUse(0)) {
            mouseTouch_ = true;
            input_.PointerDown(0, p);
        } else if (!down && mouseTouch_) {
            mouseTouch_ = false;
            // PointerUp takes no position, so the release point goes ahead as a last move.
            input_.PointerMove(0, p);
            input_.PointerUp(0);
        }
    } else if (button == MouseButton::Right && down != rightDown_) {
        rightDown_ = down;
        input_.RightButton(down, p);
    }
}

void InputTranslator::MouseMotion(glm::vec2 topLeft) {
    const glm::vec2 p = TopLeftToBottomLeft(topLeft, height_);
    if (mouseTouch_) {
        input_.PointerMove(0, p);
    }
    // Hover keeps the pointer position when no touch holds it, and carries the right-drag.
    if (!mouseTouch_ || rightDown_) {
        input_.MouseMove(p);
    }
}

void InputTranslator::MouseWheel(float amount, bool ctrl) {
    if (amount != 0.0f) {
        input_.Scroll(amount, ctrl);
    }
}

bool InputTranslator::IdInUse(int id) const {
    if (id == 0 && mouseTouch_) {
        return true;
    }
    for (const auto& [key, engineId] : fingers_) {
        if (engineId == id) {
            return true;
        }
    }
    return false;
}

void InputTranslator::FingerDown(std::int64_t device, std::int64_t finger, glm::vec2 topLeft) {
    const auto key = std::make_pair(device, finger);
    // A repeated down keeps its first id. The cap counts fingers only: with the mouse on 0, ten
    // fingers take 1 to 10.
    if (fingers_.count(key) || static_cast<int>(fingers_.size()) >= kMaxTouches) {
        return;
    }
    int id = 0;
    // With the mouse on 0 and fingers on 1 and 3, the new finger gets 2.
    while (IdInUse(id)) {
        ++id;
    }
    fingers_[key] = id;
    input_.PointerDown(id, TopLeftToBottomLeft(topLeft, height_));
}

void InputTranslator::FingerMotion(std::int64_t device, std::int64_t finger, glm::vec2 topLeft) {
    const auto it = fingers_.find({device, finger});
    if (it != fingers_.end()) {
        input_.PointerMove(it->second, TopLeftToBottomLeft(topLeft, height_));
    }
}

void InputTranslator::FingerUp(std::int64_t device, std::int64_t finger) {
    const auto it = fingers_.find({device, finger});
    if (it != fingers_.end()) {
        input_.PointerUp(it->second);
        // Erased only after the id is read through the iterator; the id is then free for the next
        // press.
        fingers_.erase(it);
    }
}

void InputTranslator::Key(const std::string& name, bool ctrl, bool shift) {
    if (!name.empty()) {
        input_.KeyDown(name, ctrl, shift);
    }
}

void InputTranslator::FocusLost() {
    if (rightDown_) {
        input_.RightButton(false, {0.0f, 0.0f});
    }
    // With this state cleared, late moves and releases of the old touches match nothing and send
    // no pointer events.
    mouseTouch_ = false;
    rightDown_ = false;
    fingers_.clear();
    input_.CancelAll();
    input_.WindowFocus(false);
}

void InputTranslator::FocusGained() {
    input_.WindowFocus(true);
}

void InputTranslator::Minimised(bool minimised) {
    input_.WindowMinimised(minimised);
}

}  // namespace pm
