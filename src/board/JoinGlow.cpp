/*
 * Builds a short-lived glow object for a closed seam and drives its brightness by age. Play asks
 * Alive for room, sets up the object fully transparent and records it in the shared live_ list.
 * From then on Update ages it, sets its alpha from Envelope and destroys it at the end of its
 * time.
 */
#include "board/JoinGlow.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/render/SpriteRenderer.h"

namespace pm {
namespace {

// The streak's size in world units: a cell's side and a little more along the seam, and wide
// enough across it to take in the tabs' curves.
constexpr float kLength = 1.15f;
constexpr float kThickness = 0.46f;
constexpr float kRiseSec = 0.06f;

// The glow's strength at `t` seconds: a quick rise, then an eased fall to nothing.
float Envelope(float t) {
    if (t < kRiseSec) {
        return t / kRiseSec;
    }
    // The clamp matters on a long frame: past the end k stays 1, so the square gives 0 instead of
    // rising again. Halfway down, at 0.23 s, k is 0.5 and the strength 0.25.
    const float k = std::clamp((t - kRiseSec) / (JoinGlow::kDurationSec - kRiseSec), 0.0f, 1.0f);
    return (1.0f - k) * (1.0f - k);
}

}  // namespace

std::shared_ptr<Sprite> JoinGlow::StreakSprite() {
    static std::shared_ptr<Sprite> sprite = [] {
        constexpr int kW = 64, kH = 16;
        auto tex = std::make_shared<Texture>(kW, kH, TextureFormat::RGBA32);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const float u = (x + 0.5f) / kW * 2.0f - 1.0f;  // along the seam
                const float v = (y + 0.5f) / kH * 2.0f - 1.0f;  // across it
                // The 1.7 gain overshoots 1 near the middle, and the later clamp flattens that
                // into a solid core, the four central rows of 16.
                const float across =
                    std::exp(-3.2f * v * v) * std::clamp(1.0f - std::fabs(v), 0.0f, 1.0f) * 1.7f;
                const float ends = std::clamp((1.0f - std::fabs(u)) / 0.25f, 0.0f, 1.0f);
                const float a = std::clamp(across * ends, 0.0f, 1.0f);
                tex->SetPixel(x, y, {255, 244, 205, static_cast<std::uint8_t>(std::lround(255.0f * a))});
            }
        }
        tex->name = "JoinGlow";
        return Sprite::Whole(tex, static_cast<float>(kW));
    }();
    return sprite;
}

JoinGlow* JoinGlow::Play(const glm::vec3& a, const glm::vec3& b) {
    if (Alive() >= kMaxAlive) {
        return nullptr;
    }
    const glm::vec3 step = b - a;
    // The quarter turn lays the streak across the line between centres: a step of (1, 0) gives 90
    // degrees, an upright seam.
    const float seamDeg = std::atan2(step.y, step.x) * 57.2957795f + 90.0f;
    GameObject& o = World::Current().CreateObject("JoinGlow");
    o.transform().SetPosition({(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, std::min(a.z, b.z)});
    o.transform().SetRotation(Transform::AngleZ(seamDeg));
    auto& sr = o.AddComponent<SpriteRenderer>();
    sr.sprite = StreakSprite();
    sr.drawSize = glm::vec2(kLength, kThickness);
    sr.sortingOrder = kSortingOrder;
    sr.color.a = 0.0f;
    auto& glow = o.AddComponent<JoinGlow>();
    glow.renderer_ = &sr;
    live_.emplace_back(&glow);
    return &glow;
}

void JoinGlow::Update() {
    age_ += Time::deltaTime();
    if (renderer_) {
        renderer_->color.a = kPeakAlpha * Envelope(age_);
    }
    if (age_ >= kDurationSec) {
        if (renderer_) {
            renderer_->SetEnabled(false);
        }
        World::Current().Destroy(gameObject());
    }
}

int JoinGlow::Alive() {
    // Faded glows are dropped by age too, so one whose object still exists takes no place under
    // the cap.
    std::erase_if(live_, [](const Ref<JoinGlow>& g) { return !g.get() || g->age_ >= kDurationSec; });
    return static_cast<int>(live_.size());
}

}  // namespace pm
