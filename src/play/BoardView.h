// Small view components of the game scene's board.
#pragma once

#include "platform/core/Component.h"

namespace pm {

// Keeps an object at a fixed place of the camera's view: its world y a fraction of the view's
// height below the top edge (or above the bottom edge), less a margin in world units. The scatter
// bands' markers use it, so the bands stay on screen for every board size and window shape.
class ViewAnchor : public Component {
public:
    bool fromTop = true;
    float viewFraction = 0.0f;  // of the whole view height
    float marginUnits = 0.0f;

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
class UiRect;
}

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
