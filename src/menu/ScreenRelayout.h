// Lays a scene's interface out again whenever the window changes size (dragged, maximised, put
// full screen), so parts whose shape was worked out for the first size (a grid's columns, a
// card's width) follow the new one instead of keeping it.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/Component.h"

namespace pm {

class ScreenRelayout : public Component {
public:
    // Run in order after every change of the screen's size, in the frame that first sees it
    // (before that frame is laid out and drawn). Each reads the new size itself.
    std::vector<std::function<void()>> steps;

    // The size the steps last ran for (the scene was built for the first).
    int laidOutWidth() const { return width_; }
    int laidOutHeight() const { return height_; }

protected:
    void Awake() override;
    void Update() override;

private:
    int width_ = 0;
    int height_ = 0;
};

}  // namespace pm
