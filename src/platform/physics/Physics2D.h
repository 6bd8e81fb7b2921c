// 2D colliders on objects and the queries the board needs: ray casts that return every hit
// nearest first, and point queries. Colliders live in world space through their transforms,
// so rotation, scale and mirroring apply.
#pragma once

#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Component.h"

namespace pm {

class Collider2D : public Component {
public:
    // The collider's outline in its object's local space, counter-clockwise or not.
    virtual std::vector<glm::vec2> LocalPolygon() const = 0;

    std::vector<glm::vec2> WorldPolygon() const;
    bool OverlapPoint(glm::vec2 worldPoint) const;
    // Distance along the unit direction `dir` at which the ray from `origin` enters the collider
    // (0 when it starts inside), if it does so within `maxDistance`.
    std::optional<float> Raycast(glm::vec2 origin, glm::vec2 dir, float maxDistance) const;

    // Colliders that are active and enabled, in the order they became so.
    static const std::vector<Collider2D*>& ActiveColliders();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

class BoxCollider2D : public Collider2D {
public:
    glm::vec2 size{1.0f, 1.0f};
    glm::vec2 offset{0.0f, 0.0f};
    std::vector<glm::vec2> LocalPolygon() const override;
};

class PolygonCollider2D : public Collider2D {
public:
    std::vector<glm::vec2> points;
    std::vector<glm::vec2> LocalPolygon() const override { return points; }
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
