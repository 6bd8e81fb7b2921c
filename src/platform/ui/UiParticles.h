// A small particle effect: a burst (and optionally a steady stream) of sprites that fly out with
// a speed and direction, fall under gravity, spin, shrink and fade over their lifetime.
//
// ParticleEffect draws in the world: each live particle is a child object with a SpriteRenderer,
// so it moves with the emitter and goes when the emitter goes; units are world units.
// UiParticleEffect draws on a canvas, inside its own rect's space; units are canvas units.
// Both simulate in their Update with the frame time and draw their random numbers from the game's
// seedable generator.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/render/Color.h"
#include "platform/render/Sprite.h"
#include "platform/ui/UiGraphic.h"

namespace pm {
class GameObject;
class Random;
}  // namespace pm

namespace pm::ui {

struct ParticleSettings {
    int burstCount = 12;       // particles emitted at once by Play()
    float ratePerSec = 0.0f;   // then this many per second while playing
    float durationSec = 1.0f;  // how long the stream runs
    bool looping = false;      // the stream starts over (with a new burst) after durationSec
    float lifetimeMinSec = 0.6f, lifetimeMaxSec = 1.0f;
    float speedMin = 2.0f, speedMax = 4.0f;      // units per second
    float directionDeg = 90.0f;                  // centre of the emission cone, 0 = right, 90 = up
    float spreadDeg = 360.0f;                    // full width of the cone
    glm::vec2 gravity{0.0f, -6.0f};              // units per second²
    glm::vec2 emitHalfExtent{0.0f, 0.0f};        // particles start anywhere in this box around the emitter
    float sizeMin = 0.2f, sizeMax = 0.4f;        // units at birth
    float endSizeFactor = 1.0f;                  // size at death ÷ size at birth
    float spinMinDeg = 0.0f, spinMaxDeg = 0.0f;  // degrees per second
    Color startColor = Color::white;
    bool fadeOut = true;  // alpha goes to 0 over the lifetime
    std::shared_ptr<Sprite> sprite;
};

struct Particle {
    std::uint32_t id = 0;  // unique within its effect, so drawn objects can follow particles
    glm::vec2 position{0.0f};
    glm::vec2 velocity{0.0f};
    float ageSec = 0.0f;
    float lifetimeSec = 1.0f;
    float size = 1.0f;
    float angleDeg = 0.0f;
    float spinDeg = 0.0f;

    float life() const { return lifetimeSec > 0.0f ? ageSec / lifetimeSec : 1.0f; }
};

// The simulation both effects share.
class ParticleSim {
public:
    ParticleSettings settings;

    void Play(Random& random);
    // Stops emitting; with clear, the live particles go at once too.
    void Stop(bool clear);
    void Step(float dt, Random& random);

    const std::vector<Particle>& particles() const { return particles_; }
    bool isEmitting() const { return emitting_; }
    // Emitting, or particles still alive.
    bool isAlive() const { return emitting_ || !particles_.empty(); }
    float SizeOf(const Particle& p) const;
    Color ColorOf(const Particle& p) const;

private:
    void Emit(int count, Random& random);
    std::vector<Particle> particles_;
    bool emitting_ = false;
    float streamSec_ = 0.0f;
    float emitCarry_ = 0.0f;
    std::uint32_t nextId_ = 1;
};

class ParticleEffect : public Component {
public:
    ParticleSettings& settings() { return sim_.settings; }
    bool playOnStart = false;
    int sortingOrder = 0;

    void Play();
    void Stop(bool clear = false);
    bool isAlive() const { return sim_.isAlive(); }
    int particleCount() const { return static_cast<int>(sim_.particles().size()); }

protected:
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    struct Drawn {
        std::uint32_t particle = 0;
        Ref<GameObject> object;
    };
    void Sync();
    ParticleSim sim_;
    std::vector<Drawn> drawn_;  // one per live particle, in the same order
};

class UiParticleEffect : public Graphic {
public:
    UiParticleEffect();
    ParticleSettings& settings() { return sim_.settings; }
    bool playOnStart = false;

    void Play();
    void Stop(bool clear = false);
    bool isAlive() const { return sim_.isAlive(); }
    int particleCount() const { return static_cast<int>(sim_.particles().size()); }

    void Populate(UiMesh& mesh, const RectF& rect, const DrawContext& context) override;
    const Texture* texture() const override;

protected:
    void Start() override;
    void Update() override;

private:
    ParticleSim sim_;
};

}  // namespace pm::ui
