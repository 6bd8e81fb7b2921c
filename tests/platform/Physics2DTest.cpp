// Ray casts and point queries against colliders placed by their transforms.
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
