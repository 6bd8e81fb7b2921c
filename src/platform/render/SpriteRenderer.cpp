/*
 * Keeps a registry of the enabled sprite renderers, turns it into a sorted draw list, and works
 * out where a sprite lies in the world and on screen. OnEnable and OnDisable add and remove
 * entries; DrawList filters and sorts them. The screen rectangle is the bounding box of the four
 * world corners after the main camera projects them.
 */
#include "platform/render/SpriteRenderer.h"

#include <algorithm>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"

namespace pm {

// Holds raw pointers, so an entry must leave before its renderer dies. Each entry's registryIndex_
// is its position in the vector.
struct SpriteRegistry {
    std::vector<SpriteRenderer*> enabled;
    std::uint64_t next = 1;
    static SpriteRegistry& Get() {
        static SpriteRegistry r;
        return r;
    }
};

// The registry's order does not matter (the draw list is sorted), so a sprite leaves it by
// swapping with the last one: switching off thousands of sprites at a scene change stays cheap.
void SpriteRenderer::OnEnable() {
    auto& r = SpriteRegistry::Get();
    // Given at the first enable and then kept, so switching a sprite off and on does not change
    // its place among equal orders.
    if (creationIndex_ == 0) {
        creationIndex_ = r.next++;
    }
    if (registryIndex_ < 0) {
        registryIndex_ = static_cast<int>(r.enabled.size());
        r.enabled.push_back(this);
    }
}

void SpriteRenderer::OnDisable() {
    auto& list = SpriteRegistry::Get().enabled;
    if (registryIndex_ < 0 || registryIndex_ >= static_cast<int>(list.size()) ||
        list[registryIndex_] != this) {
        registryIndex_ = -1;
        return;
    }
    SpriteRenderer* last = list.back();
    list[static_cast<std::size_t>(registryIndex_)] = last;
    // Comes before this index is cleared: when this sprite is itself the last entry, the final -1
    // must win.
    last->registryIndex_ = registryIndex_;
    list.pop_back();
    registryIndex_ = -1;
}

void SpriteRenderer::OnDestroy() {
    OnDisable();
}

void SpriteRenderer::DrawList(std::vector<SpriteRenderer*>& list) {
    list.clear();
    for (SpriteRenderer* s : SpriteRegistry::Get().enabled) {
        if (s->sprite && s->sprite->texture && !s->gameObject().destroyMarked()) {
            list.push_back(s);
        }
    }
    std::sort(list.begin(), list.end(), [](const SpriteRenderer* a, const SpriteRenderer* b) {
        if (a->sortingOrder != b->sortingOrder) {
            return a->sortingOrder < b->sortingOrder;
        }
        // Creation indices are unique, so the unstable std::sort still gives one fixed order.
        return a->creationIndex_ < b->creationIndex_;
    });
}

std::vector<SpriteRenderer*> SpriteRenderer::DrawList() {
    std::vector<SpriteRenderer*> list;
    DrawList(list);
    return list;
}

std::array<glm::vec3, 4> SpriteRenderer::WorldCorners() const {
    std::array<glm::vec3, 4> out{};
    if (!sprite) {
        return out;
    }
    const glm::vec2 size = drawSize ? *drawSize : sprite->sizeUnits();
    // A 200 × 100 pixel sprite at 100 pixels per unit with a centred pivot spans (-1, -0.5) to (1,
    // 0.5).
    const glm::vec2 lo = -sprite->pivot * size;
    const glm::vec2 hi = lo + size;
    const Transform& t = transform();
    out[0] = t.TransformPoint({lo.x, lo.y, 0.0f});
    out[1] = t.TransformPoint({hi.x, lo.y, 0.0f});
    out[2] = t.TransformPoint({hi.x, hi.y, 0.0f});
    out[3] = t.TransformPoint({lo.x, hi.y, 0.0f});
    return out;
}

std::optional<ScreenRect> SpriteRenderer::screenRect() const {
    Camera* cam = Camera::main();
    if (!sprite || !cam || !isActiveAndEnabled()) {
        return std::nullopt;
    }
    const float h = static_cast<float>(World::Current().screenHeight());
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    // Takes all four corners because rotation can put a different one at each extreme; h - s.y
    // turns the y axis over.
    for (const glm::vec3& corner : WorldCorners()) {
        const glm::vec3 s = cam->WorldToScreenPoint(corner);
        minX = std::min(minX, s.x);
        maxX = std::max(maxX, s.x);
        minY = std::min(minY, h - s.y);
        maxY = std::max(maxY, h - s.y);
    }
    return ScreenRect{minX, minY, maxX - minX, maxY - minY};
}

}  // namespace pm
