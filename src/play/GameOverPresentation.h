// The end-of-game widgets: a star that fills and pulses, a coin counter that follows the coin
// count, and two fitters that adapt the interface to the screen's shape and safe area.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/render/Sprite.h"

namespace pm {

namespace ui {
class Canvas;
class Image;
class Text;
class UiRect;
}  // namespace ui

class Star : public Component {
public:
    ui::Image* _Image = nullptr;
    std::shared_ptr<Sprite> _Filled;
    std::shared_ptr<Sprite> _Empty;

    void Configure(bool isFilled);
    // One pulse: the scale grows by 0.5 and comes back in 0.5 s.
    Routine StarActiveAnim();
};

class CoinsUpdate : public Component {
public:
    std::int32_t previousCoins = -1;
    ui::Text* coinsText = nullptr;

protected:
    void Update() override;
};

// Matches the canvas to the screen's width on screens taller than 9:16, else to its height; again
// whenever the window changes shape.
class ScaleModifier : public Component {
public:
    ui::Canvas* canvasScaler = nullptr;
    static float MatchFor(int screenWidth, int screenHeight);

protected:
    void Start() override;
    void Update() override;
};

// Insets its own rectangle, stretched over the canvas, to the screen's safe area (on the
// desktop the safe area is the whole window).
class SaveArea : public Component {
public:
    ui::UiRect* _CanvasRect = nullptr;

protected:
    void Start() override;
};

}  // namespace pm
