// A headless world with a portrait screen for UI tests, and pointer helpers in window pixels
// (top-left origin, as a screenshot shows them).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <glm/vec2.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Inspectable.h"
#include "platform/core/World.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiEvents.h"
#include "platform/ui/UiRect.h"

namespace pm::test {

inline std::string Describe(const ScreenRect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + " x " +
           std::to_string(r.h) + ")";
}

inline void ExpectRectNear(const ScreenRect& actual, const ScreenRect& expected, const std::string& what,
                           float tolerance = 0.01f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << ": got " << Describe(actual);
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << ": got " << Describe(actual);
    EXPECT_NEAR(actual.w, expected.w, tolerance) << what << ": got " << Describe(actual);
    EXPECT_NEAR(actual.h, expected.h, tolerance) << what << ": got " << Describe(actual);
}

class UiWorldTest : public ::testing::Test {
protected:
    static constexpr float kDt = 1.0f / 60.0f;

    UiWorldTest() { world.SetScreenSize(1080, 1920); }

    // A root canvas; with the default 1080 × 1920 reference one canvas unit is one pixel here.
    ui::Canvas& MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        GameObject& object = GameObject::Create(name);
        object.AddComponent<ui::UiRect>();
        auto& canvas = object.AddComponent<ui::Canvas>();
        canvas.sortingOrder = sortingOrder;
        return canvas;
    }

    // A child rect pinned at its centre: `center` in canvas units of the parent's centre frame.
    ui::UiRect& Box(GameObject& parent, const std::string& name, glm::vec2 center, glm::vec2 size) {
        GameObject& object = GameObject::Create(name, &parent.transform());
        auto& rect = object.AddComponent<ui::UiRect>();
        rect.Pin({0.5f, 0.5f}, center, size);
        return rect;
    }

    void Frame() { world.Frame(kDt); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
        }
    }
    glm::vec2 ToInput(glm::vec2 windowPx) const {
        return {windowPx.x, static_cast<float>(world.screenHeight()) - windowPx.y};
    }
    void Press(glm::vec2 windowPx) {
        world.input().PointerDown(0, ToInput(windowPx));
        Frame();
    }
    void MoveTo(glm::vec2 windowPx) {
        world.input().PointerMove(0, ToInput(windowPx));
        Frame();
    }
    void Release() {
        world.input().PointerUp(0);
        Frame();
    }
    void Hover(glm::vec2 windowPx) {
        world.input().MouseMove(ToInput(windowPx));
        Frame();
    }
    // A press, a drag in `steps` moves, and a release.
    void Drag(glm::vec2 from, glm::vec2 to, int steps = 6) {
        Press(from);
        for (int i = 1; i <= steps; ++i) {
            MoveTo(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
        }
        Release();
    }

    World world;
};

}  // namespace pm::test
