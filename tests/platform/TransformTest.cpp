// Re-parenting keeps the world placement, also under rotation and mirroring.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace pm {
namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, const char* what) {
    EXPECT_TRUE(glm::all(glm::epsilonEqual(a, b, 1e-4f)))
        << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z
        << ")";
}

TEST(TransformTest, ReparentingUnderRotatedMirroredParentsKeepsWorldPlacement) {
    World world;
    struct Case {
        float parentAngle, childAngle;
        glm::vec3 parentScale, childScale;
    };
    const Case cases[] = {
        {0, 0, {1, 1, 1}, {1, 1, 1}},
        {90, 90, {0.8f, -0.8f, 1}, {0.8f, -0.8f, 1}},  // two mirrored pieces at the same angle
        {270, 270, {0.8f, -0.8f, 1}, {0.8f, -0.8f, 1}},
        {30, 120, {2, 2, 1}, {1, -1, 1}},
    };
    for (const Case& c : cases) {
        GameObject& parent = GameObject::Create("parent");
        parent.transform().SetPosition({3, -2, 0});
        parent.transform().SetRotation(Transform::AngleZ(c.parentAngle));
        parent.transform().SetLocalScale(c.parentScale);
        GameObject& child = GameObject::Create("child");
        child.transform().SetPosition({-1, 5, 0.5f});
        child.transform().SetRotation(Transform::AngleZ(c.childAngle));
        child.transform().SetLocalScale(c.childScale);
        const glm::vec3 probe = child.transform().TransformPoint({0.3f, 0.7f, 0});

        child.transform().SetParent(&parent.transform());
        ExpectNear(child.transform().position(), {-1, 5, 0.5f}, "position");
        EXPECT_NEAR(child.transform().angleZDeg(), c.childAngle, 1e-3);
        ExpectNear(child.transform().TransformPoint({0.3f, 0.7f, 0}), probe, "a point of the child");

        // Moving the parent carries the child rigidly; detaching keeps the new placement.
        parent.transform().SetRotation(Transform::AngleZ(c.parentAngle + 90));
        const glm::vec3 moved = child.transform().position();
        child.transform().SetParent(nullptr);
        ExpectNear(child.transform().position(), moved, "after detach");
        ExpectNear(child.transform().lossyScale(), c.childScale, "scale");
        world.Destroy(parent);
        world.Destroy(child);
        world.Frame(0.0f);
    }
}

TEST(TransformTest, AxesAndAnglesFollowTheRotationOnly) {
    World world;
    GameObject& o = GameObject::Create("o");
    o.transform().SetLocalScale({1, -1, 1});
    o.transform().SetRotation(Transform::AngleZ(90));
    ExpectNear(o.transform().right(), {0, 1, 0}, "right");
    ExpectNear(o.transform().up(), {-1, 0, 0}, "up");
    EXPECT_NEAR(o.transform().angleZDeg(), 90.0f, 1e-4);
    o.transform().SetRotation(Transform::AngleZ(-90));
    EXPECT_NEAR(o.transform().angleZDeg(), 270.0f, 1e-3);
}

}  // namespace
}  // namespace pm
