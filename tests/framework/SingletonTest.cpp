// Registration of the single instances: start-up order, duplicates, scene loads and survival.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/AwakeSingleton.h"
#include "framework/AwakeSurvivingSingleton.h"
#include "framework/Popup.h"
#include "framework/RemoteSingleton.h"
#include "framework/SceneSingleton.h"
#include "framework/SingletonExecutionManager.h"
#include "framework/SurvivingSingleton.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace pm {
namespace {

// Checks when each kind of single instance becomes visible through Instance(), what becomes of a
// second copy, and which instances outlive a scene load. A test registers scene builders with the
// fixture's World, loads them, steps frames by hand and compares Instance() with the component
// found by path. Instance() is static and belongs to the class, while the World is new for each
// test. LoadSceneNow builds a scene within the call; LoadScene waits for the end of the next
// Frame, and several tests depend on that difference. The empty classes give each base template a
// class of its own to register.
class Screen : public SceneSingleton<Screen> {};
class Confirm : public Popup<Confirm> {};
class Keeper : public SurvivingSingleton<Keeper> {};
class EarlyService : public AwakeSingleton<EarlyService> {};
class LongService : public AwakeSurvivingSingleton<LongService> {};
class Panel : public RemoteSingleton<Panel> {};
class OtherPanel : public RemoteSingleton<OtherPanel> {};

// What the single instances looked like from another component's creation and start steps.
class Reader : public Component {
public:
    Screen* screenInAwake = nullptr;
    Screen* screenInStart = nullptr;
    EarlyService* serviceInStart = nullptr;

protected:
    // Runs inside AddComponent, while the scene is still being built, so a Screen that is only
    // registered after the build is not found here.
    void Awake() override { screenInAwake = Screen::Instance(); }
    void Start() override {
        screenInStart = Screen::Instance();
        serviceInStart = EarlyService::Instance();
    }
};

// Sees Screen::Instance during the same destroy sweep, after the screen's own destroy step.
class Watcher : public Component {
public:
    // Static because the watcher is freed with its scene, while the test reads the results
    // afterwards.
    static inline int destroyed = 0;
    static inline Screen* seenOnDestroy = nullptr;

protected:
    void OnDestroy() override {
        // The count tells a destroy step that saw null from one that never ran, since
        // seenOnDestroy starts as null too.
        ++destroyed;
        seenOnDestroy = Screen::Instance();
    }
};

// The creation step of T has run by the time this returns. With no parent the object becomes a
// root of the scene.
template <class T>
GameObject& ObjectWith(const std::string& name, Transform* parent = nullptr) {
    GameObject& obj = GameObject::Create(name, parent);
    obj.AddComponent<T>();
    return obj;
}

// Ids are compared where a component may have been freed, because a new one could be given the
// same address. Null maps to 0, which the tests read as no object.
std::uint64_t IdOf(const Object* object) {
    return object ? object->instanceId() : 0;
}

class SingletonTest : public ::testing::Test {
protected:
    SingletonTest() {
        Log::SetEcho(false);
        // The manager has to be installed before the first load, since its registration step is
        // what fills the slots of the scene and surviving kinds.
        SingletonExecutionManager::Install(world);
    }
    ~SingletonTest() override { Log::SetEcho(true); }

    template <class T>
    T* Find(const std::string& path) {
        // Null means either that nothing is at the path or that the object there has no T, so
        // callers assert the result before they use it.
        GameObject* obj = world.FindByPath(path);
        return obj ? obj->GetComponent<T>() : nullptr;
    }

    // Marked objects included, unlike FindByPath; null if the object was freed.
    GameObject* Named(const std::string& name) {
        for (const auto& obj : world.allObjects()) {
            // The first match wins, so names have to be unique among the objects a test asks for.
            if (obj->name() == name) {
                return obj.get();
            }
        }
        return nullptr;
    }

    bool MarkedForDestroy(const std::string& name) {
        // False for an object that was already freed as well, so true proves both that it still
        // exists and that it is waiting to go.
        GameObject* obj = Named(name);
        return obj && obj->destroyMarked();
    }

    World world;
};

TEST_F(SingletonTest, StartStepsSeeEveryInstanceOfTheNewScene) {
    auto scene = [] {
        ObjectWith<Reader>("reader");  // created before the instances it reads
        ObjectWith<Screen>("screen");
        ObjectWith<EarlyService>("service");
    };
    world.RegisterScene("A", scene);
    world.RegisterScene("B", scene);
    // The first pass finds no active scene and loads A directly. The second asks for B while A is
    // running, so it needs one extra frame for the load to happen before the shared frame below
    // runs the new start steps.
    for (const char* name : {"A", "B"}) {
        SCOPED_TRACE(name);
        if (world.activeSceneName().empty()) {
            world.LoadSceneNow(name);
        } else {
            world.LoadScene(name);
            world.Frame(0.016f);
        }
        world.Frame(0.016f);
        Reader* reader = Find<Reader>("reader");
        ASSERT_NE(reader, nullptr);
        // In the second pass this also shows that the screen of scene A had left the slot before
        // scene B was built.
        EXPECT_EQ(reader->screenInAwake, nullptr);
        EXPECT_EQ(reader->screenInStart, Find<Screen>("screen"));
        // Needed because the comparison above would also hold if both sides were null.
        EXPECT_NE(reader->screenInStart, nullptr);
        EXPECT_EQ(reader->serviceInStart, Find<EarlyService>("service"));
    }
}

TEST_F(SingletonTest, SecondSceneSingletonInSceneOrderDestroysItsObject) {
    world.RegisterScene("A", [] {
        GameObject& root = GameObject::Create("root");
        // Sits one level deeper than "second" but under an earlier root. It must win, so the order
        // that counts is root by root with the children included, not level by level.
        ObjectWith<Screen>("first", &root.transform());  // a child of the first root
        ObjectWith<Screen>("second");
    });
    world.LoadSceneNow("A");
    Screen* first = Find<Screen>("root/first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Screen::Instance(), first);
    // The copy is only marked during the load. It is freed in the next frame, which is why it can
    // still be found by name here.
    EXPECT_TRUE(MarkedForDestroy("second"));

    world.Frame(0.016f);
    EXPECT_EQ(Named("second"), nullptr);
    EXPECT_EQ(Screen::Instance(), first);  // the copy's destroy step left the instance alone
}

TEST_F(SingletonTest, InactivePopupRegistersAndShowsThroughItsInstance) {
    world.RegisterScene("A", [] {
        GameObject& canvas = GameObject::Create("canvas");
        GameObject& popup = ObjectWith<Confirm>("confirm", &canvas.transform());
        // Switched off during the build, so the registration step that follows meets an inactive
        // object and has to take it all the same.
        popup.SetActive(false);
    });
    world.LoadSceneNow("A");
    Confirm* popup = Confirm::Instance();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup, Find<Confirm>("canvas/confirm"));
    EXPECT_FALSE(popup->gameObject().activeSelf());

    popup->ShowPopup();
    EXPECT_TRUE(popup->gameObject().activeInHierarchy());
    world.Frame(0.016f);
    popup->HidePopup();
    EXPECT_FALSE(popup->gameObject().activeSelf());
    EXPECT_EQ(Confirm::Instance(), popup);
}

TEST_F(SingletonTest, ReturningToASceneRegistersItsNewSingleton) {
    // The counter is static and would carry over if the test ran again in the same process.
    Watcher::destroyed = 0;
    world.RegisterScene("Menu", [] {
        // The screen comes before the watcher so that its destroy step has emptied the slot by the
        // time the watcher looks.
        ObjectWith<Screen>("screen");
        ObjectWith<Watcher>("watcher");
    });
    world.RegisterScene("Game", [] {});
    world.LoadSceneNow("Menu");
    const std::uint64_t firstVisit = IdOf(Screen::Instance());
    ASSERT_NE(firstVisit, 0u);

    world.LoadScene("Game");
    world.Frame(0.016f);
    // Without this check, the null below could be just the initial value.
    ASSERT_EQ(Watcher::destroyed, 1);
    EXPECT_EQ(Watcher::seenOnDestroy, nullptr);  // released in its own destroy step
    EXPECT_EQ(Screen::Instance(), nullptr);

    world.LoadScene("Menu");
    world.Frame(0.016f);
    Screen* secondVisit = Screen::Instance();
    ASSERT_NE(secondVisit, nullptr);
    EXPECT_NE(secondVisit->instanceId(), firstVisit);
    EXPECT_EQ(secondVisit, Find<Screen>("screen"));
    EXPECT_FALSE(secondVisit->gameObject().destroyMarked());
}

TEST_F(SingletonTest, SurvivingSingletonLeavesItsSceneOneFrameAfterRegistering) {
    world.RegisterScene("Splash", [] { ObjectWith<Keeper>("keeper"); });
    world.RegisterScene("Menu", [] { ObjectWith<Keeper>("keeper"); });
    world.LoadSceneNow("Splash");
    Keeper* original = Keeper::Instance();
    ASSERT_NE(original, nullptr);
    const std::uint64_t originalId = original->instanceId();
    EXPECT_NE(original->gameObject().scene(), World::kSurvivingScene);

    // Asked for in the first frame, as the splash does; the load comes at that frame's end.
    world.LoadScene("Menu");
    // Within this one frame the keeper first moves to the surviving scene, then Splash is swept
    // and Menu is built. The menu's keeper therefore meets a filled slot and counts as the copy.
    world.Frame(0.016f);
    ASSERT_EQ(world.activeSceneName(), "Menu");
    // Compared by id and asserted first: had the keeper been freed with Splash, the use of
    // original below would read a dead object.
    ASSERT_EQ(IdOf(Keeper::Instance()), originalId);
    EXPECT_EQ(original->gameObject().scene(), World::kSurvivingScene);
    std::vector<GameObject*> menuRoots = world.SceneRoots();
    EXPECT_TRUE(menuRoots.empty()) << "the menu's copy should have destroyed its object";

    world.Frame(0.016f);
    EXPECT_EQ(IdOf(Keeper::Instance()), originalId);
    // The true argument includes inactive objects, so a copy that was merely switched off would be
    // counted as well.
    EXPECT_EQ(world.FindObjectsOfType<Keeper>(true).size(), 1u);
}

TEST_F(SingletonTest, SurvivingSingletonGoesWithASceneLoadedInTheSameFrame) {
    world.RegisterScene("Splash", [] { ObjectWith<Keeper>("keeper"); });
    world.RegisterScene("Menu", [] { ObjectWith<Keeper>("menuKeeper"); });
    world.LoadSceneNow("Splash");
    ASSERT_NE(Keeper::Instance(), nullptr);

    // No frame has run since Splash was loaded, so the keeper is registered but has not moved yet
    // and is swept with its scene. The slot is then empty for the menu's keeper.
    world.LoadSceneNow("Menu");
    Keeper* menuKeeper = Find<Keeper>("menuKeeper");
    ASSERT_NE(menuKeeper, nullptr);
    EXPECT_EQ(world.FindByPath("keeper"), nullptr);
    EXPECT_EQ(Keeper::Instance(), menuKeeper);
    EXPECT_FALSE(menuKeeper->gameObject().destroyMarked());

    world.Frame(0.016f);
    EXPECT_EQ(menuKeeper->gameObject().scene(), World::kSurvivingScene);
}

TEST_F(SingletonTest, AwakeSingletonCopyDestroysItselfAndADestroyedInstanceCountsAsEmpty) {
    world.RegisterScene("A", [] {
        ObjectWith<EarlyService>("first");
        ObjectWith<EarlyService>("second");
    });
    world.LoadSceneNow("A");
    EarlyService* first = Find<EarlyService>("first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(EarlyService::Instance(), first);
    EXPECT_TRUE(MarkedForDestroy("second"));

    // Destroy only marks the object; the frame that follows frees it and leaves the slot empty.
    world.Destroy(first->gameObject());
    world.Frame(0.016f);
    EXPECT_EQ(EarlyService::Instance(), nullptr);

    GameObject& later = ObjectWith<EarlyService>("later");  // its creation step runs at once
    EXPECT_EQ(EarlyService::Instance(), later.GetComponent<EarlyService>());
    EXPECT_FALSE(later.destroyMarked());
}

TEST_F(SingletonTest, AwakeSurvivingSingletonSurvivesAtOnceAndItsLaterCopyGoes) {
    world.RegisterScene("Splash", [] { ObjectWith<LongService>("service"); });
    world.RegisterScene("Menu", [] { ObjectWith<LongService>("copy"); });
    world.LoadSceneNow("Splash");
    LongService* service = LongService::Instance();
    ASSERT_NE(service, nullptr);

    world.LoadSceneNow("Menu");  // no frame in between
    EXPECT_EQ(LongService::Instance(), service);
    // Unlike a SurvivingSingleton, it has moved out of its scene without a frame, so even an
    // immediate load cannot take it along.
    EXPECT_EQ(service->gameObject().scene(), World::kSurvivingScene);
    EXPECT_TRUE(MarkedForDestroy("copy"));
}

TEST_F(SingletonTest, RemoteSingletonRegistersOnlyAComponentOfItsOwnClass) {
    world.RegisterScene("A", [] {
        ObjectWith<Panel>("panel");
        ObjectWith<Panel>("panelCopy");
        ObjectWith<OtherPanel>("other");
    });
    world.LoadSceneNow("A");
    Panel* panel = Find<Panel>("panel");
    EXPECT_EQ(Panel::Instance(), nullptr);  // the registration step leaves it alone

    std::vector<std::string> errors;
    // The listener holds a reference to the local errors vector, so it has to be removed before
    // the test returns.
    const int token = Log::AddListener([&](LogLevel level, const std::string& line) {
        if (level == LogLevel::Error) {
            errors.push_back(line);
        }
    });
    // A component of another class is refused with one error. The panel neither takes the slot nor
    // is treated as a copy.
    panel->Initialize(*Find<OtherPanel>("other"));
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(Panel::Instance(), nullptr);
    EXPECT_FALSE(panel->gameObject().destroyMarked());

    panel->Initialize(*panel);
    EXPECT_EQ(Panel::Instance(), panel);

    Panel* copy = Find<Panel>("panelCopy");
    // A valid component this time, but the slot is taken, so the object of the caller is marked
    // and the first panel stays.
    copy->Initialize(*copy);
    EXPECT_EQ(Panel::Instance(), panel);
    EXPECT_TRUE(copy->gameObject().destroyMarked());
    Log::RemoveListener(token);
}

}  // namespace
}  // namespace pm
