// 2D colliders on objects and the queries the board needs: ray casts that return every hit
// nearest first, and point queries. Colliders live in world space through their transforms,
// so rotation, scale and mirroring apply.
//
// The queries keep, per collider, its world outline and bounds, and a grid of those bounds. A
// collider is looked at again only when its transform reports that its world matrix may have
// changed, its outline is set, or it becomes active; it is then remade if its matrix or outline
// differs bit for bit from the ones its shape was made from. A query visits the grid cells its
// own bounds cover, tests the bounds there and runs the exact test only where they touch, and
// gives its results in the order a test of every active collider in turn would.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace pm {

class Collider2D : public Component, private TransformWatcher {
public:
    ~Collider2D() override;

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
    // Grows with each collider that becomes active and enabled; 0 while this one is not.
    std::uint64_t activeOrder() const { return order_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    // A subclass calls this whenever what FillLocalPolygon gives changes.
    void OutlineChanged();

private:
    friend struct ColliderGrid;
    void TransformMayHaveMoved() override { OutlineChanged(); }

    mutable WorldShape shape_;
    // The owner's transform, which lives as long as the collider.
    mutable const Transform* transform_ = nullptr;
    std::uint64_t order_ = 0;
    Transform* watched_ = nullptr;
    // Waiting to be looked at again by the next query.
    bool queued_ = false;
    // Where the grid holds it: the cells from `cellMin` to `cellMax`, or the list of colliders
    // too wide for cells.
    bool inGrid_ = false;
    bool wide_ = false;
    glm::ivec2 cellMin_{0};
    glm::ivec2 cellMax_{0};
    // The query that visited it last.
    std::uint64_t visit_ = 0;
};

class BoxCollider2D : public Collider2D {
public:
    glm::vec2 size() const { return size_; }
    glm::vec2 offset() const { return offset_; }
    void SetSize(glm::vec2 size);
    void SetOffset(glm::vec2 offset);
    void FillLocalPolygon(std::vector<glm::vec2>& out) const override;
    bool LocalPolygonIs(const std::vector<glm::vec2>& kept) const override;

private:
    glm::vec2 size_{1.0f, 1.0f};
    glm::vec2 offset_{0.0f, 0.0f};
};

class PolygonCollider2D : public Collider2D {
public:
    const std::vector<glm::vec2>& points() const { return points_; }
    void SetPoints(std::vector<glm::vec2> points);
    void FillLocalPolygon(std::vector<glm::vec2>& out) const override {
        out.assign(points_.begin(), points_.end());
    }
    bool LocalPolygonIs(const std::vector<glm::vec2>& kept) const override;

private:
    std::vector<glm::vec2> points_;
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
// The hit RaycastAll would report for `collider`, found without looking at any other (nor
// bringing the others' places up to date): for a caller that wants one collider only.
std::optional<RaycastHit2D> Raycast(Collider2D& collider, glm::vec2 origin, glm::vec2 direction,
                                    float distance);
// Every enabled collider on an active object containing the point.
std::vector<Collider2D*> OverlapPointAll(glm::vec2 point);
}  // namespace Physics2D

}  // namespace pm
