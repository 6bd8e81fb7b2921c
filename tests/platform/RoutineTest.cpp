// Every wait a routine can make, and every way a routine ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FileTestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace pm {
namespace {

// Runs small coroutines on a component in a world stepped by hand, checking when each wait lets go
// and what ends a routine. The fixture loads a scene with one object and keeps a pointer to its
// component; tests start routines there, advance them with Frames() and read the outcome from log
// or counters. StartCoroutine runs a routine to its first wait at once, so counts include a step
// made before any frame. Background work keeps its own time, so tests that await it poll with a
// limit.
class Host : public Component {};

struct RoutineFixture : ::testing::Test {
    World world;
    // Points into the world and is set by the scene function during LoadSceneNow. It dangles once
    // the object is destroyed and swept.
    Host* host = nullptr;
    std::vector<std::string> log;

    void SetUp() override {
        world.RegisterScene("S", [this] { host = &GameObject::Create("host").AddComponent<Host>(); });
        world.LoadSceneNow("S");
    }
    // With the default step of a tenth of a second, ten frames make one second of game time.
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) {
            world.Frame(dt);
        }
    }
};

TEST_F(RoutineFixture, SecondsWaitCountsGameTime) {
    // The closure is a named local because a coroutine lambda reaches its captures through the
    // closure object, which must still exist at each resume.
    auto r = [this]() -> Routine {
        co_await Seconds{0.35f};
        // Adding 0.5 before the cast rounds to the nearest tenth, so a sum slightly under 0.5
        // still logs 5.
        log.push_back("t=" + std::to_string(static_cast<int>(World::Current().time() * 10 + 0.5)));
    };
    // Starts the wait away from zero: counted from the world's start it would be due at 0.35 and
    // log t=4.
    Frames(1);  // t = 0.1
    host->StartCoroutine(r());
    Frames(2);  // 0.2, 0.3
    EXPECT_TRUE(log.empty());
    Frames(2);  // 0.4 ≥ 0.1 + 0.35 → resumes at 0.5? no: 0.4 < 0.45; 0.5 ≥ 0.45
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "t=5");
}

TEST_F(RoutineFixture, PredicateAndNestedRoutineWaits) {
    bool ready = false;
    auto child = [this]() -> Routine {
        log.push_back("child start");
        co_await NextFrame{};
        co_await NextFrame{};
        log.push_back("child end");
    };
    auto parent = [&, this]() -> Routine {
        co_await WaitUntil{[&] { return ready; }};
        log.push_back("ready");
        co_await child();
        log.push_back("after child");
    };
    host->StartCoroutine(parent());
    Frames(3);
    EXPECT_TRUE(log.empty());
    ready = true;
    // One frame yields both entries: the predicate holds, and the parent runs straight into the
    // child up to the child's first wait.
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"ready", "child start"}));
    Frames(4);
    EXPECT_EQ(log, (std::vector<std::string>{"ready", "child start", "child end", "after child"}));
}

TEST_F(RoutineFixture, AsyncWorkResumesOnTheMainThread) {
    const auto mainThread = std::this_thread::get_id();
    std::thread::id resumedOn;
    int result = 0;
    auto r = [&]() -> Routine {
        result = co_await RunAsync<int>([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return 42;
        });
        resumedOn = std::this_thread::get_id();
    };
    host->StartCoroutine(r());
    // Leaves as soon as the result arrives; the limit turns work that never finishes into a
    // failure instead of a hang. Zero means not yet, so the work must return something else.
    for (int i = 0; i < 500 && result == 0; ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(result, 42);
    EXPECT_EQ(resumedOn, mainThread);
}

TEST_F(RoutineFixture, AsyncWorkThatThrowsEndsItsRoutineAndIsLogged) {
    test::LogRecorder logged;
    bool resumedPastTheFailure = false;
    std::string caught;
    int ticks = 0;
    auto failing = [&]() -> Routine {
        // The exception surfaces at the co_await. Uncaught here, it ends this routine alone; the
        // next routine catches its own and carries on.
        co_await RunAsync<int>([]() -> int { throw std::runtime_error("the disk is full"); });
        resumedPastTheFailure = true;
    };
    auto catching = [&]() -> Routine {
        try {
            co_await RunAsync<int>([]() -> int { throw std::runtime_error("no network"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    };
    auto ticking = [&]() -> Routine {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    };
    const RoutineHandle failed = host->StartCoroutine(failing());
    const RoutineHandle handled = host->StartCoroutine(catching());
    host->StartCoroutine(ticking());
    for (int i = 0; i < 500 && (world.IsRoutineRunning(failed) || world.IsRoutineRunning(handled)); ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(world.IsRoutineRunning(failed));
    EXPECT_FALSE(resumedPastTheFailure);
    EXPECT_EQ(caught, "no network") << "a routine may catch what its work threw";
    // Exactly one error: the exception that was caught must not be logged.
    ASSERT_EQ(logged.Count(LogLevel::Error), 1);
    EXPECT_NE(logged.lines[0].second.find("the disk is full"), std::string::npos) << logged.lines[0].second;
    // The host and its other routines go on.
    const int before = ticks;
    Frames(2);
    EXPECT_EQ(ticks, before + 2);
    // The ticking routine is the one left.
    EXPECT_EQ(world.routineCount(), 1u);
}

TEST(RoutineShutdownTest, DestroyingTheWorldWaitsForAsyncWork) {
    // Declared outside the block so it outlives the world, and atomic because the worker thread
    // writes it.
    std::atomic<bool> finished{false};
    {
        World world;
        Host* host = nullptr;
        world.RegisterScene("S", [&host] { host = &GameObject::Create("host").AddComponent<Host>(); });
        world.LoadSceneNow("S");
        auto r = [&]() -> Routine {
            co_await RunAsync<int>([&finished] {
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
                finished = true;
                return 0;
            });
        };
        // The first step runs here and starts the work, so no frame is needed. The 40 ms sleep
        // keeps it busy when the block ends and the world is destroyed.
        host->StartCoroutine(r());
    }
    EXPECT_TRUE(finished) << "the world went while its routine's work was still running";
}

TEST_F(RoutineFixture, RoutinesEndByHandleStopAllDeactivationAndDestruction) {
    int ticks = 0;
    auto forever = [&]() -> Routine {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    };
    // By handle.
    RoutineHandle h = host->StartCoroutine(forever());
    Frames(2);
    // One step at the start and one in each of two frames.
    EXPECT_EQ(ticks, 3);
    host->StopCoroutine(h);
    Frames(2);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(world.IsRoutineRunning(h));

    // Stop-all, also from inside the routine itself.
    auto selfStop = [&]() -> Routine {
        co_await NextFrame{};
        // Stopping does not cut the current step short: the 100 below is still added, but the
        // routine is not resumed to add the 1000.
        host->StopAllCoroutines();
        ticks += 100;
        co_await NextFrame{};
        ticks += 1000;
    };
    host->StartCoroutine(forever());
    host->StartCoroutine(selfStop());
    // Drops the first step made at the start. In the next frame forever, started first, adds 1
    // before selfStop adds 100, which gives 101; the later frames add nothing.
    ticks = 0;
    Frames(3);
    EXPECT_EQ(ticks, 101);

    // Deactivating the host's object ends its routines.
    ticks = 0;
    host->StartCoroutine(forever());
    host->gameObject().SetActive(false);
    // Reactivating does not revive the routine, so the count stays at its first step.
    host->gameObject().SetActive(true);
    Frames(2);
    EXPECT_EQ(ticks, 1);

    // Destroying the host ends them at the sweep.
    ticks = 0;
    host->StartCoroutine(forever());
    world.Destroy(host->gameObject());
    Frames(3);
    // Its first step, then the step of the frame in which it was marked; the sweep ends it.
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(RoutineFixture, InvokeRunsTheActionAfterTheDelay) {
    int calls = 0;
    host->Invoke([&] { ++calls; }, 1.0f);
    Frames(9);
    EXPECT_EQ(calls, 0);
    // Eleven frames rather than ten, as ten additions of 0.1f may fall on either side of 1.0.
    Frames(2);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace pm
