#include "platform/physics/Physics2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

namespace {

void ToWorld(const glm::mat4& m, const std::vector<glm::vec2>& local, std::vector<glm::vec2>& out) {
    out.clear();
    for (const glm::vec2& p : local) {
        const glm::vec3 w = glm::vec3(m * glm::vec4(p.x, p.y, 0.0f, 1.0f));
        out.emplace_back(w.x, w.y);
    }
}

bool PolygonContains(const std::vector<glm::vec2>& poly, glm::vec2 point) {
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

std::optional<float> PolygonRaycast(const std::vector<glm::vec2>& poly, glm::vec2 origin, glm::vec2 dir,
                                    float maxDistance) {
    if (PolygonContains(poly, origin)) {
        return 0.0f;
    }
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

// Axis-aligned bounds, widened well past the exact tests' tolerances and float rounding, so
// that a test the bounds reject could not have succeeded.
struct Bounds {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
};

float Margin(glm::vec2 lo, glm::vec2 hi) {
    const float extent = std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(hi.x), std::fabs(hi.y)});
    return 1e-3f + extent * 1e-5f;
}

// False only when the two boxes are certainly apart; anything not finite never rejects.
bool MayTouch(const Collider2D::WorldShape& s, const Bounds& b) {
    return !(b.max.x < s.min.x || b.min.x > s.max.x || b.max.y < s.min.y || b.min.y > s.max.y);
}

}  // namespace

std::vector<glm::vec2> Collider2D::LocalPolygon() const {
    std::vector<glm::vec2> out;
    FillLocalPolygon(out);
    return out;
}

std::vector<glm::vec2> Collider2D::WorldPolygon() const {
    std::vector<glm::vec2> out;
    ToWorld(transform().localToWorld(), LocalPolygon(), out);
    return out;
}

bool Collider2D::OverlapPoint(glm::vec2 point) const {
    return PolygonContains(WorldPolygon(), point);
}

std::optional<float> Collider2D::Raycast(glm::vec2 origin, glm::vec2 dir, float maxDistance) const {
    return PolygonRaycast(WorldPolygon(), origin, dir, maxDistance);
}

namespace {
bool SameBits(const glm::vec2* a, const std::vector<glm::vec2>& kept, std::size_t n) {
    return kept.size() == n && (n == 0 || std::memcmp(a, kept.data(), n * sizeof(glm::vec2)) == 0);
}
}  // namespace

bool Collider2D::LocalPolygonIs(const std::vector<glm::vec2>& kept) const {
    static thread_local std::vector<glm::vec2> scratch;
    FillLocalPolygon(scratch);
    return SameBits(scratch.data(), kept, scratch.size());
}

bool PolygonCollider2D::LocalPolygonIs(const std::vector<glm::vec2>& kept) const {
    return SameBits(points.data(), kept, points.size());
}

bool BoxCollider2D::LocalPolygonIs(const std::vector<glm::vec2>& kept) const {
    const glm::vec2 h = size * 0.5f;
    const glm::vec2 corners[4] = {offset + glm::vec2(-h.x, -h.y), offset + glm::vec2(h.x, -h.y),
                                  offset + glm::vec2(h.x, h.y), offset + glm::vec2(-h.x, h.y)};
    return SameBits(corners, kept, 4);
}

const Collider2D::WorldShape& Collider2D::CurrentShape() const {
    if (!transform_) {
        transform_ = &transform();
    }
    if (shape_.valid && transform_->changeCount() == shape_.transformCount && LocalPolygonIs(shape_.local)) {
        return shape_;
    }
    const glm::mat4& m = transform_->localToWorld();
    shape_.transformCount = transform_->changeCount();
    if (shape_.valid && std::memcmp(&m, &shape_.matrix, sizeof(glm::mat4)) == 0 &&
        LocalPolygonIs(shape_.local)) {
        return shape_;
    }
    FillLocalPolygon(shape_.local);
    shape_.matrix = m;
    ToWorld(m, shape_.local, shape_.world);
    glm::vec2 lo(std::numeric_limits<float>::infinity());
    glm::vec2 hi(-std::numeric_limits<float>::infinity());
    bool finite = true;
    for (const glm::vec2& p : shape_.world) {
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    if (!finite || shape_.world.empty()) {
        // Nothing to bound by: every query runs the exact test.
        lo = glm::vec2(-std::numeric_limits<float>::infinity());
        hi = glm::vec2(std::numeric_limits<float>::infinity());
    } else {
        const float margin = Margin(lo, hi);
        lo -= glm::vec2(margin);
        hi += glm::vec2(margin);
    }
    shape_.min = lo;
    shape_.max = hi;
    shape_.valid = true;
    return shape_;
}

void BoxCollider2D::FillLocalPolygon(std::vector<glm::vec2>& out) const {
    const glm::vec2 h = size * 0.5f;
    out.clear();
    out.push_back(offset + glm::vec2(-h.x, -h.y));
    out.push_back(offset + glm::vec2(h.x, -h.y));
    out.push_back(offset + glm::vec2(h.x, h.y));
    out.push_back(offset + glm::vec2(-h.x, h.y));
}

namespace Physics2D {

std::vector<RaycastHit2D> RaycastAll(glm::vec2 origin, glm::vec2 direction, float distance) {
    std::vector<RaycastHit2D> hits;
    const float len = glm::length(direction);
    const bool pointOnly = len < 1e-12f || distance <= 0.0f;
    const glm::vec2 dir = pointOnly ? glm::vec2(0.0f) : direction / len;
    const glm::vec2 end = pointOnly ? origin : origin + dir * distance;
    // The ray's bounds; a ray without finite bounds is tested against every collider.
    Bounds ray{glm::min(origin, end), glm::max(origin, end)};
    if (!std::isfinite(ray.min.x) || !std::isfinite(ray.min.y) || !std::isfinite(ray.max.x) ||
        !std::isfinite(ray.max.y)) {
        ray = {glm::vec2(-std::numeric_limits<float>::infinity()),
               glm::vec2(std::numeric_limits<float>::infinity())};
    } else {
        const float margin = Margin(ray.min, ray.max);
        ray.min -= glm::vec2(margin);
        ray.max += glm::vec2(margin);
    }
    for (Collider2D* c : Collider2D::ActiveColliders()) {
        // The bounds go first: most colliders are far from a short ray.
        const Collider2D::WorldShape& shape = c->CurrentShape();
        if (!MayTouch(shape, ray) || c->gameObject().destroyMarked()) {
            continue;
        }
        if (pointOnly) {
            if (PolygonContains(shape.world, origin)) {
                hits.push_back({c, origin, 0.0f});
            }
            continue;
        }
        if (auto t = PolygonRaycast(shape.world, origin, dir, distance)) {
            hits.push_back({c, origin + dir * *t, *t});
        }
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.distance < b.distance; });
    return hits;
}

std::vector<Collider2D*> OverlapPointAll(glm::vec2 point) {
    std::vector<Collider2D*> out;
    Bounds at{point, point};
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
        at = {glm::vec2(-std::numeric_limits<float>::infinity()),
              glm::vec2(std::numeric_limits<float>::infinity())};
    }
    for (Collider2D* c : Collider2D::ActiveColliders()) {
        const Collider2D::WorldShape& shape = c->CurrentShape();
        if (MayTouch(shape, at) && !c->gameObject().destroyMarked() && PolygonContains(shape.world, point)) {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace Physics2D
}  // namespace pm
