// Frame-delayed actions and the scene and hierarchy searches.
#include "framework/PersonalUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/SceneSingleton.h"
#include "framework/SingletonExecutionManager.h"
#include "framework/SurvivingSingleton.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace pm {
namespace {

// Runs delayed actions on a host component and searches small object trees for tagged components.
// Each marked object carries its own name as a tag, so a search result can be compared as a list
// of names, order included. The delay tests record the frame number at which an action ran, or
// count runs after its host was stopped, destroyed or switched off. The search tests differ in
// what they cover: one hierarchy, the active scene without surviving objects, or the objects below
// single instances.
class Marker : public Component {
public:
    explicit Marker(std::string t) : tag(std::move(t)) {}
    std::string tag;
};

// Adds nothing of its own; it is there to own the delayed actions, which end when it does.
class Host : public Component {};

// Keeps the order of the input, which the pre-order checks rely on. The pointers must not be null.
std::vector<std::string> Tags(const std::vector<Marker*>& markers) {
    std::vector<std::string> out;
    for (const Marker* m : markers) {
        out.push_back(m->tag);
    }
    return out;
}

GameObject& MarkedObject(const std::string& name, Transform* parent = nullptr) {
    GameObject& obj = GameObject::Create(name, parent);
    obj.AddComponent<Marker>(name);
    return obj;
}

class PersonalUtilityTest : public ::testing::Test {
protected:
    PersonalUtilityTest() { Log::SetEcho(false); }
    ~PersonalUtilityTest() override { Log::SetEcho(true); }

    // Loads the scene as well, so objects from a scene loaded before are gone afterwards. The
    // reference is good until the next load.
    Host& MakeHost() {
        world.RegisterScene("S", [] { GameObject::Create("host").AddComponent<Host>(); });
        world.LoadSceneNow("S");
        return *world.FindByPath("host")->GetComponent<Host>();
    }

    World world;
};

TEST_F(PersonalUtilityTest, DelayByFramesRunsAfterThatManyFrames) {
    Host& host = MakeHost();
    // For -2 and 0 the action runs inside the call, at the starting frame. For 3, a start at frame
    // 10 must run it at frame 13.
    for (int frames : {-2, 0, 1, 3}) {
        SCOPED_TRACE("numberOfFrames " + std::to_string(frames));
        const std::uint64_t start = world.frameCount();
        std::vector<std::uint64_t> ranAt;
        const RoutineHandle handle =
            PersonalUtility::DelayByFrames([&] { ranAt.push_back(world.frameCount()); }, frames, host);
        if (frames <= 0) {
            // Inside the call, with nothing left running.
            EXPECT_EQ(ranAt, std::vector<std::uint64_t>{start});
            EXPECT_FALSE(world.IsRoutineRunning(handle));
            continue;
        }
        // Two frames more than needed, so that an action running a second time would add an entry
        // and fail the comparison.
        for (int i = 0; i < frames + 2; ++i) {
            world.Frame(0.016f);
        }
        EXPECT_EQ(ranAt, std::vector<std::uint64_t>{start + frames});
        EXPECT_FALSE(world.IsRoutineRunning(handle));
    }
}

TEST_F(PersonalUtilityTest, DelayedActionEndsWithItsHost) {
    world.RegisterScene("Other", [] {});
    Host& host = MakeHost();
    int stoppedRuns = 0;
    PersonalUtility::DelayByFrames([&] { ++stoppedRuns; }, 1, host);
    // The stop comes before the frame in which the action was due, so it must cancel it.
    host.StopAllCoroutines();
    world.Frame(0.016f);
    EXPECT_EQ(stoppedRuns, 0);

    int destroyedRuns = 0;
    PersonalUtility::DelayByFrames([&] { ++destroyedRuns; }, 1, host);
    world.LoadSceneNow("Other");  // the host goes with its scene
    world.Frame(0.016f);
    world.Frame(0.016f);
    EXPECT_EQ(destroyedRuns, 0);
}

TEST_F(PersonalUtilityTest, DelayByFramesOnAnInactiveHostNeverRuns) {
    Host& host = MakeHost();
    // What counts is the host's state at the moment of the call. The action is turned down with
    // one warning, and switching the host on afterwards doesn't bring it back.
    host.gameObject().SetActive(false);
    std::vector<std::string> warnings;
    // Listeners still get messages while the echo is off. This one refers to the local list and is
    // therefore removed by its token before the test ends.
    const int token = Log::AddListener([&](LogLevel level, const std::string& line) {
        if (level == LogLevel::Warning) {
            warnings.push_back(line);
        }
    });
    int runs = 0;
    PersonalUtility::DelayByFrames([&] { ++runs; }, 1, host);
    host.gameObject().SetActive(true);
    world.Frame(0.016f);
    world.Frame(0.016f);
    Log::RemoveListener(token);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(warnings.size(), 1u);
}

// root "a" (marked) > "a1" (inactive, no marker) > "a1x" (marked); "a" > "a2" (marked);
// root "b" (inactive, marked). Depth-first visits a1x before a2; breadth-first would not.
void BuildTree() {
    GameObject& a = MarkedObject("a");
    GameObject& a1 = GameObject::Create("a1", &a.transform());
    // This makes a1x inactive through its parent although its own switch stays on, so the search
    // is tried on both ways of being inactive.
    a1.SetActive(false);
    MarkedObject("a1x", &a1.transform());
    MarkedObject("a2", &a.transform());
    GameObject& b = MarkedObject("b");
    b.SetActive(false);
}

TEST_F(PersonalUtilityTest, SearchesArePreOrderAndIncludeInactiveObjects) {
    world.RegisterScene("S", BuildTree);
    world.LoadSceneNow("S");
    GameObject& a = *world.FindByPath("a");
    GameObject& a1 = *world.FindByPath("a/a1");

    EXPECT_EQ(Tags(PersonalUtility::FindComponentsInHierarchyTopDown<Marker>(a)),
              (std::vector<std::string>{"a", "a1x", "a2"}));
    EXPECT_EQ(PersonalUtility::FindComponentInHierarchyTopDown<Marker>(a)->tag, "a");
    // The start object has no marker and is inactive, so the search must go on to its child.
    EXPECT_EQ(PersonalUtility::FindComponentInHierarchyTopDown<Marker>(a1)->tag, "a1x");
    EXPECT_EQ(PersonalUtility::FindComponentInHierarchyTopDown<Host>(a), nullptr);

    EXPECT_EQ(Tags(PersonalUtility::FindComponentsInScene<Marker>()),
              (std::vector<std::string>{"a", "a1x", "a2", "b"}));
    EXPECT_EQ(PersonalUtility::FindComponentInScene<Marker>()->tag, "a");

    // A root marked for destruction is gone from the scene's searches at once.
    world.Destroy(a);
    // The next root is found although it is inactive.
    EXPECT_EQ(PersonalUtility::FindComponentInScene<Marker>()->tag, "b");
}

TEST_F(PersonalUtilityTest, SceneSearchesSkipSurvivingObjects) {
    world.RegisterScene("S", [] {
        GameObject& kept = MarkedObject("kept");
        // Moves the object out of the active scene, which leaves "local" as the one marker a scene
        // search can find.
        World::Current().DontDestroyOnLoad(kept);
        MarkedObject("local");
    });
    world.LoadSceneNow("S");
    EXPECT_EQ(Tags(PersonalUtility::FindComponentsInScene<Marker>()), std::vector<std::string>{"local"});
}

// Two kinds of single instance: this one is kept over a scene change, the other lives in its
// scene.
class Overlay : public SurvivingSingleton<Overlay> {};
class LocalPanel : public SceneSingleton<LocalPanel> {};

TEST_F(PersonalUtilityTest, FindComponentsInDDOLSearchesBelowEverySingleInstance) {
    world.RegisterScene("First", [] {
        GameObject& overlay = MarkedObject("overlay");
        overlay.AddComponent<Overlay>();
        GameObject& hidden = MarkedObject("hidden", &overlay.transform());
        hidden.SetActive(false);
        MarkedObject("shown", &overlay.transform());
    });
    world.RegisterScene("Second", [] {
        MarkedObject("loose");  // below no single instance
        GameObject& panel = GameObject::Create("panel");
        panel.AddComponent<LocalPanel>();
        MarkedObject("panelChild", &panel.transform());
    });
    // Installed before the first load, so the single instances of both scenes are created under
    // its control.
    SingletonExecutionManager::Install(world);
    world.LoadSceneNow("First");
    // Unlike LoadSceneNow(), this load is carried out in a frame, hence the step after it before
    // the scene's name is checked.
    world.LoadScene("Second");
    world.Frame(0.016f);
    ASSERT_EQ(world.activeSceneName(), "Second");
    GameObject* overlay = world.FindByPath("overlay");
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->scene(), World::kSurvivingScene);

    // "loose" is left out because it has no single instance above it. "panelChild" is in although
    // its panel belongs to the ordinary scene, and "hidden" although it is inactive.
    EXPECT_EQ(Tags(PersonalUtility::FindComponentsInDDOL<Marker>()),
              (std::vector<std::string>{"overlay", "hidden", "shown", "panelChild"}));
}

}  // namespace
}  // namespace pm
