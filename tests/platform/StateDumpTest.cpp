// The state dump of a scripted run: which objects it lists and in what order, what it says about
// each, and the sections game code adds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "platform/app/StateDump.h"
#include "platform/core/GameObject.h"
#include "platform/core/Inspectable.h"
#include "platform/core/World.h"
#include "platform/io/FileUtil.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"

namespace pm {
namespace {

// A widget stand-in: shows a text, has a rectangle only when given one.
class Label : public Component, public Inspectable {
public:
    // Left empty, the label has no rectangle to offer, and the dump has to go on to the next
    // component for one.
    std::optional<ScreenRect> rect;
    std::string text;
    std::optional<ScreenRect> screenRect() const override { return rect; }
    // The text is a plain string, so a label always reports one, even when it is empty.
    std::optional<std::string> shownText() const override { return text; }
};

// Collects the paths in the order of the dump, so one comparison checks both which objects are
// listed and how they are sorted.
std::vector<std::string> Paths(const nlohmann::json& dump) {
    std::vector<std::string> paths;
    for (const auto& o : dump["objects"]) {
        paths.push_back(o["path"]);
    }
    return paths;
}

class StateDumpTest : public ::testing::Test {
protected:
    // Builds one tree with each case the dump has to tell apart: nested objects, an inactive one
    // with an active child, a second root and an object that outlives its scene. Expected indices
    // in the tests below follow from it: Canvas 0, Bar 1, Play 2, Quit 3, Main Camera 4, Keeper 5.
    void SetUp() override {
        world.RegisterScene("Menu", [] {
            GameObject& canvas = GameObject::Create("Canvas");
            GameObject& bar = GameObject::Create("Bar", &canvas.transform());
            GameObject::Create("Play", &bar.transform()).AddComponent<Label>().text = "Play";
            GameObject& off = GameObject::Create("Off", &bar.transform());
            off.SetActive(false);
            // Active in itself but under an inactive parent, so a dump that looked only at each
            // object's own flag would list it.
            GameObject::Create("UnderOff", &off.transform());
            GameObject::Create("Quit", &canvas.transform());
            GameObject::Create("Main Camera").AddComponent<Camera>();
        });
        world.SetScreenSize(100, 200);
        world.LoadSceneNow("Menu");
        GameObject& keeper = world.CreateObject("Keeper");
        world.DontDestroyOnLoad(keeper);
        // Two frames of 0.5 s and 0.25 s give frame 2 and time 0.75. Both steps are exact in
        // binary, so no rounding enters the sum.
        world.Frame(0.5f);
        world.Frame(0.25f);
    }

    World world;
};

// Children follow their parent before its next sibling, so Play comes ahead of Quit. Keeper was
// marked to survive scene loads and is listed after the scene's own roots.
TEST_F(StateDumpTest, ListsActiveObjectsDepthFirstWithSurvivorsLast) {
    const nlohmann::json dump = StateDump::Build(world);
    EXPECT_EQ(dump["scene"], "Menu");
    EXPECT_EQ(dump["frame"], 2);
    EXPECT_DOUBLE_EQ(dump["time"].get<double>(), 0.75);
    EXPECT_EQ(dump["screen"]["width"], 100);
    EXPECT_TRUE(dump["prefs"].contains("ints")) << dump["prefs"].dump();
    EXPECT_EQ(Paths(dump), (std::vector<std::string>{"Canvas", "Canvas/Bar", "Canvas/Bar/Play", "Canvas/Quit",
                                                     "Main Camera", "Keeper"}))
        << "inactive objects and everything under them are left out";
    for (const auto& o : dump["objects"]) {
        EXPECT_EQ(o["active"], true);
    }
}

// Rectangle and text are looked for separately, so they may come from two different components of
// one object.
TEST_F(StateDumpTest, RectAndTextComeFromTheFirstInspectableThatHasThem) {
    GameObject* play = world.FindByPath("Canvas/Bar/Play");
    ASSERT_TRUE(play);
    // The label has a text but no rectangle; the sprite after it has the rectangle.
    auto texture = std::make_shared<Texture>(20, 10, TextureFormat::RGB24);
    // Added after the label, so it is asked second. 20 × 10 pixels at 10 pixels a unit make it 2 ×
    // 1 units, or 40 × 20 pixels on this screen. Around the centre (50, 100) that gives left 30
    // and bottom 90, followed by width and height.
    play->AddComponent<SpriteRenderer>().sprite = Sprite::Whole(texture, 10.0f);
    const nlohmann::json dump = StateDump::Build(world);
    const auto& entry = dump["objects"][2];
    ASSERT_EQ(entry["path"], "Canvas/Bar/Play");
    EXPECT_EQ(entry["text"], "Play");
    // Camera size 5 over 200 px: 20 px a unit. The 2 × 1 unit sprite at the centre (50, 100).
    EXPECT_EQ(entry["rect"], nlohmann::json::array({30.0, 90.0, 40.0, 20.0}));
    // Without a source the keys are left out altogether rather than written as null.
    EXPECT_FALSE(dump["objects"][3].contains("rect")) << "Quit has nothing to show";
    EXPECT_FALSE(dump["objects"][3].contains("text"));
}

// Sections are registered by name for the whole process, not for one world. A second one under the
// same name takes the place of the first, so the dump shows 4 pieces and not 3.
TEST_F(StateDumpTest, SectionsAreAddedReplacedAndRemoved) {
    StateDump::AddSection("board", [] { return nlohmann::json{{"pieces", 3}}; });
    StateDump::AddSection("board", [] { return nlohmann::json{{"pieces", 4}}; });
    {
        test::LogRecorder quiet;
        StateDump::AddSection("objects", [] { return nlohmann::json(1); });  // a built-in name: refused
        // The refusal gives no return value to check, so it is seen through the one logged error,
        // and below through "objects" still being an array.
        EXPECT_EQ(quiet.Count(LogLevel::Error), 1);
    }
    nlohmann::json dump = StateDump::Build(world);
    EXPECT_EQ(dump["board"]["pieces"], 4);
    EXPECT_TRUE(dump["objects"].is_array());
    // Also keeps the section out of the dumps of tests that run later in the same process.
    StateDump::RemoveSection("board");
    dump = StateDump::Build(world);
    EXPECT_FALSE(dump.contains("board"));
}

// JSON text has to be valid UTF-8, and the library's default is to throw on a byte like 0xFF. One
// bad object name must not cost the whole dump.
TEST_F(StateDumpTest, WriteGivesAFileThatParsesBackEvenWithBadBytesInNames) {
    world.FindByPath("Canvas/Quit")
        ->SetName(
            "Qu\xff"
            "it");
    test::TempFolder folder;
    std::string error;
    ASSERT_TRUE(StateDump::Write(world, folder.path() / "state.json", &error)) << error;
    const std::optional<std::string> text = ReadFileText(folder.path() / "state.json");
    ASSERT_TRUE(text);
    const nlohmann::json dump = nlohmann::json::parse(*text);
    // The bad byte comes back as U+FFFD, whose UTF-8 form is EF BF BD, and the letters on both
    // sides of it are kept.
    EXPECT_EQ(dump["objects"][3]["path"], "Canvas/Qu\xEF\xBF\xBDit");

    test::LogRecorder quiet;
    // The folder does not exist, so the write has to report false with a message that names the
    // file. The recorder above takes the log lines that come with it.
    EXPECT_FALSE(StateDump::Write(world, folder.path() / "missing" / "state.json", &error));
    EXPECT_NE(error.find("state.json"), std::string::npos) << error;
}

}  // namespace
}  // namespace pm
