// The on-screen log: which logged messages become lines, in which colour, the clear control,
// F12, the settings switch, and the info panel and animator helpers beside it.
#include "framework/DebugScreen.h"

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/AnimatorEvents.h"
#include "framework/InfoPanel.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/ui/UiText.h"

namespace pm {
namespace {

// Logs messages and compares them with the text widgets the on-screen log has built under its
// content object. A message becomes a line when a frame runs, not while it is being logged, so the
// tests log, run a frame and then read. The fixture builds the screen with testing on; separate
// tests cover testing off, the settings files behind that switch, and two small helpers. Console
// echo is switched off meanwhile and belongs to the whole process, so it has to be switched back
// on.
constexpr float kDt = 0.1f;

struct DebugScreenTest : ::testing::Test {
    World world;
    DebugScreen* screen = nullptr;

    DebugScreenTest() {
        Log::SetEcho(false);
        // The screen is built inside the scene's builder, so the pointer is valid only after the
        // load in the next line.
        world.RegisterScene("S", [this] { screen = &BuildDebugScreen(true); });
        world.LoadSceneNow("S");
        world.Frame(kDt);  // started: listening
    }
    ~DebugScreenTest() override { Log::SetEcho(true); }

    // Reads the children of the content object in order, one text per line, so comparing the
    // result checks order and number as well as wording.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (Transform* child : screen->content->transform().children()) {
            out.push_back(child->gameObject().GetComponent<ui::Text>()->text);
        }
        return out;
    }
    // The index has to be below the number of lines; tests assert the size first.
    const ui::Text& line(std::size_t i) const {
        return *screen->content->transform()
                    .GetChild(static_cast<int>(i))
                    ->gameObject()
                    .GetComponent<ui::Text>();
    }
};

TEST_F(DebugScreenTest, WarningsNeverShowAndEachSwitchGuardsItsOwnKind) {
    struct Case {
        bool messageLog, errorLog;
        std::vector<std::string> expected;
    };
    // The warning is logged in each case and expected in none, even with both switches on. With
    // messageLog alone, just "plain" is left.
    const std::vector<Case> cases = {
        {true, true, {"plain", "broken"}},
        {true, false, {"plain"}},
        {false, true, {"broken"}},
        {false, false, {}},
    };
    for (const Case& c : cases) {
        // The frame after clearing lets the old lines go before the next case logs, so they can't
        // be counted with the new ones.
        screen->ClearLog_Button();
        world.Frame(kDt);
        screen->messageLog = c.messageLog;
        screen->errorLog = c.errorLog;
        Log::Info("plain");
        Log::Warning("careful");
        Log::Error("broken");
        world.Frame(kDt);
        EXPECT_EQ(lines(), c.expected) << "messageLog " << c.messageLog << ", errorLog " << c.errorLog;
    }
}

TEST_F(DebugScreenTest, ErrorsAreRedPlainMessagesWhite) {
    Log::Error("broken");
    Log::Info("plain");
    world.Frame(kDt);
    ASSERT_EQ(lines().size(), 2u);
    // Red is checked by range, so its exact shade may change; white is checked exactly.
    EXPECT_GT(line(0).color.r, 0.9f);
    EXPECT_LT(line(0).color.g, 0.5f);
    EXPECT_EQ(line(1).color.g, 1.0f);
    EXPECT_EQ(line(1).color.b, 1.0f);
}

TEST_F(DebugScreenTest, AWorkerThreadsMessageShowsOnTheNextFrame) {
    std::thread worker([] { Log::Info("from a worker"); });
    // Joining first means the message has surely been logged. The list still being empty then
    // shows that the worker itself built no widget; the next frame on the main thread does.
    worker.join();
    EXPECT_TRUE(lines().empty());
    world.Frame(kDt);
    EXPECT_EQ(lines(), std::vector<std::string>{"from a worker"});
}

TEST_F(DebugScreenTest, ClearRemovesEveryLine) {
    Log::Info("one");
    Log::Info("two");
    world.Frame(kDt);
    ASSERT_EQ(lines().size(), 2u);
    screen->ClearLog_Button();
    world.Frame(kDt);
    EXPECT_TRUE(lines().empty());
}

TEST_F(DebugScreenTest, F12ShowsAndHidesTheScreen) {
    // Even with testing on, the panel starts hidden and waits for the key.
    EXPECT_FALSE(screen->panel->activeSelf());
    world.input().KeyDown("F12");
    world.Frame(kDt);
    EXPECT_TRUE(screen->panel->activeSelf());
    world.input().KeyDown("F12");
    world.Frame(kDt);
    EXPECT_FALSE(screen->panel->activeSelf());
}

TEST(DebugScreenOff, WithoutTestingNothingIsCaptured) {
    Log::SetEcho(false);
    World world;
    DebugScreen* screen = nullptr;
    world.RegisterScene("S", [&screen] { screen = &BuildDebugScreen(false); });
    world.LoadSceneNow("S");
    world.Frame(kDt);
    Log::Error("broken");
    world.Frame(kDt);
    // The content object exists with testing off too, but the error leaves it without a child.
    EXPECT_EQ(screen->content->transform().childCount(), 0);
    Log::SetEcho(true);
}

TEST(DebugSettings, ThePlayersFileWinsAndADamagedOneIsSkipped) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "debug_settings";
    std::filesystem::create_directories(dir);
    // The stream is a temporary and closes before the path is returned, so the file can be read at
    // once.
    const auto write = [&](const char* name, const char* body) {
        std::ofstream(dir / name) << body;
        return dir / name;
    };
    const auto on = write("on.json", R"({"debug": {"enableTesting": true}})");
    const auto off = write("off.json", R"({"debug": {"enableTesting": false}})");
    const auto other = write("other.json", R"({"ads": {}})");
    const auto damaged = write("damaged.json", "{ not json");
    // The second file wins where it has a say: on then off gives false, off then on gives true.
    // When it is missing, damaged or has no debug entry, the first file's value stays, and with
    // neither file the answer is false.
    EXPECT_TRUE(DebugTestingEnabled(on, dir / "missing.json"));
    EXPECT_FALSE(DebugTestingEnabled(on, off));
    EXPECT_TRUE(DebugTestingEnabled(off, on));
    EXPECT_TRUE(DebugTestingEnabled(on, other));
    EXPECT_TRUE(DebugTestingEnabled(on, damaged));
    EXPECT_FALSE(DebugTestingEnabled(dir / "missing.json", dir / "missing.json"));
}

TEST(InfoPanelAndAnimatorEvents, ShowLooksUpBothTextsAndTheEventSwitchesItsObjectOff) {
    World world;
    InfoPanel* panel = nullptr;
    AnimatorEvents* events = nullptr;
    world.RegisterScene("S", [&] {
        GameObject& o = GameObject::Create("InfoPanel");
        panel = &o.AddComponent<InfoPanel>();
        panel->infoTitle = &GameObject::Create("Title", &o.transform()).AddComponent<ui::Text>();
        panel->infoText = &GameObject::Create("Text", &o.transform()).AddComponent<ui::Text>();
        // Starts switched off, so that the panel being active later is the work of Show().
        o.SetActive(false);
        events = &GameObject::Create("Animated").AddComponent<AnimatorEvents>();
    });
    world.LoadSceneNow("S");
    std::vector<std::string> keys;
    // Stands in for the translation step: it notes the keys in the order asked and puts brackets
    // round them, which tells a looked-up text from a raw key.
    InfoPanel::dynamicKey = [&keys](ui::Text& text, const std::string& key) {
        keys.push_back(key);
        text.text = "[" + key + "]";
    };
    panel->Show("Title", "Message");
    // The hook is static and refers to the local list, so it must be cleared before the test
    // returns.
    InfoPanel::dynamicKey = nullptr;
    EXPECT_TRUE(panel->gameObject().activeSelf());
    EXPECT_EQ(keys, (std::vector<std::string>{"Title", "Message"}));
    EXPECT_EQ(panel->infoTitle->text, "[Title]");
    EXPECT_EQ(panel->infoText->text, "[Message]");
    panel->OnClose();
    EXPECT_FALSE(panel->gameObject().activeSelf());
    events->AnimatorEvent_Deactivate();
    EXPECT_FALSE(events->gameObject().activeSelf());
}

}  // namespace
}  // namespace pm
