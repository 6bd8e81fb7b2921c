/*
 * Components that place things each frame from the current window, camera and board instead of
 * from stored positions. ViewAnchor converts a share of the view's height into a world y, and
 * BoardFrame redraws its panel when the board's grid size changes. The other two work in canvas
 * units: the end card is pinned by screen shape, and the top bar's timer is fitted between its
 * neighbours after their widths are set. Missing references make a placement do nothing for that
 * frame, so wiring may finish later.
 */
#include "play/BoardView.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "board/PuzzleBoard.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"

namespace pm {

// The view spans 2 × size units, hence the doubling. With size 10, fraction 0.1 and margin 0.5 the
// top case gives 10 - 2 - 0.5 = 7.5 above the camera; a minimum inset of 3 lowers that to 7.
float ViewAnchor::YFor(float cameraY, float size) const {
    return fromTop
               ? cameraY + std::min(size - viewFraction * 2.0f * size - marginUnits, size - minInsetUnits)
               : cameraY + std::max(-size + viewFraction * 2.0f * size + marginUnits, minInsetUnits - size);
}

void ViewAnchor::Place() {
    Camera* cam = Camera::main();
    if (!cam) {
        return;
    }
    const int screenHeight = World::Current().screenHeight();
    // While the widget has no screen rect, viewFraction keeps its last value, so the anchor does
    // not jump. A bar ending at pixel 96 with 4 clear pixels in a 1000-pixel window gives 0.1.
    if (clearOf && screenHeight > 0) {
        if (const std::optional<ScreenRect> r = clearOf->screenRect()) {
            viewFraction =
                std::clamp((r->y + r->h + clearPixels) / static_cast<float>(screenHeight), 0.0f, 1.0f);
        }
    }
    glm::vec3 p = transform().position();
    p.y = YFor(cam->transform().position().y, cam->orthographicSize);
    transform().SetPosition(p);
}

namespace {

// A rounded, slightly lighter panel with a faint rim, drawn at the board's own size so its
// corners stay round and crisp: `widthUnits` × `heightUnits` world units.
std::shared_ptr<Sprite> FrameSprite(float widthUnits, float heightUnits) {
    constexpr float kPixelsPerUnit = 32.0f;
    constexpr float kRadius = 0.22f * kPixelsPerUnit;
    const int w = std::max(8, static_cast<int>(std::lround(widthUnits * kPixelsPerUnit)));
    const int h = std::max(8, static_cast<int>(std::lround(heightUnits * kPixelsPerUnit)));
    auto tex = std::make_shared<Texture>(w, h, TextureFormat::RGBA32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // Distance to the rounded outline: on a straight side it is simply minus the depth in
            // pixels, since only the corners have both dx and dy above zero.
            const float dx = std::max({kRadius - px, px - (w - kRadius), 0.0f});
            const float dy = std::max({kRadius - py, py - (h - kRadius), 0.0f});
            const float d = std::sqrt(dx * dx + dy * dy) - kRadius;  // < 0 inside
            const float inside = std::clamp(0.5f - d, 0.0f, 1.0f);
            // The rim peaks 1.5 pixels inside the edge and fades out one pixel to either side.
            // There alpha is 0.07 + 0.16 = 0.23, stored as 59; the plain interior gets 18.
            const float rim = std::clamp(1.0f - std::fabs(d + 1.5f), 0.0f, 1.0f);
            const float a = inside * 0.07f + rim * 0.16f;
            tex->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(std::lround(255.0f * a))});
        }
    }
    tex->name = "BoardFrame";
    return Sprite::Whole(tex, kPixelsPerUnit);
}

}  // namespace

void BoardFrame::Update() {
    PuzzleBoard* board = PuzzleBoard::Current();
    auto* sr = gameObject().GetComponent<SpriteRenderer>();
    // The sizes start at -1, so the first board found always draws a panel. They are recorded only
    // past this check, so a missing board or renderer is tried again next frame.
    if (!board || !sr || (board->width == width_ && board->height == height_)) {
        return;
    }
    width_ = board->width;
    height_ = board->height;
    const glm::vec2 size(static_cast<float>(width_) + 0.3f, static_cast<float>(height_) + 0.3f);
    sr->sprite = FrameSprite(size.x, size.y);
    sr->drawSize = size;
}

void EndScreenLayout::OnEnable() {
    Place();
    const World& w = World::Current();
    Camera* cam = Camera::main();
    // A square screen counts as portrait here and in Place(), so the glide and the card below the
    // picture go together.
    if (cam && w.screenWidth() <= w.screenHeight()) {
        StartCoroutine(Glide(portraitLift * 2.0f * cam->orthographicSize));
    }
}

void EndScreenLayout::Place() {
    if (!card) {
        return;
    }
    const World& w = World::Current();
    const glm::vec2 size = card->sizeDelta;
    if (w.screenWidth() > w.screenHeight()) {
        card->Pin({1.0f, 0.5f}, {-landscapeMarginUnits, 0.0f}, size);
    } else {
        card->Pin({0.5f, 0.0f}, {0.0f, portraitMarginUnits}, size);
    }
}

Routine EndScreenLayout::Glide(float distanceUnits) {
    constexpr float kDurationSec = 0.4f;
    float moved = 0.0f;
    while (moved < distanceUnits) {
        Camera* cam = Camera::main();
        if (!cam) {
            co_return;
        }
        // The last step is cut to what remains, so the total is exact at every frame rate. Steps
        // are added to the camera's current position, not to a stored start.
        const float step = std::min(distanceUnits - moved, distanceUnits * Time::deltaTime() / kDurationSec);
        glm::vec3 p = cam->transform().position();
        p.y -= step;
        cam->transform().SetPosition(p);
        moved += step;
        co_await NextFrame{};
    }
}

void TopBarLayout::Place() {
    if (!bar || !left || !right || !pill || !coinText || !timer || !timerText) {
        return;
    }
    const float w = bar->rect().w;
    const float coinsWanted = coinText->layoutSizes(0).preferred;
    // A count 100 wide gives 198; one 50 wide would give 148 and is raised to pillMin. The right
    // group must be resized before its width is read for the free span below.
    const float pillWidth = std::clamp(pillChrome + coinsWanted, pillMin, pillMax);
    pill->sizeDelta.x = pillWidth;
    right->sizeDelta.x = pillWidth + rightButtons;

    // The free span between the groups, in the bar's units from its left edge.
    const float from = left->sizeDelta.x - groupPadding + gap;
    const float to = w - right->sizeDelta.x + groupPadding - gap;
    const float wanted = timerText->layoutSizes(0).preferred + 8.0f;
    const float width = std::max(0.0f, std::min(wanted, to - from));
    // The inner max keeps the clamp's bounds in order when the groups leave no room. With a bar of
    // 1080, a span of 294 to 620 and a width of 200, the centre 540 is pulled to 520, so the timer
    // is pinned 20 left of the middle.
    const float centre =
        std::clamp(w * 0.5f, from + width * 0.5f, std::max(from + width * 0.5f, to - width * 0.5f));
    timer->Pin({0.5f, 0.5f}, {centre - w * 0.5f, 0.0f}, {width, timer->sizeDelta.y});
}

}  // namespace pm
