// Re-parenting keeps the world placement, also under rotation and mirroring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/epsilon.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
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

// The change count grows with every change that can move the object in the world (its own
// values, an ancestor's, a new parent) and stays put through reads and changes elsewhere.
TEST(TransformTest, ChangeCountFollowsEverythingThatCanMoveTheWorldMatrix) {
    World world;
    GameObject& top = GameObject::Create("top");
    GameObject& middle = GameObject::Create("middle");
    GameObject& leaf = GameObject::Create("leaf");
    GameObject& other = GameObject::Create("other");
    GameObject& aside = GameObject::Create("aside");
    middle.transform().SetParent(&top.transform());
    leaf.transform().SetParent(&middle.transform());
    Transform& t = leaf.transform();

    std::uint64_t seen = 0;
    const auto read = [&] {
        const glm::mat4 m = t.localToWorld();
        seen = t.changeCount();
        return m;
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"own position",
         [&] {
             t.SetLocalPosition({1, 2, 0});
         }},
        {"own rotation", [&] { t.SetLocalRotation(Transform::AngleZ(30)); }},
        {"own scale",
         [&] {
             t.SetLocalScale({-1, 1, 1});
         }},
        {"parent moved",
         [&] {
             middle.transform().SetPosition({4, 0, 0});
         }},
        {"grandparent turned", [&] { top.transform().SetRotation(Transform::AngleZ(90)); }},
        {"grandparent scaled twice, leaf unread between",
         [&] {
             top.transform().SetLocalScale({2, 2, 1});
             top.transform().SetLocalScale({3, 3, 1});
         }},
        {"re-parented without keeping the world", [&] { t.SetParent(&other.transform(), false); }},
        {"new parent moved",
         [&] {
             other.transform().SetPosition({0, 7, 0});
         }},
        {"re-parented to the root", [&] { t.SetParent(nullptr); }},
    };
    for (const auto& c : changes) {
        read();
        // Reads, and changes to an object outside the leaf's line, leave the count alone.
        (void)t.position();
        (void)top.transform().localToWorld();
        aside.transform().SetPosition({9, 9, 0});
        EXPECT_EQ(t.changeCount(), seen) << c.what;
        c.change();
        EXPECT_NE(t.changeCount(), seen) << c.what;
    }
    // Off the root now: the old line no longer moves it.
    const glm::mat4 last = read();
    top.transform().SetPosition({-5, 0, 0});
    other.transform().SetPosition({0, -7, 0});
    EXPECT_EQ(t.changeCount(), seen);
    EXPECT_TRUE(t.localToWorld() == last);
}

// The world rotation is kept with the world matrix; it must follow every ancestor's turn, a new
// parent and the object's own turn, and be what multiplying down the chain gives.
TEST(TransformTest, WorldRotationFollowsTheChainThroughTurnsAndNewParents) {
    World world;
    std::vector<GameObject*> chain;
    for (int i = 0; i < 30; ++i) {
        chain.push_back(
            &GameObject::Create("t" + std::to_string(i), i ? &chain.back()->transform() : nullptr));
        chain.back()->transform().SetLocalRotation(Transform::AngleZ(7.0f * static_cast<float>(i + 1)));
    }
    GameObject& other = GameObject::Create("other");
    other.transform().SetRotation(Transform::AngleZ(33.0f));
    auto product = [&](const Transform& t) {
        std::vector<const Transform*> up;
        for (const Transform* p = &t; p; p = p->parent()) {
            up.push_back(p);
        }
        glm::quat q = up.back()->localRotation();
        for (std::size_t k = up.size() - 1; k-- > 0;) {
            q = glm::normalize(q * up[k]->localRotation());
        }
        return q;
    };
    Transform& leaf = chain.back()->transform();
    Transform& middle = chain[12]->transform();
    EXPECT_EQ(leaf.rotation(), product(leaf));
    chain[0]->transform().SetLocalRotation(Transform::AngleZ(90.0f));  // an ancestor turns
    EXPECT_EQ(middle.rotation(), product(middle));
    EXPECT_EQ(leaf.rotation(), product(leaf));
    chain[5]->transform().SetLocalRotation(Transform::AngleZ(-40.0f));  // twice, nothing read between
    chain[3]->transform().SetLocalRotation(Transform::AngleZ(15.0f));
    EXPECT_EQ(leaf.rotation(), product(leaf));
    middle.SetParent(&other.transform(), false);  // a new parent, turned otherwise
    EXPECT_EQ(leaf.rotation(), product(leaf));
    EXPECT_NEAR(leaf.angleZDeg(), 222.0f, 1e-2);  // 33 + 7 × (13 + ... + 30), less 7 turns
    leaf.SetRotation(Transform::AngleZ(10.0f));   // its own turn, in world terms
    EXPECT_NEAR(leaf.angleZDeg(), 10.0f, 1e-3);
    EXPECT_EQ(leaf.rotation(), product(leaf));
}

// The kept root and active answers match a plain walk up the chain after any mix of new
// parents, new children and flag changes, with asks in between (so some answers are kept from
// before a change and some chains are half filled).
TEST(TransformTest, KeptRootAndActiveMatchAWalkUpTheChain) {
    World world;
    Random random(7);
    std::vector<GameObject*> objects;
    for (int i = 0; i < 40; ++i) {
        objects.push_back(&GameObject::Create("o" + std::to_string(i)));
    }
    const auto walkedRoot = [](GameObject& o) {
        Transform* t = &o.transform();
        while (t->parent()) {
            t = t->parent();
        }
        return t;
    };
    const auto walkedActive = [](GameObject& o) {
        for (Transform* t = &o.transform(); t; t = t->parent()) {
            if (!t->gameObject().activeSelf()) {
                return false;
            }
        }
        return true;
    };
    const auto any = [&]() -> GameObject& {
        return *objects[static_cast<std::size_t>(random.Range(0, static_cast<int>(objects.size())))];
    };
    int mismatches = 0, deepest = 0, inactiveSeen = 0;
    for (int step = 0; step < 3000; ++step) {
        const int op = random.Range(0, 10);
        if (op < 4) {
            GameObject& child = any();
            GameObject& parent = any();
            if (op == 0) {
                child.transform().SetParent(nullptr);
            } else if (!parent.transform().IsChildOf(child.transform())) {
                child.transform().SetParent(&parent.transform());
            }
        } else if (op < 6) {
            GameObject& o = any();
            o.SetActive(!o.activeSelf());
        } else if (op == 6 && objects.size() < 200) {
            objects.push_back(&GameObject::Create("n" + std::to_string(step), &any().transform()));
        }
        for (int ask = 0; ask < 3; ++ask) {
            GameObject& o = any();
            mismatches += o.transform().root() != walkedRoot(o) ? 1 : 0;
            mismatches += o.activeInHierarchy() != walkedActive(o) ? 1 : 0;
            mismatches += o.scene() != walkedRoot(o)->gameObject().scene() ? 1 : 0;
        }
    }
    for (GameObject* o : objects) {
        EXPECT_EQ(o->transform().root(), walkedRoot(*o)) << o->name();
        EXPECT_EQ(o->activeInHierarchy(), walkedActive(*o)) << o->name();
        int depth = 0;
        for (Transform* t = &o->transform(); t->parent(); t = t->parent()) {
            ++depth;
        }
        deepest = std::max(deepest, depth);
        inactiveSeen += walkedActive(*o) ? 0 : 1;
    }
    EXPECT_EQ(mismatches, 0);
    // The mix made real chains and hid some objects, or it showed nothing.
    EXPECT_GE(deepest, 5);
    EXPECT_GT(inactiveSeen, 0);
    EXPECT_LT(inactiveSeen, static_cast<int>(objects.size()));
}

// A chain as deep as a big board's group: one change near the top is seen at the bottom.
TEST(TransformTest, AChangeAtTheTopOfADeepChainReachesItsBottom) {
    World world;
    std::vector<GameObject*> chain{&GameObject::Create("0")};
    for (int i = 1; i < 1500; ++i) {
        chain.push_back(&GameObject::Create(std::to_string(i), &chain.back()->transform()));
    }
    GameObject& bottom = *chain.back();
    EXPECT_EQ(bottom.transform().root(), &chain.front()->transform());
    EXPECT_TRUE(bottom.activeInHierarchy());
    chain[1]->SetActive(false);
    EXPECT_FALSE(bottom.activeInHierarchy());
    EXPECT_TRUE(chain.front()->activeInHierarchy());
    chain[1]->SetActive(true);
    EXPECT_TRUE(bottom.activeInHierarchy());
    GameObject& top = GameObject::Create("top");
    top.SetActive(false);
    chain.front()->transform().SetParent(&top.transform());
    EXPECT_EQ(bottom.transform().root(), &top.transform());
    EXPECT_FALSE(bottom.activeInHierarchy());
    chain[700]->transform().SetParent(nullptr);
    EXPECT_EQ(bottom.transform().root(), &chain[700]->transform());
    EXPECT_TRUE(bottom.activeInHierarchy());
    EXPECT_FALSE(chain[699]->activeInHierarchy());
}

}  // namespace
}  // namespace pm
