// Ray casts and point queries against colliders placed by their transforms.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/physics/Physics2D.h"

namespace pm {
namespace {

TEST(Physics2DTest, RayCastReturnsEveryHitNearestFirstAndSkipsSwitchedOffColliders) {
    World world;
    auto box = [](const char* name, glm::vec3 pos, float angle, glm::vec3 scale) -> BoxCollider2D& {
        GameObject& o = GameObject::Create(name);
        o.transform().SetPosition(pos);
        o.transform().SetRotation(Transform::AngleZ(angle));
        o.transform().SetLocalScale(scale);
        return o.AddComponent<BoxCollider2D>();
    };
    box("far", {5, 0, 0}, 0, {1, 1, 1});
    box("near", {2, 0, 0}, 45, {1, -1, 1});  // turned and mirrored
    BoxCollider2D& off = box("off", {3, 0, 0}, 0, {1, 1, 1});
    box("aside", {3, 4, 0}, 0, {1, 1, 1});
    off.SetEnabled(false);

    const auto hits = Physics2D::RaycastAll({0, 0}, {2, 0}, 10);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider->gameObject().name(), "near");
    EXPECT_NEAR(hits[0].distance, 2 - std::sqrt(0.5f), 1e-4);  // the diamond's left corner
    EXPECT_EQ(hits[1].collider->gameObject().name(), "far");
    EXPECT_NEAR(hits[1].distance, 4.5f, 1e-4);

    EXPECT_EQ(Physics2D::RaycastAll({0, 0}, {1, 0}, 1.0f).size(), 0u);  // too short
    // A zero-length cast is a point query.
    const auto at = Physics2D::RaycastAll({5.4f, 0.4f}, {0, 0}, 0);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0].collider->gameObject().name(), "far");
    EXPECT_EQ(Physics2D::OverlapPointAll({3, 0}).size(), 0u);
    off.SetEnabled(true);
    EXPECT_EQ(Physics2D::OverlapPointAll({3, 0}).size(), 1u);
}

}  // namespace
}  // namespace pm

namespace pm {
namespace {

// The queries against a brute-force oracle: every active, enabled collider tested exactly from
// its transform as it stands, no bounds, no kept outlines.
std::vector<RaycastHit2D> OracleRaycast(glm::vec2 origin, glm::vec2 direction, float distance) {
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
        } else if (auto t = c->Raycast(origin, dir, distance)) {
            hits.push_back({c, origin + dir * *t, *t});
        }
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.distance < b.distance; });
    return hits;
}

std::vector<Collider2D*> OracleOverlap(glm::vec2 p) {
    std::vector<Collider2D*> out;
    for (Collider2D* c : Collider2D::ActiveColliders()) {
        if (!c->gameObject().destroyMarked() && c->OverlapPoint(p)) {
            out.push_back(c);
        }
    }
    return out;
}

TEST(Physics2DTest, QueriesMatchABruteForceOracleThroughMovesTurnsAndEdits) {
    World world;
    std::mt19937 rng(1234);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<Collider2D*> all;
    std::vector<GameObject*> roots;
    for (int i = 0; i < 120; ++i) {
        GameObject& o = GameObject::Create("c" + std::to_string(i));
        o.transform().SetPosition({uni(-6, 6), uni(-6, 6), 0});
        o.transform().SetRotation(Transform::AngleZ(uni(0, 360)));
        o.transform().SetLocalScale({uni(0.2f, 1.5f) * (i % 7 == 0 ? -1.0f : 1.0f), uni(0.2f, 1.5f), 1});
        if (i % 3 == 0) {
            auto& poly = o.AddComponent<PolygonCollider2D>();
            poly.SetPoints({{-0.5f, -0.4f}, {0.6f, -0.5f}, {0.3f, 0.7f}, {-0.2f, 0.3f}});
            all.push_back(&poly);
        } else {
            auto& box = o.AddComponent<BoxCollider2D>();
            box.SetSize({uni(0.3f, 1.2f), uni(0.3f, 1.2f)});
            box.SetOffset({uni(-0.2f, 0.2f), uni(-0.2f, 0.2f)});
            all.push_back(&box);
        }
        // Some hang below another, so a parent's move carries them.
        if (i % 5 == 4) {
            o.transform().SetParent(&roots.back()->transform());
        } else {
            roots.push_back(&o);
        }
        if (i % 11 == 0) {
            all.back()->SetEnabled(false);
        }
    }

    auto sameRays = [&](const char* stage) {
        for (int k = 0; k < 400; ++k) {
            const glm::vec2 o(uni(-7, 7), uni(-7, 7));
            // Short rays as the board casts them, long ones, zero-length ones (point queries).
            const float len = k % 10 == 0 ? 0.0f : (k % 4 == 0 ? uni(3, 15) : uni(0.1f, 1.0f));
            const float a = uni(0, 6.2832f);
            const glm::vec2 d =
                k % 17 == 0 ? glm::vec2(0.0f) : glm::vec2(std::cos(a), std::sin(a)) * uni(0.5f, 3.0f);
            const auto got = Physics2D::RaycastAll(o, d, len);
            const auto want = OracleRaycast(o, d, len);
            ASSERT_EQ(got.size(), want.size()) << stage << " ray " << k;
            for (std::size_t h = 0; h < got.size(); ++h) {
                EXPECT_EQ(got[h].collider, want[h].collider) << stage << " ray " << k;
                EXPECT_EQ(got[h].distance, want[h].distance) << stage << " ray " << k;
                EXPECT_EQ(got[h].point, want[h].point) << stage << " ray " << k;
            }
            EXPECT_EQ(Physics2D::OverlapPointAll(o), OracleOverlap(o)) << stage << " point " << k;
            // One collider alone (those hit, and others): the hit the whole cast has for it.
            for (std::size_t j = 0; j < 4; ++j) {
                Collider2D* c = j < want.size() ? want[j].collider : all[rng() % all.size()];
                const auto one = Physics2D::Raycast(*c, o, d, len);
                const auto it = std::find_if(want.begin(), want.end(),
                                             [&](const RaycastHit2D& h) { return h.collider == c; });
                ASSERT_EQ(one.has_value(), it != want.end()) << stage << " ray " << k << " alone";
                if (one) {
                    EXPECT_EQ(one->distance, it->distance) << stage << " ray " << k << " alone";
                    EXPECT_EQ(one->point, it->point) << stage << " ray " << k << " alone";
                }
            }
        }
        // Rays along the colliders' own edges and through their corners, where the tolerances
        // of the exact tests decide.
        for (Collider2D* c : all) {
            const auto poly = c->WorldPolygon();
            const glm::vec2 from = poly[0] - (poly[1] - poly[0]) * 0.5f;
            EXPECT_EQ(Physics2D::RaycastAll(from, poly[1] - poly[0], glm::length(poly[1] - poly[0])).size(),
                      OracleRaycast(from, poly[1] - poly[0], glm::length(poly[1] - poly[0])).size())
                << stage;
            EXPECT_EQ(Physics2D::OverlapPointAll(poly[2]), OracleOverlap(poly[2])) << stage;
        }
    };
    sameRays("placed");
    std::size_t hitsSeen = 0;
    for (int k = 0; k < 200; ++k) {
        hitsSeen += Physics2D::RaycastAll({uni(-6, 6), uni(-6, 6)}, {1, 0}, 2).size();
    }
    EXPECT_GT(hitsSeen, 50u);  // the table is not all misses

    // Moves between queries, as a dragged group moves every frame: roots carry their children.
    for (int frame = 0; frame < 5; ++frame) {
        for (GameObject* r : roots) {
            r->transform().SetPosition(r->transform().position() +
                                       glm::vec3(uni(-0.4f, 0.4f), uni(-0.4f, 0.4f), 0));
        }
        sameRays("moved");
    }
    for (std::size_t i = 0; i < roots.size(); i += 2) {
        roots[i]->transform().SetRotation(Transform::AngleZ(uni(0, 360)));
        roots[i]->transform().SetLocalScale({-0.7f, 1.3f, 1});
    }
    sameRays("turned");
    // Outlines edited in place, colliders switched on and off, objects switched off.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (auto* box = dynamic_cast<BoxCollider2D*>(all[i])) {
            box->SetSize(box->size() * 1.7f);
        } else if (auto* poly = dynamic_cast<PolygonCollider2D*>(all[i])) {
            auto points = poly->points();
            points.push_back({-0.6f, -0.1f});
            poly->SetPoints(points);
        }
        all[i]->SetEnabled(i % 4 != 0);
    }
    roots[1]->SetActive(false);
    sameRays("edited");
    // Re-parented under a moved parent, keeping world place: nothing moves.
    roots[2]->transform().SetParent(&roots[3]->transform());
    roots[3]->transform().SetPosition({1, 1, 0});
    sameRays("re-parented");
}

}  // namespace
}  // namespace pm

namespace pm {
namespace {

void ExpectSameAsOracle(glm::vec2 origin, glm::vec2 direction, float distance, const std::string& where) {
    const auto got = Physics2D::RaycastAll(origin, direction, distance);
    const auto want = OracleRaycast(origin, direction, distance);
    ASSERT_EQ(got.size(), want.size()) << where;
    for (std::size_t h = 0; h < got.size(); ++h) {
        EXPECT_EQ(got[h].collider, want[h].collider) << where << " hit " << h;
        EXPECT_EQ(got[h].distance, want[h].distance) << where << " hit " << h;
    }
    EXPECT_EQ(Physics2D::OverlapPointAll(origin), OracleOverlap(origin)) << where;
}

// A board-like table: unit squares on a grid, some stacked exactly on others so that hits tie,
// a few wide ones across many cells, through the board's own edits: colliders switched off and
// on again (which changes their turn among ties), added, destroyed, objects switched off, groups
// moved and re-parented, outlines set.
TEST(Physics2DTest, IndexedQueriesKeepTheOrderOfTestingEveryColliderThroughBoardEdits) {
    World world;
    std::mt19937 rng(99);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    std::vector<GameObject*> objects;
    auto add = [&](glm::vec3 at, glm::vec2 size) {
        GameObject& o = GameObject::Create("c" + std::to_string(objects.size()));
        o.transform().SetPosition(at);
        o.AddComponent<BoxCollider2D>().SetSize(size);
        objects.push_back(&o);
    };
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            add({x, y, 0}, {1, 1});
            if ((x + y) % 5 == 0) {
                add({x, y, 0}, {1, 1});  // the same square twice: every ray ties
            }
        }
    }
    add({8, 6, 0}, {30, 20});  // wider than the cells hold
    add({-3, 2, 0}, {2, 9});

    auto check = [&](const std::string& stage) {
        for (int k = 0; k < 300; ++k) {
            const glm::vec2 o(uni(-2, 18), uni(-2, 14));
            const float a = uni(0, 6.2832f);
            // Rays as a piece casts them to its sides, a few long enough to cross the whole table.
            const float len = k % 9 == 0 ? uni(20, 40) : (k % 7 == 0 ? 0.0f : uni(0.3f, 1.5f));
            ExpectSameAsOracle(o, {std::cos(a), std::sin(a)}, len, stage + " ray " + std::to_string(k));
            // Axis-aligned from a cell's centre, as the join check casts them.
            const glm::vec2 c(std::floor(o.x), std::floor(o.y));
            ExpectSameAsOracle(c, {k % 2 ? 1.0f : 0.0f, k % 2 ? 0.0f : -1.0f}, 0.5f / 0.9f + 0.2f,
                               stage + " side " + std::to_string(k));
        }
    };
    check("placed");
    for (int round = 0; round < 6; ++round) {
        const std::string stage = "round " + std::to_string(round);
        // Switched off and on at once, as a piece does around its own check.
        for (int i = 0; i < 40; ++i) {
            Collider2D* c = objects[pick(objects.size())]->GetComponent<Collider2D>();
            c->SetEnabled(false);
            if (i % 3 != 0) {
                c->SetEnabled(true);
            }
        }
        check(stage + " toggled");
        // A group: objects re-parented under one, which then moves and turns.
        GameObject* head = objects[pick(objects.size())];
        for (int i = 0; i < 15; ++i) {
            GameObject* o = objects[pick(objects.size())];
            if (o != head && !head->transform().IsChildOf(o->transform())) {
                o->transform().SetParent(&head->transform());
            }
        }
        head->transform().SetPosition(head->transform().position() + glm::vec3(uni(-3, 3), uni(-3, 3), 0));
        head->transform().SetRotation(Transform::AngleZ(90.0f * static_cast<float>(round % 4)));
        check(stage + " group moved");
        // Added, destroyed (marked now, gone at the frame's end), switched off, resized.
        for (int i = 0; i < 10; ++i) {
            add({std::floor(uni(0, 16)), std::floor(uni(0, 12)), 0}, {1, 1});
        }
        GameObject* doomed = objects[pick(objects.size())];
        world.Destroy(*doomed);
        check(stage + " destroy marked");
        std::erase_if(objects, [&](GameObject* o) { return o->transform().IsChildOf(doomed->transform()); });
        world.EndFrame();
        check(stage + " destroyed");
        GameObject* off = objects[pick(objects.size())];
        off->SetActive(!off->activeSelf());
        objects[pick(objects.size())]->GetComponent<BoxCollider2D>()->SetSize({uni(0.5f, 3), uni(0.5f, 3)});
        objects[pick(objects.size())]->GetComponent<BoxCollider2D>()->SetOffset({uni(-2, 2), uni(-2, 2)});
        check(stage + " edited");
    }
}

}  // namespace
}  // namespace pm
