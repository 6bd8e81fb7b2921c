/*
 * Shows star ratings and the coin count, and fits the interface to the window. A star's sprite
 * choice and its pulse are separate calls, the pulse running as a routine over several frames. The
 * coin counter and the canvas fitter poll every frame, so nothing has to notify them, while the
 * safe-area fitter works once at start.
 */
#include "play/GameOverPresentation.h"

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "saves/PersistantData.h"

namespace pm {

void Star::Configure(bool isFilled) {
    if (_Image) {
        _Image->sprite = isFilled ? _Filled : _Empty;
    }
}

// The resting scale is read when the pulse begins, so begin one only while the star is at rest.
Routine Star::StarActiveAnim() {
    const float s = transform().localScale().x;
    const float top = s + 0.5f;
    float lerp = 0.0f;
    while (lerp <= 1.0f) {
        // From a resting scale of 1, lerp 0.25 gives 1.25, 0.5 the peak of 1.5, and 0.75 gives
        // 1.25 again.
        const float scale =
            lerp <= 0.5f ? s + (top - s) * (lerp / 0.5f) : top + (s - top) * ((lerp - 0.5f) / 0.5f);
        transform().SetLocalScale({scale, scale, scale});
        lerp += 2.0f * Time::deltaTime();
        co_await NextFrame{};
    }
    // The last step rarely lands on exactly 1, so the resting scale is restored here.
    transform().SetLocalScale({s, s, s});
}

void CoinsUpdate::Update() {
    PersistantData* data = PersistantData::Instance();
    const std::int32_t coins = data ? data->coinsCount : 0;
    // The initial -1 differs from a count of 0, so even an empty purse is written on the first
    // update.
    if (coins != previousCoins) {
        previousCoins = coins;
        if (coinsText) {
            coinsText->text = std::to_string(coins);
        }
    }
}

float ScaleModifier::MatchFor(int screenWidth, int screenHeight) {
    const float ratio = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
    // 1080x2400 gives 0.45 and matches width; 1080x1920 gives exactly 0.5625 and matches height.
    return ratio < 0.5625f ? 0.0f : 1.0f;
}

void ScaleModifier::Start() {
    const World& world = World::Current();
    if (canvasScaler) {
        canvasScaler->matchWidthOrHeight = MatchFor(world.screenWidth(), world.screenHeight());
    }
    ui::Canvas::UpdateAllCanvases();
}

void ScaleModifier::Update() {
    const World& world = World::Current();
    if (canvasScaler) {
        canvasScaler->matchWidthOrHeight = MatchFor(world.screenWidth(), world.screenHeight());
    }
}

void SaveArea::Start() {
    auto* rect = gameObject().GetComponent<ui::UiRect>();
    if (!rect || !_CanvasRect) {
        return;
    }
    const World& world = World::Current();
    const glm::vec2 canvas = _CanvasRect->size();
    const float w = static_cast<float>(world.screenWidth());
    const float h = static_cast<float>(world.screenHeight());
    // The desktop's safe area is the whole window.
    const float xMin = 0.0f, yMin = 0.0f, xMax = w, yMax = h;
    // With the whole window safe, both offsets come to zero.
    rect->SetOffsetMin({canvas.x / w * xMin, canvas.y / h * yMin});
    rect->SetOffsetMax({canvas.x / w * (xMax - w), canvas.y / h * (yMax - h)});
}

}  // namespace pm
