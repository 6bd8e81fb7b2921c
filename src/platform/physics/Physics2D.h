// 2D colliders on objects and the queries the board needs: ray casts that return every hit
// nearest first, and point queries. Colliders live in world space through their transforms,
// so rotation, scale and mirroring apply.
//
// The queries keep, per collider, its world outline and bounds, remade only when its world
// matrix or its local outline differs from the ones they were made from (pieces move every
// frame while dragged, so nothing is trusted between queries). The transform's change count
// tells an unmoved collider without computing its matrix; a moved one is compared bit for bit. A query first
// tests those bounds and runs the exact test only on the colliders whose bounds it touches.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "platform/core/Component.h"

namespace pm {

class Collider2D : public Component {
public:
    // The collider's outline in its object's local space, counter-clockwise or not.
    std::vector<glm::vec2> LocalPolygon() const;
    // Writes the local outline into `out` (replacing its contents).
    virtual void FillLocalPolygon(std::vector<glm::vec2>& out) const = 0;
    // Whether the local outline is bit for bit `kept` (a quick check for the kept shape).
    virtual bool LocalPolygonIs(const std::vector<glm::vec2>& kept) const;

    // These three work from the transform as it is now, with no cache.
    std::vector<glm::vec2> WorldPolygon() const;
    bool OverlapPoint(glm::vec2 worldPoint) const;
    // Distance along the unit direction `dir` at which the ray from `origin` enters the collider
    // (0 when it starts inside), if it does so within `maxDistance`.
    std::optional<float> Raycast(glm::vec2 origin, glm::vec2 dir, float maxDistance) const;

    // The world outline and its bounds kept for the queries, brought up to date first.
    struct WorldShape {
        std::vector<glm::vec2> local;
        std::vector<glm::vec2> world;
        glm::mat4 matrix{0.0f};
        // The transform's change count when `matrix` was read.
        std::uint64_t transformCount = 0;
        glm::vec2 min{0.0f};
        glm::vec2 max{0.0f};
        bool valid = false;
    };
    const WorldShape& CurrentShape() const;

    // Colliders that are active and enabled, in the order they became so.
    static const std::vector<Collider2D*>& ActiveColliders();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    mutable WorldShape shape_;
    // The owner's transform, which lives as long as the collider.
    mutable const Transform* transform_ = nullptr;
};

class BoxCollider2D : public Collider2D {
public:
    glm::vec2 size{1.0f, 1.0f};
    glm::vec2 offset{0.0f, 0.0f};
    void FillLocalPolygon(std::vector<glm::vec2>& out) const override;
    bool LocalPolygonIs(const std::vector<glm::vec2>& kept) const override;
};

class PolygonCollider2D : public Collider2D {
public:
    std::vector<glm::vec2> points;
    void FillLocalPolygon(std::vector<glm::vec2>& out) const override {
        out.assign(points.begin(), points.end());
    }
    bool LocalPolygonIs(const std::vector<glm::vec2>& kept) const override;
};

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    glm::vec2 point{0.0f};
    float distance = 0.0f;
};

namespace Physics2D {
// Every enabled collider on an active object that the ray meets within `distance`, nearest
// first. `direction` need not be normalised; a zero direction or zero distance tests the origin.
std::vector<RaycastHit2D> RaycastAll(glm::vec2 origin, glm::vec2 direction, float distance);
// Every enabled collider on an active object containing the point.
std::vector<Collider2D*> OverlapPointAll(glm::vec2 point);
}  // namespace Physics2D

}  // namespace pm
