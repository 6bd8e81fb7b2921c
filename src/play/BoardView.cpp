#include "play/BoardView.h"

#include <cmath>
#include <memory>

#include "board/PuzzleBoard.h"
#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/SpriteRenderer.h"

namespace pm {

void ViewAnchor::Place() {
    Camera* cam = Camera::main();
    if (!cam) {
        return;
    }
    const glm::vec3 c = cam->transform().position();
    const float size = cam->orthographicSize;
    const float y = fromTop ? c.y + size - viewFraction * 2.0f * size - marginUnits
                            : c.y - size + viewFraction * 2.0f * size + marginUnits;
    glm::vec3 p = transform().position();
    p.y = y;
    transform().SetPosition(p);
}

namespace {

// A rounded, slightly lighter panel with a faint rim; stretched to the board by drawSize.
std::shared_ptr<Sprite> FrameSprite() {
    static std::shared_ptr<Sprite> sprite = [] {
        constexpr int kSize = 64;
        constexpr float kRadius = 10.0f;
        auto tex = std::make_shared<Texture>(kSize, kSize, TextureFormat::RGBA32);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                const float dx = std::max({kRadius - px, px - (kSize - kRadius), 0.0f});
                const float dy = std::max({kRadius - py, py - (kSize - kRadius), 0.0f});
                const float d = std::sqrt(dx * dx + dy * dy) - kRadius;  // < 0 inside
                const float inside = std::clamp(0.5f - d, 0.0f, 1.0f);
                const float rim = std::clamp(1.0f - std::fabs(d + 1.5f), 0.0f, 1.0f);
                const float a = inside * 0.10f + rim * 0.18f;
                tex->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(std::lround(255.0f * a))});
            }
        }
        tex->name = "BoardFrame";
        return Sprite::Whole(tex, static_cast<float>(kSize));
    }();
    return sprite;
}

}  // namespace

void BoardFrame::Update() {
    PuzzleBoard* board = PuzzleBoard::Current();
    auto* sr = gameObject().GetComponent<SpriteRenderer>();
    if (!board || !sr || (board->width == width_ && board->height == height_)) {
        return;
    }
    width_ = board->width;
    height_ = board->height;
    sr->sprite = FrameSprite();
    sr->drawSize = glm::vec2(static_cast<float>(width_) + 0.3f, static_cast<float>(height_) + 0.3f);
}

}  // namespace pm
