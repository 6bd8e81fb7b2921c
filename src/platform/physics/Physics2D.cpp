#include "platform/physics/Physics2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace pm {
namespace {

float Cross(glm::vec2 a, glm::vec2 b) {
    return a.x * b.y - a.y * b.x;
}

std::vector<Collider2D*>& registry() {
    static std::vector<Collider2D*> colliders;
    return colliders;
}

}  // namespace

const std::vector<Collider2D*>& Collider2D::ActiveColliders() {
    return registry();
}

void Collider2D::OnEnable() {
    registry().push_back(this);
}

void Collider2D::OnDisable() {
    std::erase(registry(), this);
}

std::vector<glm::vec2> Collider2D::WorldPolygon() const {
    std::vector<glm::vec2> out;
    const Transform& t = transform();
    for (const glm::vec2& p : LocalPolygon()) {
        const glm::vec3 w = t.TransformPoint({p.x, p.y, 0.0f});
        out.emplace_back(w.x, w.y);
    }
    return out;
}

bool Collider2D::OverlapPoint(glm::vec2 point) const {
    const std::vector<glm::vec2> poly = WorldPolygon();
    // Even-odd rule; points on an edge count as inside within a small tolerance.
    bool inside = false;
    const std::size_t n = poly.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const glm::vec2 a = poly[i], b = poly[j];
        const glm::vec2 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        if (len2 > 0.0f) {
            const float t = std::clamp(glm::dot(point - a, ab) / len2, 0.0f, 1.0f);
            const glm::vec2 d = a + ab * t - point;
            if (glm::dot(d, d) < 1e-12f) {
                return true;
            }
        }
        if (((a.y > point.y) != (b.y > point.y)) &&
            (point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x)) {
            inside = !inside;
        }
    }
    return inside;
}

std::optional<float> Collider2D::Raycast(glm::vec2 origin, glm::vec2 dir, float maxDistance) const {
    if (OverlapPoint(origin)) {
        return 0.0f;
    }
    const std::vector<glm::vec2> poly = WorldPolygon();
    float best = std::numeric_limits<float>::infinity();
    const std::size_t n = poly.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const glm::vec2 a = poly[j];
        const glm::vec2 e = poly[i] - a;
        const float denom = Cross(dir, e);
        if (std::fabs(denom) < 1e-12f) {
            continue;
        }
        const glm::vec2 ao = a - origin;
        const float t = Cross(ao, e) / denom;    // along the ray
        const float u = Cross(ao, dir) / denom;  // along the edge
        if (t >= 0.0f && u >= -1e-6f && u <= 1.0f + 1e-6f) {
            best = std::min(best, t);
        }
    }
    if (best <= maxDistance) {
        return best;
    }
    return std::nullopt;
}

std::vector<glm::vec2> BoxCollider2D::LocalPolygon() const {
    const glm::vec2 h = size * 0.5f;
    return {offset + glm::vec2(-h.x, -h.y), offset + glm::vec2(h.x, -h.y), offset + glm::vec2(h.x, h.y),
            offset + glm::vec2(-h.x, h.y)};
}

namespace Physics2D {

std::vector<RaycastHit2D> RaycastAll(glm::vec2 origin, glm::vec2 direction, float distance) {
    std::vector<RaycastHit2D> hits;
    const float len = glm::length(direction);
    const bool pointOnly = len < 1e-12f || distance <= 0.0f;
    const glm::vec2 dir = pointOnly ? glm::vec2(0.0f) : direction / len;
    for (Collider2D* c : Collider2D::ActiveColliders()) {
        if (c->gameObject().destroyMarked()) {
            continue;
        }
        if (pointOnly) {
            if (c->OverlapPoint(origin)) {
                hits.push_back({c, origin, 0.0f});
            }
            continue;
        }
        if (auto t = c->Raycast(origin, dir, distance)) {
            hits.push_back({c, origin + dir * *t, *t});
        }
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.distance < b.distance; });
    return hits;
}

std::vector<Collider2D*> OverlapPointAll(glm::vec2 point) {
    std::vector<Collider2D*> out;
    for (Collider2D* c : Collider2D::ActiveColliders()) {
        if (!c->gameObject().destroyMarked() && c->OverlapPoint(point)) {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace Physics2D
}  // namespace pm
