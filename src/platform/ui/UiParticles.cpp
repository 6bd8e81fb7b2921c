/*
 * Simulates short-lived sprites and draws them either as world objects or as quads in a canvas
 * mesh. Both effects own a ParticleSim, step it from Update and read size and colour back through
 * SizeOf and ColorOf. The world effect must call Sync after a change to the simulation, to match
 * its child objects to the live particles. The canvas effect keeps no objects and builds its quads
 * from the particle list in Populate.
 */
#include "platform/ui/UiParticles.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UiArt.h"

namespace pm::ui {

// --- Simulation -------------------------------------------------------------------------------

void ParticleSim::Play(Random& random) {
    // A lone burst has nothing more to emit; a stream or a repeating burst runs on.
    emitting_ = settings.ratePerSec > 0.0f || settings.looping;
    // Restarts the stream's clock but leaves live particles flying, so playing again adds a burst
    // on top of them. Ids carry on counting, so old and new particles stay distinct.
    streamSec_ = 0.0f;
    emitCarry_ = 0.0f;
    Emit(settings.burstCount, random);
}

void ParticleSim::Stop(bool clear) {
    emitting_ = false;
    if (clear) {
        particles_.clear();
    }
}

// Each particle takes its random numbers in a fixed order, so reordering these lines changes what
// a given seed produces.
void ParticleSim::Emit(int count, Random& random) {
    const ParticleSettings& s = settings;
    for (int i = 0; i < count; ++i) {
        Particle p;
        p.id = nextId_++;
        // The spread is centred on the direction: 90 with a spread of 60 gives angles from 60 to
        // 120 degrees.
        const float angle = glm::radians(s.directionDeg + random.Range(-0.5f, 0.5f) * s.spreadDeg);
        const float speed = random.Range(s.speedMin, s.speedMax);
        p.velocity = glm::vec2(std::cos(angle), std::sin(angle)) * speed;
        p.position = {random.Range(-s.emitHalfExtent.x, s.emitHalfExtent.x),
                      random.Range(-s.emitHalfExtent.y, s.emitHalfExtent.y)};
        p.lifetimeSec = random.Range(s.lifetimeMinSec, s.lifetimeMaxSec);
        p.size = random.Range(s.sizeMin, s.sizeMax);
        p.spinDeg = random.Range(s.spinMinDeg, s.spinMaxDeg);
        // Only spinning particles start at a random angle; the others stay upright.
        p.angleDeg = p.spinDeg != 0.0f ? random.Range(0.0f, 360.0f) : 0.0f;
        particles_.push_back(p);
    }
}

// Live particles move and expire before new ones are emitted, so a newborn is first seen at its
// starting point with its full lifetime ahead.
void ParticleSim::Step(float dt, Random& random) {
    for (Particle& p : particles_) {
        p.ageSec += dt;
        p.velocity += settings.gravity * dt;
        p.position += p.velocity * dt;
        p.angleDeg += p.spinDeg * dt;
    }
    // Stable: drawn objects follow the particles in order.
    std::erase_if(particles_, [](const Particle& p) { return p.ageSec >= p.lifetimeSec; });
    if (!emitting_) {
        return;
    }
    streamSec_ += dt;
    if (settings.ratePerSec > 0.0f) {
        // Carries the fraction of a particle over to the next step, so low rates still emit. At 30
        // per second and steps of 0.02 s, the carry is 0.6, then 1.2, which emits one and keeps
        // 0.2.
        emitCarry_ += settings.ratePerSec * dt;
        const int n = static_cast<int>(std::floor(emitCarry_));
        emitCarry_ -= static_cast<float>(n);
        Emit(n, random);
    }
    if (streamSec_ >= settings.durationSec) {
        // Subtracting the duration keeps the overshoot, so loops do not drift: 1.02 s into a 1 s
        // loop carries on from 0.02. A duration of zero ends the stream instead of bursting on
        // every step.
        if (settings.looping && settings.durationSec > 0.0f) {
            streamSec_ -= settings.durationSec;
            Emit(settings.burstCount, random);
        } else {
            emitting_ = false;
        }
    }
}

// Goes linearly from the birth size to the end factor: size 40 with factor 0.5 is 30 at half its
// life.
float ParticleSim::SizeOf(const Particle& p) const {
    return p.size * (1.0f + (settings.endSizeFactor - 1.0f) * std::clamp(p.life(), 0.0f, 1.0f));
}

Color ParticleSim::ColorOf(const Particle& p) const {
    Color c = settings.startColor;
    if (settings.fadeOut) {
        c.a *= 1.0f - std::clamp(p.life(), 0.0f, 1.0f);
    }
    return c;
}

// --- World effect -----------------------------------------------------------------------------

void ParticleEffect::Start() {
    if (playOnStart) {
        Play();
    }
}

void ParticleEffect::Play() {
    if (!sim_.settings.sprite) {
        sim_.settings.sprite = Art::SoftDot(32);
    }
    sim_.Play(Random::Global());
    // Creates the burst's objects at once instead of waiting for the next Update.
    Sync();
}

void ParticleEffect::Stop(bool clear) {
    sim_.Stop(clear);
    Sync();
}

void ParticleEffect::Update() {
    // Objects still drawn keep this running after the last particle dies, so that Sync can remove
    // them.
    if (!sim_.isAlive() && drawn_.empty()) {
        return;
    }
    sim_.Step(Time::deltaTime(), Random::Global());
    Sync();
}

// Clears the simulation before Sync, so no particle objects are left behind while the effect is
// disabled.
void ParticleEffect::OnDisable() {
    sim_.Stop(true);
    Sync();
}

// Walks particles and drawn objects side by side. Both are in rising id order, since new particles
// go at the end and removal keeps the order. With 1, 2, 3 drawn and 2, 3, 4 alive, it destroys 1,
// reuses 2 and 3 and creates 4. Sorting the particles differently would destroy objects still in
// use.
void ParticleEffect::Sync() {
    World& world = World::Current();
    std::vector<Drawn> next;
    next.reserve(sim_.particles().size());
    std::size_t j = 0;
    for (const Particle& p : sim_.particles()) {
        // Entries before this particle's belong to particles that died.
        while (j < drawn_.size() && drawn_[j].particle != p.id) {
            if (GameObject* o = drawn_[j].object.get()) {
                world.Destroy(*o);
            }
            ++j;
        }
        Drawn d;
        if (j < drawn_.size()) {
            d = drawn_[j++];
        }
        // Null for a new particle, and also when its object was destroyed elsewhere; either way a
        // fresh one is made.
        GameObject* object = d.object.get();
        if (!object) {
            object = &world.CreateObject("Particle", &transform());
            auto& sr = object->AddComponent<SpriteRenderer>();
            sr.sprite = sim_.settings.sprite;
            sr.sortingOrder = sortingOrder;
            d = {p.id, Ref<GameObject>(object)};
        }
        Transform& t = object->transform();
        t.SetLocalPosition({p.position, 0.0f});
        t.SetLocalRotation(Transform::AngleZ(p.angleDeg));
        if (auto* sr = object->GetComponent<SpriteRenderer>()) {
            const float size = sim_.SizeOf(p);
            sr->drawSize = glm::vec2(size, size);
            sr->color = sim_.ColorOf(p);
        }
        next.push_back(d);
    }
    // What is left over belongs to dead particles with no live one after them, or to all of them
    // after a clear.
    for (; j < drawn_.size(); ++j) {
        if (GameObject* o = drawn_[j].object.get()) {
            world.Destroy(*o);
        }
    }
    drawn_ = std::move(next);
}

// --- Canvas effect ----------------------------------------------------------------------------

UiParticleEffect::UiParticleEffect() {
    raycastTarget = false;
    // The shared defaults suit world units; on a canvas the same motion needs far larger numbers.
    ParticleSettings& s = sim_.settings;
    s.speedMin = 300.0f;
    s.speedMax = 600.0f;
    s.gravity = {0.0f, -900.0f};
    s.sizeMin = 24.0f;
    s.sizeMax = 40.0f;
}

void UiParticleEffect::Start() {
    if (playOnStart) {
        Play();
    }
}

void UiParticleEffect::Play() {
    if (!sim_.settings.sprite) {
        sim_.settings.sprite = Art::SoftDot(32);
    }
    sim_.Play(Random::Global());
}

void UiParticleEffect::Stop(bool clear) {
    sim_.Stop(clear);
}

void UiParticleEffect::Update() {
    if (sim_.isAlive()) {
        sim_.Step(Time::deltaTime(), Random::Global());
    }
}

const Texture* UiParticleEffect::texture() const {
    const auto& sprite = sim_.settings.sprite;
    return sprite ? sprite->texture.get() : nullptr;
}

void UiParticleEffect::Populate(UiMesh& mesh, const RectF&, const DrawContext&) {
    glm::vec2 uv0(0.0f), uv1(1.0f);
    if (const auto& sprite = sim_.settings.sprite; sprite && sprite->texture && !sprite->texture->empty()) {
        const float tw = static_cast<float>(sprite->texture->width());
        const float th = static_cast<float>(sprite->texture->height());
        // Turns the sprite's pixel rectangle into texture fractions, so a sprite from an atlas
        // shows only its own part. Without a usable texture, the full 0 to 1 range stays.
        uv0 = {sprite->rect.x / tw, sprite->rect.y / th};
        uv1 = {(sprite->rect.x + sprite->rect.w) / tw, (sprite->rect.y + sprite->rect.h) / th};
    }
    // Particles sit around the rect's pivot, the emitter's point.
    for (const Particle& p : sim_.particles()) {
        const float half = sim_.SizeOf(p) * 0.5f;
        const Color c = sim_.ColorOf(p);
        const float a = glm::radians(p.angleDeg);
        // Half-edges of the rotated square; the second is the first turned by 90 degrees. At angle
        // 0 and half 10 they are (10, 0) and (0, 10), so the corners run from (-10, -10)
        // counter-clockwise.
        const glm::vec2 ax(std::cos(a) * half, std::sin(a) * half);
        const glm::vec2 ay(-ax.y, ax.x);
        mesh.AddConvex({{p.position - ax - ay, {uv0.x, uv0.y}, c},
                        {p.position + ax - ay, {uv1.x, uv0.y}, c},
                        {p.position + ax + ay, {uv1.x, uv1.y}, c},
                        {p.position - ax + ay, {uv0.x, uv1.y}, c}});
    }
}

}  // namespace pm::ui
