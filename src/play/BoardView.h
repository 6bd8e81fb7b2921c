// Small view components of the game scene's board.
#pragma once

#include "platform/core/Component.h"

namespace pm {
namespace ui {
class UiRect;
}  // namespace ui

// Keeps an object at a fixed place of the camera's view: its world y a fraction of the view's
// height below the top edge (or above the bottom edge), less a margin in world units. The scatter
// bands' markers use it, so the bands stay on screen for every board size and window shape; the
// top one keeps below the top bar, whose bottom edge gives its fraction in every window.
class ViewAnchor : public Component {
public:
    bool fromTop = true;
    float viewFraction = 0.0f;  // of the whole view height
    float marginUnits = 0.0f;
    float minInsetUnits = 0.0f;  // never closer to its edge than this (a very short view)
    // A widget along the top edge to keep below: while it is on screen, `viewFraction` is the
    // share of the window's height down to its bottom edge and `clearPixels` more.
    const ui::UiRect* clearOf = nullptr;
    float clearPixels = 4.0f;

    // The world y this anchor takes for a camera at `cameraY` showing `size` units above its centre.
    float YFor(float cameraY, float size) const;

protected:
    void Start() override { Place(); }
    void Update() override { Place(); }

private:
    void Place();
};

// A soft panel under the assembled board, sized to the board's grid, so the player sees where
// the picture goes once the pieces are scattered.
class BoardFrame : public Component {
protected:
    void Update() override;

private:
    int width_ = -1;
    int height_ = -1;
};

}  // namespace pm

namespace pm {
namespace ui {
class Text;
class UiRect;
}  // namespace ui

// Lays out the middle of the game's top bar each frame, between the left group of buttons and
// the right one: the coin pill is as wide as its count asks (within `pillMin`..`pillMax`), and
// the timer keeps the bar's centre while there is room, else takes the free space between the
// groups. The texts shrink by best fit only when even that room is short, never breaking onto a
// second line; up to six digits each fit together on the narrowest screen.
class TopBarLayout : public Component {
public:
    ui::UiRect* bar = nullptr;
    ui::UiRect* left = nullptr;   // anchored to the bar's left edge
    ui::UiRect* right = nullptr;  // anchored to the bar's right edge; the pill is its first child
    ui::UiRect* pill = nullptr;
    ui::Text* coinText = nullptr;
    ui::UiRect* timer = nullptr;
    ui::Text* timerText = nullptr;
    float groupPadding = 24.0f;  // the groups' outer padding, also what stays clear of the edges
    float gap = 18.0f;
    float pillChrome = 98.0f;  // the coin icon's side of the pill plus the inset on the other side
    float pillMin = 170.0f;
    float pillMax = 280.0f;
    float rightButtons = 268.0f;  // the right group without the pill: its buttons, gaps and padding

    // Works the places out now (the update does so every frame).
    void Place();

protected:
    void Start() override { Place(); }
    void LateUpdate() override { Place(); }
};

// Keeps the end screen's card clear of the finished picture: beside it on a landscape screen,
// below it on a portrait one, where the camera also glides down a little so the picture sits
// above the card.
class EndScreenLayout : public Component {
public:
    ui::UiRect* card = nullptr;
    float portraitMarginUnits = 36.0f;   // canvas units from the bottom edge
    float landscapeMarginUnits = 48.0f;  // canvas units from the right edge
    float portraitLift = 0.14f;          // of the view height the picture rises by

protected:
    void OnEnable() override;
    void Update() override { Place(); }

private:
    void Place();
    Routine Glide(float distanceUnits);
};

}  // namespace pm
