// Scripted runs: what a script may say (and the line a mistake is reported on), and what running
// it does to the input that game code sees, frame by frame.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <atomic>
#include <chrono>
#include <thread>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FileTestSupport.h"
#include "platform/app/ScriptRunner.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/input/InputTranslator.h"
#include "platform/io/FileUtil.h"
#include "platform/render/Camera.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/Screen.h"
#include "platform/render/SdlRenderDevice.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/WorldRenderer.h"

namespace pm {
namespace {

using Kind = ScriptAction::Kind;

TEST(ScriptParse, MistakesNameTheFileAndTheLine) {
    struct Case {
        const char* line;
        // Looked for anywhere in the message, so the text around it may change without breaking
        // the case.
        const char* reason;
    };
    const Case cases[] = {
        {"jump 3", "unknown action jump"},
        {"Press 1 2", "unknown action Press"},
        {"press 10", "press wants two numbers"},
        {"press 10 twenty", "press wants two numbers"},
        {"press 1 2 3", "press wants two numbers"},
        {"move2 nan 3", "move2 wants two numbers"},
        {"wait", "wait wants seconds"},
        {"wait -1", "wait wants seconds"},
        {"wait 1e9", "wait wants seconds"},
        {"wait inf", "wait wants seconds"},
        {"frames 1.5", "frames wants a whole number"},
        {"frames -2", "frames wants a whole number"},
        {"frames 99999999999", "frames wants a whole number"},
        {"release now", "release takes nothing"},
        {"tap", "tap is missing its argument"},
        {"key", "key is missing its argument"},
        {"screenshot   ", "screenshot is missing its argument"},
        {"dump", "dump is missing its argument"},
        {"key NoSuchKey", "unknown key NoSuchKey"},
        {"key Esc ape", "unknown key Esc ape"},
        {"key Ctrl+Nope", "unknown key Nope"},
        {"wheel", "wheel is missing its argument"},
        {"wheel 0", "wheel wants a number of steps"},
        {"wheel Ctrl", "wheel wants a number of steps"},
        {"wheel Shift 1", "wheel wants a number of steps"},
        {"focus maybe", "focus wants on or off"},
        {"resize 800", "resize wants two numbers"},
        {"resize 800.5 600", "resize wants whole pixels"},
        {"resize 10 600", "resize wants whole pixels"},
        {"resize 800 9000", "resize wants whole pixels"},
        {"minimise now", "minimise takes nothing"},
    };
    for (const Case& c : cases) {
        // Comments, blank lines and good actions before the mistake still count as lines.
        const std::string text = "# a comment\n\n   \nwait 1\r\n" + std::string(c.line) + "\nframes 1\n";
        std::string error;
        EXPECT_FALSE(ParseScript(text, "run.script", &error)) << c.line;
        // rfind with position 0 can match only at the start, so this tests that the message begins
        // with the file name and line.
        EXPECT_EQ(error.rfind("run.script:5: ", 0), 0u) << c.line << " gave: " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.line << " gave: " << error;
    }
}

// Besides the kinds, the text mixes in the layouts a script may use: a leading tab, trailing
// spaces, signed numbers, a commented-out action and a last line without a newline.
TEST(ScriptParse, ReadsEveryActionWithItsArguments) {
    const std::string text =
        "wait 0.5\n"
        "frames 3\n"
        "\t press 10 20.5 \n"
        "move -0 +7\n"
        "release\n"
        "press2 1 2\nmove2 3 4\nrelease2\n"
        "# tap Not/This\n"
        "tap Canvas/Play Button\n"
        "key escape\n"
        "screenshot out dir/shot.png\n"
        "dump state.json";  // no newline at the end
    std::string error;
    const std::optional<Script> script = ParseScript(text, "s", &error);
    ASSERT_TRUE(script) << error;
    const std::vector<Kind> kinds = {Kind::Wait,    Kind::Frames, Kind::Press,      Kind::Move,
                                     Kind::Release, Kind::Press2, Kind::Move2,      Kind::Release2,
                                     Kind::Tap,     Kind::Key,    Kind::Screenshot, Kind::Dump};
    // Must stop the test on a mismatch, because the loop and the checks after it index actions by
    // position.
    ASSERT_EQ(script->actions.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(script->actions[i].kind, kinds[i]) << "action " << i;
    }
    const auto& a = script->actions;
    EXPECT_DOUBLE_EQ(a[0].seconds, 0.5);
    EXPECT_EQ(a[1].count, 3u);
    EXPECT_EQ(a[2].point, glm::vec2(10.0f, 20.5f));
    // The signs are accepted as part of the numbers: +7 reads as 7, and a negative zero compares
    // equal to 0.
    EXPECT_EQ(a[3].point, glm::vec2(0.0f, 7.0f));
    EXPECT_EQ(a[8].text, "Canvas/Play Button") << "object names may hold spaces";
    EXPECT_EQ(a[8].line, 10);
    EXPECT_EQ(a[9].text, "Escape") << "named as the window's key events name it";
    EXPECT_EQ(a[10].text, "out dir/shot.png");
    EXPECT_EQ(a[11].text, "state.json");
}

// Covers the optional Ctrl in front of a key or a wheel step, which ends up in the ctrl flag and
// not in the text or the step count.
TEST(ScriptParse, ReadsTheModifierAndWindowActions) {
    std::string error;
    const std::optional<Script> script = ParseScript(
        "key Ctrl+s\nkey +\nwheel -2\nwheel Ctrl 1.5\nfocus off\nfocus on\nminimise\nrestore\n", "s", &error);
    ASSERT_TRUE(script) << error;
    const std::vector<Kind> kinds = {Kind::Key,   Kind::Key,   Kind::Wheel,    Kind::Wheel,
                                     Kind::Focus, Kind::Focus, Kind::Minimise, Kind::Restore};
    ASSERT_EQ(script->actions.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(script->actions[i].kind, kinds[i]) << "action " << i;
    }
    const auto& a = script->actions;
    // The modifier is stripped and the letter is given in upper case, so Ctrl+s and Ctrl+S would
    // name the same key.
    EXPECT_EQ(a[0].text, "S");
    EXPECT_TRUE(a[0].ctrl);
    EXPECT_EQ(a[1].text, "+");
    EXPECT_FALSE(a[1].ctrl) << "a lone + is the key, not a modifier";
    EXPECT_FLOAT_EQ(a[2].steps, -2.0f);
    EXPECT_FALSE(a[2].ctrl);
    EXPECT_FLOAT_EQ(a[3].steps, 1.5f);
    EXPECT_TRUE(a[3].ctrl);
    EXPECT_FALSE(a[4].on);
    EXPECT_TRUE(a[5].on);
}

// The three paths are a missing file, a folder and a FIFO. The FIFO has no writer, so a plain
// blocking open for reading would hang the test instead of failing it.
TEST(ScriptParse, WhatIsNotAScriptFileIsNamedForWhatItIs) {
    test::TempFolder folder;
    const auto fifo = folder.path() / "fifo.script";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        std::filesystem::path path;
        const char* says;
    } cases[] = {
        {folder.path() / "none.script", "none.script: no such script file"},
        {folder.path(), ": a folder, not a script file"},
        {fifo, "fifo.script: not a regular file, so not a script file"},  // and no wait for a writer
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(LoadScript(c.path, &error)) << c.path;
        // Compared by substring because the message also holds the temporary folder's path, which
        // differs between runs.
        EXPECT_NE(error.find(c.says), std::string::npos) << c.path << " gave: " << error;
    }
}

// What game code saw of touches 0 and 1 in each frame.
struct Seen {
    std::uint64_t frame;
    int finger;
    TouchPhase phase;
    glm::vec2 position;
};
// Global because the probe is created by AddComponent and holds no link to the fixture. SetUp
// empties it, but several Run calls within one test add to the same list.
std::vector<Seen> g_seen;

class TouchProbe : public Component {
protected:
    // Copies the values out while the frame is running, so the test can compare them after later
    // frames have changed the touches. A frame without touches leaves no entry.
    void Update() override {
        for (const Touch& t : World::Current().input().touches()) {
            g_seen.push_back({World::Current().frameCount(), t.fingerId, t.phase, t.position});
        }
    }
};

// A host like the app's, without a window: fixed 1/60 s frames drawn into an offscreen device.
class TestHost : public ScriptHost {
public:
    // The device takes its size from the world here, once, so the world's screen size has to be
    // set before the host is built. Screen is pointed at the device so that Screenshot reads the
    // picture drawn by RunFrame.
    explicit TestHost(World& world) : world_(world) {
        device_ = SdlRenderDevice::CreateOffscreen(world.screenWidth(), world.screenHeight());
        Screen::SetReader(device_.get());
    }
    // Returning false stands for the app closing: no world frame runs, nothing is drawn and the
    // frame count stays as it was, which lets tests check exact counts after an early end.
    bool RunFrame() override {
        if (framesLeft_ == 0) {
            return false;
        }
        --framesLeft_;
        // The world runs its updates and calls back to draw, as a real frame would. The fixed step
        // makes game time a matter of counting frames: 60 of them make one second.
        world_.Frame(1.0f / 60.0f, [&] {
            device_->BeginFrame();
            renderer_.Draw(*device_);
        });
        ++frames;
        return true;
    }
    bool Screenshot(const std::filesystem::path& path, std::string* error) override {
        return Screen::SaveScreenshot(path, error);
    }
    // Counts from the moment of the call, not from the first frame. Once used up, the host goes on
    // refusing frames until this is called again.
    void CloseAfter(int frames) { framesLeft_ = frames; }

    int frames = 0;

private:
    World& world_;
    std::unique_ptr<SdlRenderDevice> device_;
    WorldRenderer renderer_;
    // Starting at -1, the countdown moves away from zero, so the host has no frame limit until
    // CloseAfter sets one.
    int framesLeft_ = -1;
};

// Holds one world, translator and host for a whole test. Consecutive Run calls continue in that
// world, so frame counts, window state and recorded touches carry over from one script to the
// next.
class ScriptRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        // Has to come before the host is made, since the host sizes its device from the world.
        world.SetScreenSize(200, 100);
        // The first object created in the fixture, which is why the dump test finds Probe at index
        // 0 of the objects.
        world.CreateObject("Probe").AddComponent<TouchProbe>();
        hostPtr = std::make_unique<TestHost>(world);
    }

    // A script that does not parse fails the test here as well as giving a failed result. Tests
    // that expect a failure therefore need scripts that parse and go wrong only when run.
    ScriptRunner::Result Run(const std::string& text) {
        std::string error;
        script = ParseScript(text, "test.script", &error);
        EXPECT_TRUE(script) << error;
        if (!script) {
            return {false, false, error};
        }
        ScriptRunner runner(*script, world, translator, host());
        return runner.Run();
    }

    // Declared first because the translator and the host both refer to it. Members are destroyed
    // in reverse order, so the world outlives them.
    World world;
    // The height must match the one given to SetScreenSize, because it turns window y around: a
    // press at y 20 arrives as 100 - 20 = 80.
    InputTranslator translator{world.input(), 100};
    // A pointer because the host can be built only after SetUp has set the screen size.
    std::unique_ptr<TestHost> hostPtr;
    TestHost& host() { return *hostPtr; }
    std::optional<Script> script;
};

TEST_F(ScriptRunTest, EachPressMoveAndReleaseIsSeenInAFrameOfItsOwn) {
    // The release lines carry no position, so the Ended touches are expected where the last move
    // left the finger.
    const auto result = Run("press 10 20\nmove 30 40\nrelease\npress2 50 60\nmove2 55 65\nrelease2\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(host().frames, 6);
    // Window pixels from the top-left arrive as positions from the bottom-left (height 100).
    const std::vector<Seen> want = {
        {1, 0, TouchPhase::Began, {10, 80}}, {2, 0, TouchPhase::Moved, {30, 60}},
        {3, 0, TouchPhase::Ended, {30, 60}}, {4, 1, TouchPhase::Began, {50, 40}},
        {5, 1, TouchPhase::Moved, {55, 35}}, {6, 1, TouchPhase::Ended, {55, 35}},
    };
    // An extra or missing record stops the test here, before the loop indexes both lists.
    ASSERT_EQ(g_seen.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("seen " + std::to_string(i));
        EXPECT_EQ(g_seen[i].frame, want[i].frame);
        EXPECT_EQ(g_seen[i].finger, want[i].finger);
        EXPECT_EQ(g_seen[i].phase, want[i].phase);
        EXPECT_EQ(g_seen[i].position, want[i].position);
    }
}

// Focus loss cancels the finger that was down, so the script may press again; the window's state
// follows focus and minimising.
TEST_F(ScriptRunTest, FocusAndMinimiseReachTheInputAndFocusLossLiftsTheFingers) {
    // The script ends with the finger still down, so the Canceled record can only come from losing
    // the focus.
    auto result = Run("press 10 20\nfocus off\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_FALSE(world.input().windowActive());
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.back().phase, TouchPhase::Canceled);
    // Starts with the window still inactive from the run before. The second press would be refused
    // as a repeat if the first finger still counted as down.
    result = Run("press 10 20\nfocus off\nfocus on\npress 30 40\nrelease\n");
    ASSERT_TRUE(result.ok) << "the cancelled finger is up again: " << result.message;
    EXPECT_TRUE(world.input().windowActive());
    result = Run("minimise\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_FALSE(world.input().windowActive());
    ASSERT_TRUE(Run("restore\n").ok);
    EXPECT_TRUE(world.input().windowActive());
}

// The frame count adds up over the three scripts. One second takes 60 frames, zero waits take
// none, and 0.01 s is shorter than a 1/60 s frame but still costs a whole one: 60 + 0 + 1 + 2 =
// 63.
TEST_F(ScriptRunTest, WaitRunsFramesUntilThatMuchGameTimePassed) {
    ASSERT_TRUE(Run("wait 1\n").ok);
    EXPECT_EQ(host().frames, 60);
    ASSERT_TRUE(Run("wait 0\nframes 0\n").ok);
    EXPECT_EQ(host().frames, 60);
    ASSERT_TRUE(Run("wait 0.01\nframes 2\n").ok);
    EXPECT_EQ(host().frames, 63);
}

// Shows its target once a worker thread has finished, as a save shows the interface again.
class ShowAfterWork : public Component {
public:
    GameObject* target = nullptr;
    // Atomic because the worker thread writes it while Update reads it on the thread that runs the
    // frames.
    std::atomic<bool> done{false};
    std::thread worker;
    // Destroying a std::thread that is still joinable ends the program, and the worker writes to
    // this object, so it has to finish first. The check covers a component whose Start did not
    // run.
    ~ShowAfterWork() override {
        if (worker.joinable()) {
            worker.join();
        }
    }

protected:
    // The worker only sets the flag. The object itself is activated from Update, so the world is
    // not touched from a second thread.
    void Start() override {
        worker = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            done = true;
        });
    }
    void Update() override {
        if (done && target) {
            target->SetActive(true);
        }
    }
};

TEST_F(ScriptRunTest, WaitForRunsFramesUntilTheObjectShows) {
    GameObject& later = world.CreateObject("Later");
    later.SetActive(false);
    // The target is set before the first frame runs, so it is in place when Start and Update are
    // called.
    world.CreateObject("Worker").AddComponent<ShowAfterWork>().target = &later;
    const auto result = Run("waitfor Later\nframes 1\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(later.activeSelf());
    // One of these frames belongs to the closing frames action, so more than two means that the
    // wait itself ran at least two.
    EXPECT_GT(host().frames, 2) << "frames ran while the work went on";

    host().CloseAfter(3);  // the app closes while the script waits: an early end, not an error
    const int before = host().frames;
    const auto closing = Run("waitfor NoSuchObject\nframes 1\n");
    EXPECT_TRUE(closing.ok) << closing.message;
    EXPECT_TRUE(closing.stoppedEarly);
    // No such object is ever created, so only the host's refusal can end the wait. The count also
    // shows that the action after it ran no frame.
    EXPECT_EQ(host().frames, before + 3);
}

TEST_F(ScriptRunTest, TapPressesAtTheCentreOfTheObjectsScreenRectangle) {
    GameObject& cam = world.CreateObject("Main Camera");
    // The orthographic size is half the view's height, so 10 units fill the 100 pixel window.
    cam.AddComponent<Camera>().orthographicSize = 5.0f;  // 10 px a unit
    GameObject& panel = world.CreateObject("Panel");
    GameObject& button = world.CreateObject("Button", &panel.transform());
    button.transform().SetPosition({-4.0f, 2.0f, 0.0f});  // window centre (100, 50) moved by (-40, -20)
    auto texture = std::make_shared<Texture>(10, 10, TextureFormat::RGB24);
    // The sprite gives the button a rectangle on screen; without one, tap refuses the object, as
    // the Bare case below shows.
    button.AddComponent<SpriteRenderer>().sprite = Sprite::Whole(texture, 10.0f);

    const auto result = Run("tap Panel/Button\n");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].phase, TouchPhase::Began);
    // Four units left of the centre is 100 - 40 = 60. Two units up is 50 + 20 = 70, as touch
    // positions count from the bottom.
    EXPECT_FLOAT_EQ(g_seen[0].position.x, 60.0f);
    EXPECT_FLOAT_EQ(g_seen[0].position.y, 70.0f);
    EXPECT_EQ(g_seen[1].phase, TouchPhase::Ended);
    EXPECT_EQ(g_seen[1].frame, g_seen[0].frame + 1);
}

TEST_F(ScriptRunTest, AnActionThatCannotBeCarriedOutStopsTheRunAtItsLine) {
    test::LogRecorder quiet;  // the failed writes log their own lines
    world.CreateObject("Bare");
    GameObject& hidden = world.CreateObject("Hidden");
    hidden.SetActive(false);
    test::TempFolder folder;
    const auto fifo = folder.path() / "state.json";
    // Opening a FIFO to write can block until a reader comes, and no reader exists here, so the
    // dump has to notice what stands at the path beforehand.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const auto target = folder.path() / "keep.png";
    // Known contents behind the link, to show at the end that the screenshot did not write through
    // it.
    test::WriteWithStream(target, "kept");
    const auto link = folder.path() / "shot.png";
    std::filesystem::create_symlink(target, link);
    struct Case {
        std::string line;
        std::string reason;
    };
    // Every line here parses; the mistake shows only against the world, the window or the disk.
    // The x of 200 is the first column outside a 200 pixel wide window, so that case tests the
    // edge itself.
    const Case cases[] = {
        {"tap Nope/Nothing", "no object at path Nope/Nothing"},
        {"tap Bare", "Bare has no screen rectangle"},
        {"tap Hidden", "Hidden is not active"},
        {"release", "release without press"},
        {"release2", "release2 without press2"},
        {"move2 1 1", "move2 without press2"},
        {"press 200 10", "(200, 10) is outside the 200x100 window"},
        {"press 5 -1", "outside"},
        {"dump " + (folder.path() / "no/such/folder/x.json").string(), "cannot write dump"},
        {"screenshot " + (folder.path() / "no/such/folder/x.png").string(), "cannot write screenshot"},
        {"dump " + fifo.string(), "a FIFO stands there, not a regular file"},
        {"screenshot " + link.string(), "a symbolic link stands there, not a regular file"},
    };
    for (const Case& c : cases) {
        // The frame before the bad line proves that the script had started, and the five after it
        // would show up in the frame count if the run went on.
        const auto result = Run("frames 1\n\n" + c.line + "\nframes 5\n");
        EXPECT_FALSE(result.ok) << c.line;
        EXPECT_EQ(result.message.rfind("test.script:3: ", 0), 0u) << result.message;
        EXPECT_NE(result.message.find(c.reason), std::string::npos) << c.line << " gave: " << result.message;
    }
    ASSERT_FALSE(Run("press 1 1\npress 2 2\n").ok) << "a second press of the same finger";
    // Each of the 12 cases runs its one leading frame, and the double press runs one for the first
    // press: 13 in total.
    EXPECT_EQ(host().frames, static_cast<int>(std::size(cases)) + 1) << "nothing after a failed action ran";
    // symlink_status looks at the entry itself. Following the link would report the regular file
    // behind it and hide whether the link had been replaced.
    EXPECT_EQ(std::filesystem::symlink_status(fifo).type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(std::filesystem::symlink_status(link).type(), std::filesystem::file_type::symlink);
    EXPECT_EQ(test::ReadWithStream(target), "kept");
}

TEST_F(ScriptRunTest, ScreenshotAndDumpWriteTheirFiles) {
    test::TempFolder folder;
    const auto png = folder.path() / "shot.png";
    const auto json = folder.path() / "state.json";
    // Two frames are drawn first so there is a picture to save. The dump comes after the
    // screenshot and still reports frame 2, so taking the screenshot runs no frame of its own.
    const auto result = Run("frames 2\nscreenshot " + png.string() + "\ndump " + json.string() + "\n");
    ASSERT_TRUE(result.ok) << result.message;
    std::string error;
    const std::optional<Texture> shot = DecodeImageFile(png, &error);
    ASSERT_TRUE(shot) << error;
    EXPECT_EQ(shot->width(), 200);
    EXPECT_EQ(shot->height(), 100);
    const std::optional<std::string> text = ReadFileText(json);
    ASSERT_TRUE(text);
    const auto dump = nlohmann::json::parse(*text);
    EXPECT_EQ(dump["frame"], 2);
    EXPECT_EQ(dump["objects"][0]["path"], "Probe");
}

// The three frames allowed are two for the first action and one of the wait, which would need
// about 600. Being closed is reported through stoppedEarly while ok stays true.
TEST_F(ScriptRunTest, AClosingAppEndsTheScriptEarlyWithoutAnError) {
    host().CloseAfter(3);
    const auto result = Run("frames 2\nwait 10\nframes 1\n");
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(result.stoppedEarly);
    EXPECT_EQ(host().frames, 3);
}

}  // namespace
}  // namespace pm

namespace pm {
namespace {

// An action the game adds: read with the script, its step run once a frame until it is done,
// its words handed over, and its refusals and failures stopping the run at its line.
TEST_F(ScriptRunTest, AGameActionRunsItsStepOnceAFrameUntilItIsDone) {
    EXPECT_FALSE(AddScriptAction("press", {"press", [](std::string_view, std::string*) {
                                               return GameScriptAction::Step{};
                                           }}));  // a built-in name stays the runner's
    // Holds the host's frame count at each call of the step, which shows how many frames ran
    // between calls.
    std::vector<int> stepFrames;
    std::string words;
    // The outer function receives the words after the name and either refuses them through error
    // or returns the step to repeat. It captures this test's locals by reference, so the action
    // must be removed before the test ends.
    ASSERT_TRUE(AddScriptAction(
        "count", {"count [N]", [&](std::string_view w, std::string* error) -> GameScriptAction::Step {
                      words = std::string(w);
                      if (w == "bad") {
                          *error = "wants a number";
                          return {};
                      }
                      // Shared so that copies of the step count down together, and so that the
                      // step can change the number without being a mutable lambda. Without words
                      // it takes three calls, otherwise one.
                      auto left = std::make_shared<int>(w.empty() ? 3 : 1);
                      return [&, left](std::string* why) {
                          stepFrames.push_back(host().frames);
                          // The step sets a reason and also returns true on this call, so the run
                          // must treat a given reason as a failure even when the step says it is
                          // done.
                          if (words == "fail" && *left == 1) {
                              *why = "the count broke";
                          }
                          return --*left == 0;
                      };
                  }}));
    auto result = Run("frames 2\ncount\nframes 1\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(stepFrames, (std::vector<int>{2, 3, 4}));  // a frame between steps, none after the last
    // Two frames before the action, two between its three steps and one after it.
    EXPECT_EQ(host().frames, 5);
    EXPECT_EQ(words, "");

    result = Run("count bad\n");
    EXPECT_FALSE(result.ok);
    // Run would fail the test if the script did not parse, so this refusal comes from running it.
    // Refused words get the usage text added; a step that fails later, as in the next script, does
    // not.
    EXPECT_EQ(result.message, "test.script:1: count: wants a number (usage: count [N])");
    result = Run("frames 1\ncount fail\n");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "test.script:2: count: the count broke");

    // The registration lasts beyond a single run, so it is taken back here, and the name is then
    // as unknown to the parser as any misspelt one.
    RemoveScriptAction("count");
    std::string error;
    EXPECT_FALSE(ParseScript("count\n", "test.script", &error));
    EXPECT_EQ(error, "test.script:1: unknown action count");
}

}  // namespace
}  // namespace pm
