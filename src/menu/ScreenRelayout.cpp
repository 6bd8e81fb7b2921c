#include "menu/ScreenRelayout.h"

#include "platform/core/World.h"

namespace pm {

void ScreenRelayout::Awake() {
    // The scene was built for the size of this moment.
    const World& world = World::Current();
    width_ = world.screenWidth();
    height_ = world.screenHeight();
}

void ScreenRelayout::Update() {
    const World& world = World::Current();
    if (world.screenWidth() == width_ && world.screenHeight() == height_) {
        return;
    }
    width_ = world.screenWidth();
    height_ = world.screenHeight();
    for (const std::function<void()>& step : steps) {
        step();
    }
}

}  // namespace pm
