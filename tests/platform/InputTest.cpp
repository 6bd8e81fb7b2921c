// The sequence game code can trust for every touch: began, then moved or stationary, then ended
// or cancelled, each seen in a frame of its own, also when the events come faster than frames
// and when a scene load cuts a touch short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"

namespace pm {
namespace {

// One frame of what game code reads: every touch as "finger:phase", then the primary pointer's
// down / held / up flags.
std::string Frame(Input& input) {
    input.BeginFrame();
    static const char* kPhase[] = {"began", "moved", "stationary", "ended", "canceled"};
    std::string seen;
    for (const Touch& t : input.touches()) {
        seen += std::to_string(t.fingerId) + ":" + kPhase[static_cast<int>(t.phase)] + " ";
    }
    seen += input.GetMouseButtonDown(0) ? "D" : "-";
    seen += input.GetMouseButton(0) ? "H" : "-";
    seen += input.GetMouseButtonUp(0) ? "U" : "-";
    return seen;
}

TEST(Input, AReleaseInThePressFrameWaitsForTheNextFrame) {
    Input input;
    input.PointerDown(0, {10, 10});
    input.PointerUp(0);  // a quick click: both before one frame began
    EXPECT_EQ(Frame(input), "0:began DH-") << "the press is seen, still held";
    EXPECT_EQ(Frame(input), "0:ended --U");
    EXPECT_EQ(Frame(input), "---");

    // The same for a second finger next to a held first one, and the events after the held
    // release keep their order: the move of finger 0 lands with it in the next frame.
    input.PointerDown(0, {10, 10});
    EXPECT_EQ(Frame(input), "0:began DH-");
    input.PointerDown(1, {50, 50});
    input.PointerUp(1);
    input.PointerMove(0, {20, 10});
    EXPECT_EQ(Frame(input), "0:stationary 1:began -H-");
    EXPECT_EQ(Frame(input), "0:moved 1:ended -H-");
    EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(10, 0));
}

// Records what a scene-surviving object sees of the touches in each update.
std::vector<std::string> g_frames;

class TouchRecorder : public Component {
protected:
    void Update() override {
        Input& input = World::Current().input();
        std::string seen;
        for (const Touch& t : input.touches()) {
            seen += std::to_string(t.fingerId) + (t.phase == TouchPhase::Canceled ? ":canceled " : ":live ");
        }
        seen += input.GetMouseButtonUp(0) ? "U" : "-";
        g_frames.push_back(seen);
    }
};

TEST(Input, ASceneLoadCancelsEveryTouch) {
    g_frames.clear();
    World world;
    world.RegisterScene("A", [] {});
    world.RegisterScene("B", [] {});
    world.LoadSceneNow("A");
    GameObject& recorder = world.CreateObject("Recorder");
    recorder.AddComponent<TouchRecorder>();
    world.DontDestroyOnLoad(recorder);

    world.input().PointerDown(0, {10, 10});
    world.input().PointerDown(1, {30, 30});
    world.Frame(1.0f / 60.0f);
    world.LoadScene("B");  // happens at the end of this frame
    world.Frame(1.0f / 60.0f);
    world.Frame(1.0f / 60.0f);
    // The fingers lift only now: their releases belong to touches that are over.
    world.input().PointerUp(0);
    world.input().PointerUp(1);
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(world.activeSceneName(), "B");
    EXPECT_EQ(g_frames, (std::vector<std::string>{"0:live 1:live -", "0:live 1:live -",
                                                  "0:canceled 1:canceled U", "-"}));
}

}  // namespace
}  // namespace pm
