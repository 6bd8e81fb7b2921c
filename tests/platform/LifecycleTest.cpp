// The order of the lifecycle steps in a frame and in a scene load, recorded by a probe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace pm {
namespace {

// Shared by the probe callbacks and the lambdas in the tests, which append to it as they run, so
// its order is the order of the calls. Some tests clear it again midway to compare only the steps
// after that point.
std::vector<std::string> g_calls;

class Probe : public Component {
public:
    std::string tag;
    explicit Probe(std::string t = "p") : tag(std::move(t)) {}

protected:
    void Awake() override { g_calls.push_back(tag + ".Awake"); }
    void OnEnable() override { g_calls.push_back(tag + ".OnEnable"); }
    void Start() override { g_calls.push_back(tag + ".Start"); }
    void Update() override { g_calls.push_back(tag + ".Update"); }
    void LateUpdate() override { g_calls.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { g_calls.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(tag + ".OnDestroy"); }
};

class RoutineProbe : public Component {
public:
    // StartCoroutine runs the body at once up to the first co_await, so "r.first" is logged from
    // within Start. Each later entry marks the point in a frame where its wait is resumed.
    Routine Run() {
        g_calls.push_back("r.first");
        co_await NextFrame{};
        g_calls.push_back("r.next");
        co_await EndOfFrame{};
        g_calls.push_back("r.end");
    }

protected:
    void Start() override { StartCoroutine(Run()); }
};

class LifecycleTest : public ::testing::Test {
protected:
    // The log outlives a test while gtest builds a new fixture, and so a new world, for each one;
    // without this, entries of an earlier test would stay in the comparison.
    void SetUp() override { g_calls.clear(); }
    World world;
};

TEST_F(LifecycleTest, SceneLoadRunsCreationStepsThenNotificationThenHookThenStarts) {
    world.RegisterScene("A", [] {
        GameObject& a = GameObject::Create("a");
        Probe& pa = a.AddComponent<Probe>("a");
        pa.tag = "a";  // a builder sets fields before Awake runs
        GameObject& b = GameObject::Create("b", &a.transform());
        b.AddComponent<Probe>("b");
        GameObject& off = GameObject::Create("off");
        // Switched off before the probe is added, so no step of "off" may appear in the expected
        // list.
        off.SetActive(false);
        off.AddComponent<Probe>("off");
    });
    world.AddSceneLoadedListener([](const std::string& n) { g_calls.push_back("loaded " + n); });
    world.AddStartupHook([] { g_calls.push_back("hook"); });
    world.LoadSceneNow("A");
    world.Frame(0.1f, [] { g_calls.push_back("draw"); });

    // Awake and OnEnable run as a pair per object, parent before child, whereas each later step
    // finishes for both objects before the next step begins.
    const std::vector<std::string> expected = {
        "a.Awake", "a.OnEnable", "b.Awake",  "b.OnEnable",   "loaded A",     "hook", "a.Start",
        "b.Start", "a.Update",   "b.Update", "a.LateUpdate", "b.LateUpdate", "draw"};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(LifecycleTest, InactiveObjectAwakesOnFirstActivation) {
    world.RegisterScene("A", [] {
        GameObject& off = GameObject::Create("off");
        off.SetActive(false);
        off.AddComponent<Probe>("off");
    });
    world.LoadSceneNow("A");
    world.Frame(0.1f);
    EXPECT_TRUE(g_calls.empty());
    // The path lookup finds the object although it is inactive. Its postponed Awake runs on this
    // first activation, and the one frame that follows brings Start, Update and LateUpdate.
    world.FindByPath("off")->SetActive(true);
    world.Frame(0.1f);
    const std::vector<std::string> expected = {"off.Awake", "off.OnEnable", "off.Start", "off.Update",
                                               "off.LateUpdate"};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
    world.RegisterScene("A", [] { GameObject::Create("x").AddComponent<Probe>("x"); });
    world.LoadSceneNow("A");
    world.Frame(0.1f);
    GameObject* x = world.FindByPath("x");
    // The Ref turns false once the object is gone; the plain pointer x must not be used after the
    // next frame.
    Ref<GameObject> ref(x);
    g_calls.clear();
    world.Destroy(*x);
    EXPECT_TRUE(ref);  // still there until the sweep
    world.Frame(0.1f);
    EXPECT_FALSE(ref);
    // Marked objects take no further update.
    const std::vector<std::string> expected = {"x.OnDisable", "x.OnDestroy"};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(LifecycleTest, SceneLoadKeepsSurvivingObjectsAndReplacesTheRest) {
    world.RegisterScene("A", [] {
        GameObject& keep = GameObject::Create("keep");
        keep.AddComponent<Probe>("keep");
        World::Current().DontDestroyOnLoad(keep);
        GameObject::Create("gone").AddComponent<Probe>("gone");
    });
    world.RegisterScene("B", [] { GameObject::Create("new").AddComponent<Probe>("new"); });
    world.LoadSceneNow("A");
    world.Frame(0.1f);
    g_calls.clear();
    world.LoadScene("B");
    EXPECT_EQ(world.activeSceneName(), "A");  // queued until the end of the frame
    world.Frame(0.1f);
    EXPECT_EQ(world.activeSceneName(), "B");
    // The old scene still gets its full update before the swap. "keep" is neither disabled nor
    // woken again, and "new" has no Start yet because the load comes after this frame's updates.
    const std::vector<std::string> expectedLoad = {"keep.Update",     "gone.Update",    "keep.LateUpdate",
                                                   "gone.LateUpdate", "gone.OnDisable", "gone.OnDestroy",
                                                   "new.Awake",       "new.OnEnable"};
    EXPECT_EQ(g_calls, expectedLoad);
    EXPECT_NE(world.FindByPath("keep"), nullptr);
    EXPECT_EQ(world.FindByPath("gone"), nullptr);
    // The surviving object can be found by path but does not count among the scene's roots, so
    // only "new" is left.
    ASSERT_EQ(world.SceneRoots().size(), 1u);
    EXPECT_EQ(world.SceneRoots()[0]->name(), "new");
}

TEST_F(LifecycleTest, RoutinesResumeAfterUpdatesAndAtTheEndOfTheFrame) {
    world.RegisterScene("A", [] {
        GameObject& o = GameObject::Create("o");
        o.AddComponent<Probe>("p");
        o.AddComponent<RoutineProbe>();
    });
    world.LoadSceneNow("A");
    world.Frame(0.1f, [] { g_calls.push_back("draw"); });
    world.Frame(0.1f, [] { g_calls.push_back("draw"); });
    // The first frame ends at the first "draw" without "r.next", since NextFrame waits for the
    // second one. There the routine resumes between Update and LateUpdate, then waits again and
    // ends after the drawing of that same frame.
    const std::vector<std::string> expected = {"p.Awake",  "p.OnEnable",   "p.Start", "r.first",
                                               "p.Update", "p.LateUpdate", "draw",    "p.Update",
                                               "r.next",   "p.LateUpdate", "draw",    "r.end"};
    EXPECT_EQ(g_calls, expected);
}

}  // namespace
}  // namespace pm
