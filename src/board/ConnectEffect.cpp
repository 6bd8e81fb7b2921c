/*
 * Shows a short burst of fading dots at the component's position. Play starts the Burst coroutine,
 * which creates the dots as world objects of their own, moves and fades them frame by frame, then
 * destroys them. All dots share one sprite, painted in code on first use.
 */
#include "board/ConnectEffect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/render/SpriteRenderer.h"

namespace pm {

std::shared_ptr<Sprite> ConnectEffect::DotSprite() {
    static std::shared_ptr<Sprite> sprite = [] {
        constexpr int kSize = 32;
        auto tex = std::make_shared<Texture>(kSize, kSize, TextureFormat::RGBA32);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const float dx = (x + 0.5f) / kSize * 2.0f - 1.0f;
                const float dy = (y + 0.5f) / kSize * 2.0f - 1.0f;
                const float d = std::sqrt(dx * dx + dy * dy);
                // Squared below for a soft edge: the four middle pixels have d near 0.044 and get
                // alpha 233, while d of 1 or more gives 0.
                const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
                tex->SetPixel(x, y, {255, 250, 225, static_cast<std::uint8_t>(std::lround(255.0f * a * a))});
            }
        }
        tex->name = "ConnectDot";
        return Sprite::Whole(tex, static_cast<float>(kSize));
    }();
    return sprite;
}

void ConnectEffect::Play() {
    if (!isActiveAndEnabled()) {
        return;
    }
    // The position is read once, so the dots don't follow a piece that moves during the burst.
    StartCoroutine(Burst(transform().position()));
}

Routine ConnectEffect::Burst(glm::vec3 origin) {
    World& world = World::Current();
    Random& random = Random::Global();
    struct Particle {
        Ref<GameObject> object;
        glm::vec2 velocity;
    };
    std::vector<Particle> particles;
    for (int i = 0; i < particleCount; ++i) {
        GameObject& p = world.CreateObject("Sparkle");
        auto& sr = p.AddComponent<SpriteRenderer>();
        sr.sprite = DotSprite();
        sr.sortingOrder = sortingOrder;
        const float scale = particleSize * random.Range(0.7f, 1.2f);
        p.transform().SetLocalScale({scale, scale, 1.0f});
        p.transform().SetPosition(origin);
        // Each dot strays at most 0.6 of its own sector: six dots have 60 degrees each, so
        // neighbours stay at least 24 apart.
        const float angle = (static_cast<float>(i) + random.Range(0.0f, 0.6f)) / particleCount * 6.2831853f;
        particles.push_back({Ref<GameObject>(&p),
                             glm::vec2(std::cos(angle), std::sin(angle)) * speed * random.Range(0.7f, 1.1f)});
    }
    float t = 0.0f;
    // A zero duration skips the loop, and with it the division by durationSec.
    while (t < durationSec) {
        t += Time::deltaTime();
        const float k = std::min(t / durationSec, 1.0f);
        for (Particle& p : particles) {
            // Looked up again each frame, as a dot may be destroyed while the coroutine waits.
            if (GameObject* o = p.object.get()) {
                glm::vec3 pos = o->transform().position();
                // Speed falls linearly to zero, so a dot travels roughly half of speed *
                // durationSec.
                pos += glm::vec3(p.velocity * Time::deltaTime() * (1.0f - k), 0.0f);
                o->transform().SetPosition(pos);
                if (auto* sr = o->GetComponent<SpriteRenderer>()) {
                    sr->color.a = 1.0f - k;
                }
            }
        }
        co_await NextFrame{};
    }
    for (Particle& p : particles) {
        if (GameObject* o = p.object.get()) {
            world.Destroy(*o);
        }
    }
}

}  // namespace pm
