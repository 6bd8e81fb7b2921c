#include "platform/physics/Physics2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace pm {
namespace {

float Cross(glm::vec2 a, glm::vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// The active colliders in activation order. A collider switched off leaves a gap, closed up the
// next time the list is read whole: a piece's check switches its own collider off and on, and
// closing each gap at once would move the whole list every time.
struct Registry {
    std::vector<Collider2D*> colliders;
    std::vector<std::uint64_t> orders;
    std::size_t gaps = 0;

    const std::vector<Collider2D*>& Compacted() {
        if (gaps > 0) {
            std::size_t out = 0;
            for (std::size_t i = 0; i < colliders.size(); ++i) {
                if (colliders[i]) {
                    colliders[out] = colliders[i];
                    orders[out] = orders[i];
                    ++out;
                }
            }
            colliders.resize(out);
            orders.resize(out);
            gaps = 0;
        }
        return colliders;
    }
    void Add(Collider2D* c, std::uint64_t order) {
        colliders.push_back(c);
        orders.push_back(order);
    }
    void Remove(Collider2D* c, std::uint64_t order) {
        const auto it = std::lower_bound(orders.begin(), orders.end(), order);
        const std::size_t at = static_cast<std::size_t>(it - orders.begin());
        if (at < colliders.size() && colliders[at] == c) {
            colliders[at] = nullptr;
            ++gaps;
            if (gaps > 64 && gaps * 2 > colliders.size()) {
                Compacted();
            }
        }
    }
};

Registry& registry() {
    static Registry* all = new Registry;
    return *all;
}

}  // namespace

const std::vector<Collider2D*>& Collider2D::ActiveColliders() {
    return registry().Compacted();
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

// Cells one world unit wide (a board piece's size); a collider spanning more than kWideCells
// cells, or without finite bounds, goes on one list that every query visits.
constexpr float kCell = 1.0f;
constexpr double kWideCells = 64.0;
// A query whose bounds cover more cells than this tests every active collider in turn.
constexpr double kManyCells = 1024.0;

bool CellRange(glm::vec2 lo, glm::vec2 hi, double limit, glm::ivec2& cellMin, glm::ivec2& cellMax) {
    if (!std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(hi.x) || !std::isfinite(hi.y)) {
        return false;
    }
    const double x0 = std::floor(static_cast<double>(lo.x) / kCell);
    const double y0 = std::floor(static_cast<double>(lo.y) / kCell);
    const double x1 = std::floor(static_cast<double>(hi.x) / kCell);
    const double y1 = std::floor(static_cast<double>(hi.y) / kCell);
    constexpr double kRange = 1 << 30;
    if ((x1 - x0 + 1.0) * (y1 - y0 + 1.0) > limit || x0 < -kRange || y0 < -kRange || x1 > kRange ||
        y1 > kRange) {
        return false;
    }
    cellMin = {static_cast<int>(x0), static_cast<int>(y0)};
    cellMax = {static_cast<int>(x1), static_cast<int>(y1)};
    return true;
}

std::uint64_t CellKey(int x, int y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
}

}  // namespace

// The colliders' places by cell, and those waiting to be looked at again.
struct ColliderGrid {
    std::unordered_map<std::uint64_t, std::vector<Collider2D*>> cells;
    std::vector<Collider2D*> wide;
    std::vector<Collider2D*> queue;
    std::uint64_t stamps = 0;
    std::uint64_t order = 0;

    static ColliderGrid& Get() {
        // Kept for the program's life: colliders may outlive static destruction.
        static ColliderGrid* grid = new ColliderGrid;
        return *grid;
    }

    void Enqueue(Collider2D* c) {
        if (!c->queued_) {
            c->queued_ = true;
            queue.push_back(c);
        }
    }

    void Remove(Collider2D* c) {
        if (!c->inGrid_) {
            return;
        }
        c->inGrid_ = false;
        if (c->wide_) {
            std::erase(wide, c);
            return;
        }
        for (int x = c->cellMin_.x; x <= c->cellMax_.x; ++x) {
            for (int y = c->cellMin_.y; y <= c->cellMax_.y; ++y) {
                auto it = cells.find(CellKey(x, y));
                if (it == cells.end()) {
                    continue;
                }
                // An emptied cell stays for the next collider to come by; they are let go when
                // they far outnumber the colliders.
                std::erase(it->second, c);
            }
        }
    }

    // Brings the collider's shape up to date and files it under the cells its bounds cover.
    void Place(Collider2D* c) {
        const Collider2D::WorldShape& shape = c->CurrentShape();
        glm::ivec2 lo, hi;
        const bool fits = CellRange(shape.min, shape.max, kWideCells, lo, hi);
        if (c->inGrid_ && (fits ? (!c->wide_ && lo == c->cellMin_ && hi == c->cellMax_) : c->wide_)) {
            return;
        }
        Remove(c);
        c->inGrid_ = true;
        c->wide_ = !fits;
        if (!fits) {
            wide.push_back(c);
            return;
        }
        c->cellMin_ = lo;
        c->cellMax_ = hi;
        if (cells.size() > 4096 && cells.size() > 16 * registry().colliders.size()) {
            std::erase_if(cells, [](const auto& cell) { return cell.second.empty(); });
        }
        for (int x = lo.x; x <= hi.x; ++x) {
            for (int y = lo.y; y <= hi.y; ++y) {
                cells[CellKey(x, y)].push_back(c);
            }
        }
    }

    // Every queued collider that is active is placed again; inactive ones are queued anew when
    // they become active.
    void Drain() {
        for (std::size_t i = 0; i < queue.size(); ++i) {
            Collider2D* c = queue[i];
            c->queued_ = false;
            if (c->order_ != 0) {
                Place(c);
            }
        }
        queue.clear();
    }

    // Calls `visit` once for each active collider whose bounds may touch `b`, in no set order;
    // false when the bounds cover too many cells, and the caller tests every collider in turn.
    template <typename Visit>
    bool ForEachNear(const Bounds& b, Visit&& visit) {
        glm::ivec2 lo, hi;
        if (!CellRange(b.min, b.max, kManyCells, lo, hi)) {
            return false;
        }
        const std::uint64_t stamp = ++stamps;
        auto see = [&](Collider2D* c) {
            if (c->visit_ == stamp || c->order_ == 0) {
                return;
            }
            c->visit_ = stamp;
            if (MayTouch(c->shape_, b)) {
                visit(c);
            }
        };
        for (Collider2D* c : wide) {
            see(c);
        }
        for (int x = lo.x; x <= hi.x; ++x) {
            for (int y = lo.y; y <= hi.y; ++y) {
                auto it = cells.find(CellKey(x, y));
                if (it != cells.end()) {
                    for (Collider2D* c : it->second) {
                        see(c);
                    }
                }
            }
        }
        return true;
    }
};

namespace {}  // namespace

Collider2D::~Collider2D() {
    ColliderGrid& grid = ColliderGrid::Get();
    if (order_ != 0) {
        registry().Remove(this, order_);
    }
    grid.Remove(this);
    if (queued_) {
        std::erase(grid.queue, this);
    }
    if (watched_) {
        watched_->RemoveWatcher(this);
    }
}

void Collider2D::OnEnable() {
    ColliderGrid& grid = ColliderGrid::Get();
    order_ = ++grid.order;
    registry().Add(this, order_);
    if (!watched_) {
        // Watched from now to the end: a switched-off collider is only queued again.
        watched_ = &transform();
        watched_->AddWatcher(this);
    }
    grid.Enqueue(this);
}

void Collider2D::OnDisable() {
    registry().Remove(this, order_);
    order_ = 0;
}

void Collider2D::OutlineChanged() {
    ColliderGrid::Get().Enqueue(this);
}

void BoxCollider2D::SetSize(glm::vec2 size) {
    size_ = size;
    OutlineChanged();
}

void BoxCollider2D::SetOffset(glm::vec2 offset) {
    offset_ = offset;
    OutlineChanged();
}

void PolygonCollider2D::SetPoints(std::vector<glm::vec2> points) {
    points_ = std::move(points);
    OutlineChanged();
}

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
    return SameBits(points_.data(), kept, points_.size());
}

bool BoxCollider2D::LocalPolygonIs(const std::vector<glm::vec2>& kept) const {
    const glm::vec2 h = size_ * 0.5f;
    const glm::vec2 corners[4] = {offset_ + glm::vec2(-h.x, -h.y), offset_ + glm::vec2(h.x, -h.y),
                                  offset_ + glm::vec2(h.x, h.y), offset_ + glm::vec2(-h.x, h.y)};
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
    const glm::vec2 h = size_ * 0.5f;
    out.clear();
    out.push_back(offset_ + glm::vec2(-h.x, -h.y));
    out.push_back(offset_ + glm::vec2(h.x, -h.y));
    out.push_back(offset_ + glm::vec2(h.x, h.y));
    out.push_back(offset_ + glm::vec2(-h.x, h.y));
}

namespace {

// Hits gathered in no set order are put in the order of testing every active collider in turn:
// activation order, then nearest first with ties kept in that order.
void OrderHits(std::vector<RaycastHit2D>& hits, bool gathered) {
    if (gathered) {
        std::sort(hits.begin(), hits.end(), [](const RaycastHit2D& a, const RaycastHit2D& b) {
            return a.collider->activeOrder() < b.collider->activeOrder();
        });
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.distance < b.distance; });
}

// A ray as the casts test it: a zero direction or distance tests its origin alone.
struct Ray {
    glm::vec2 origin{0.0f};
    glm::vec2 dir{0.0f};  // unit length, or zero
    float distance = 0.0f;
    bool pointOnly = false;
};

Ray MakeRay(glm::vec2 origin, glm::vec2 direction, float distance) {
    const float len = glm::length(direction);
    const bool pointOnly = len < 1e-12f || distance <= 0.0f;
    return {origin, pointOnly ? glm::vec2(0.0f) : direction / len, distance, pointOnly};
}

// The hit of one collider that the casts may report (an active one).
std::optional<RaycastHit2D> HitOf(Collider2D& c, const Ray& ray) {
    if (c.gameObject().destroyMarked()) {
        return std::nullopt;
    }
    const Collider2D::WorldShape& shape = c.CurrentShape();
    if (ray.pointOnly) {
        if (PolygonContains(shape.world, ray.origin)) {
            return RaycastHit2D{&c, ray.origin, 0.0f};
        }
    } else if (auto t = PolygonRaycast(shape.world, ray.origin, ray.dir, ray.distance)) {
        return RaycastHit2D{&c, ray.origin + ray.dir * *t, *t};
    }
    return std::nullopt;
}

}  // namespace

namespace Physics2D {

std::vector<RaycastHit2D> RaycastAll(glm::vec2 origin, glm::vec2 direction, float distance) {
    ColliderGrid& grid = ColliderGrid::Get();
    grid.Drain();
    std::vector<RaycastHit2D> hits;
    const Ray cast = MakeRay(origin, direction, distance);
    const glm::vec2 end = cast.pointOnly ? origin : origin + cast.dir * distance;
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
    auto test = [&](Collider2D* c) {
        if (const std::optional<RaycastHit2D> hit = HitOf(*c, cast)) {
            hits.push_back(*hit);
        }
    };
    const bool gathered = grid.ForEachNear(ray, test);
    if (!gathered) {
        for (Collider2D* c : Collider2D::ActiveColliders()) {
            if (MayTouch(c->CurrentShape(), ray)) {
                test(c);
            }
        }
    }
    OrderHits(hits, gathered);
    return hits;
}

std::optional<RaycastHit2D> Raycast(Collider2D& collider, glm::vec2 origin, glm::vec2 direction,
                                    float distance) {
    if (collider.activeOrder() == 0) {
        return std::nullopt;
    }
    return HitOf(collider, MakeRay(origin, direction, distance));
}

std::vector<Collider2D*> OverlapPointAll(glm::vec2 point) {
    ColliderGrid& grid = ColliderGrid::Get();
    grid.Drain();
    std::vector<Collider2D*> out;
    Bounds at{point, point};
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
        at = {glm::vec2(-std::numeric_limits<float>::infinity()),
              glm::vec2(std::numeric_limits<float>::infinity())};
    }
    auto test = [&](Collider2D* c) {
        if (!c->gameObject().destroyMarked() && PolygonContains(c->CurrentShape().world, point)) {
            out.push_back(c);
        }
    };
    if (grid.ForEachNear(at, test)) {
        std::sort(out.begin(), out.end(), [](const Collider2D* a, const Collider2D* b) {
            return a->activeOrder() < b->activeOrder();
        });
    } else {
        for (Collider2D* c : Collider2D::ActiveColliders()) {
            if (MayTouch(c->CurrentShape(), at)) {
                test(c);
            }
        }
    }
    return out;
}

}  // namespace Physics2D
}  // namespace pm
