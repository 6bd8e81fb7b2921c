// Keyboard focus: Tab order, the arrows' nearest neighbour, an open card keeping the focus,
// Return and Space pressing, a slider's keys, the ring's visibility and scrolling into view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/UiCanvasGroup.h"
#include "platform/ui/UiFocus.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiScrollRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiSlider.h"

namespace pm::test {
namespace {

using ui::EventSystem;
using ui::UiRect;

class UiFocusTest : public UiWorldTest {
protected:
    UiFocusTest() : events(GameObject::Create("EventSystem").AddComponent<EventSystem>()) {}

    ui::Button& MakeButton(GameObject& parent, const std::string& name, glm::vec2 center,
                           glm::vec2 size = {160, 100}) {
        UiRect& r = Box(parent, name, center, size);
        r.gameObject().AddComponent<ui::Image>();
        auto& button = r.gameObject().AddComponent<ui::Button>();
        button.onClick.AddListener([this, name] { clicks.push_back(name); });
        return button;
    }

    void Key(const std::string& name, bool shift = false) {
        world.input().KeyDown(name, false, shift);
        Frame();
    }
    std::string Focused() const {
        GameObject* o = events.focusedObject();
        return o ? o->name() : "";
    }
    // The names Tab visits, `n` presses.
    std::vector<std::string> Tabs(int n, bool shift = false) {
        std::vector<std::string> seen;
        for (int i = 0; i < n; ++i) {
            Key("Tab", shift);
            seen.push_back(Focused());
        }
        return seen;
    }

    EventSystem& events;
    std::vector<std::string> clicks;
};

TEST_F(UiFocusTest, TabFollowsReadingOrderSkipsWhatCannotBePressedAndWraps) {
    ui::Canvas& canvas = MakeCanvas();
    GameObject& c = canvas.gameObject();
    // Made out of order: the order on screen counts, not the order of creation. "B" sits a
    // little lower than "A" but on the same row.
    MakeButton(c, "D", {200, -200});
    MakeButton(c, "B", {200, 190});
    MakeButton(c, "C", {-200, -200});
    MakeButton(c, "A", {-200, 200});
    MakeButton(c, "Off", {0, 0}).interactable = false;
    MakeButton(c, "Hidden", {0, -400}).gameObject().SetActive(false);
    // A lock over the middle of a picture it belongs to stands for both.
    ui::Button& picture = MakeButton(c, "Picture", {0, -600}, {300, 300});
    MakeButton(picture.gameObject(), "Lock", {0, 0}, {300, 300});

    EXPECT_EQ(Tabs(6), (std::vector<std::string>{"A", "B", "C", "D", "Lock", "A"}));
    EXPECT_EQ(Tabs(2, true), (std::vector<std::string>{"Lock", "D"}));
    EXPECT_TRUE(events.focusVisible());
    EXPECT_TRUE(clicks.empty()) << "moving the focus pressed something";
}

TEST_F(UiFocusTest, ArrowsGoToTheNearestControlThatWay) {
    ui::Canvas& canvas = MakeCanvas();
    GameObject& c = canvas.gameObject();
    // A top bar of three, a wide card below, and two buttons under it, the right one further.
    MakeButton(c, "Back", {-400, 800}, {120, 120});
    MakeButton(c, "Title", {0, 800}, {400, 120});
    MakeButton(c, "Gear", {400, 800}, {120, 120});
    MakeButton(c, "Card", {0, 400}, {900, 400});
    MakeButton(c, "Left", {-250, -100});
    MakeButton(c, "Right", {300, -300});
    struct Case {
        const char* from;
        const char* key;
        const char* to;
    };
    const Case cases[] = {
        {"Back", "Right", "Title"}, {"Title", "Right", "Gear"}, {"Gear", "Right", "Gear"},  // nothing further
        {"Gear", "Down", "Card"},   {"Card", "Up", "Title"},    {"Card", "Down", "Left"},
        {"Left", "Right", "Right"}, {"Right", "Up", "Card"},    {"Left", "Left", "Left"},  // not up to Back
        {"Back", "Down", "Card"},   {"Right", "Left", "Left"},
    };
    for (const Case& k : cases) {
        events.SetFocus(c.transform().Find(k.from) ? &c.transform().Find(k.from)->gameObject() : nullptr,
                        true);
        Key(k.key);
        EXPECT_EQ(Focused(), k.to) << k.key << " from " << k.from;
    }
    EXPECT_TRUE(clicks.empty());

    // Where the arrows belong to something else (the board), they leave the focus alone.
    events.arrowsMoveFocus = false;
    events.SetFocus(&c.transform().Find("Back")->gameObject(), true);
    Key("Right");
    EXPECT_EQ(Focused(), "Back");
}

TEST_F(UiFocusTest, TheCardOnTopKeepsTheFocusAndClosingItGivesItBack) {
    ui::Canvas& canvas = MakeCanvas();
    GameObject& c = canvas.gameObject();
    MakeButton(c, "Play", {0, 0});
    MakeButton(c, "Settings", {0, -300});
    GameObject& card = Box(c, "Card", {0, 0}, {800, 800}).gameObject();
    card.AddComponent<ui::FocusTrap>();
    MakeButton(card, "Yes", {-200, 0});
    MakeButton(card, "No", {200, 0});
    // A second card on a higher canvas wins over one drawn below it.
    ui::Canvas& popups = MakeCanvas("Popups", 5);
    GameObject& popup = Box(popups.gameObject(), "Popup", {0, 0}, {400, 400}).gameObject();
    popup.AddComponent<ui::FocusTrap>();
    MakeButton(popup, "Ok", {0, 0});
    card.SetActive(false);
    popup.SetActive(false);

    EXPECT_EQ(Tabs(2), (std::vector<std::string>{"Play", "Settings"}));
    card.SetActive(true);
    Frame();
    EXPECT_EQ(Focused(), "Yes") << "an opened card takes the focus";
    EXPECT_EQ(Tabs(3), (std::vector<std::string>{"No", "Yes", "No"}));
    Key("Down");
    EXPECT_EQ(Focused(), "No") << "an arrow left the card";
    Key("Up");
    EXPECT_EQ(Focused(), "No") << "an arrow left the card";
    popup.SetActive(true);
    Frame();
    EXPECT_EQ(Tabs(2), (std::vector<std::string>{"Ok", "Ok"}));
    popup.SetActive(false);
    Frame();
    EXPECT_EQ(Focused(), "No") << "closing the popup gives the focus back to the card";
    card.SetActive(false);
    Frame();
    EXPECT_EQ(Focused(), "Settings") << "closing the card gives the focus back to what had it";
    EXPECT_TRUE(clicks.empty());
}

TEST_F(UiFocusTest, APageThatReplacesTheFocusedOneGivesTheFocusToItsFirstNewControl) {
    ui::Canvas& canvas = MakeCanvas();
    GameObject& c = canvas.gameObject();
    MakeButton(c, "Back", {-400, 800});
    GameObject& pageA = Box(c, "PageA", {0, 0}, {1000, 1000}).gameObject();
    MakeButton(pageA, "A1", {0, 200});
    MakeButton(pageA, "A2", {0, -200});
    GameObject& pageB = Box(c, "PageB", {0, 0}, {1000, 1000}).gameObject();
    MakeButton(pageB, "B1", {-200, 0});
    MakeButton(pageB, "B2", {200, 0});
    pageB.SetActive(false);

    EXPECT_EQ(Tabs(2), (std::vector<std::string>{"Back", "A1"}));
    // A cross-fade: the new page shows while the old one still does, then the old one goes.
    pageB.SetActive(true);
    Frame();
    EXPECT_EQ(Focused(), "A1");
    pageA.SetActive(false);
    Frame();
    EXPECT_EQ(Focused(), "B1");

    // A page that slides in a little after the old one went: the focus waits on the last
    // control still there, then moves to the page.
    Key("Right");
    ASSERT_EQ(Focused(), "B2");
    pageB.SetActive(false);
    Frame();
    EXPECT_EQ(Focused(), "Back");
    Frames(10);
    pageA.SetActive(true);
    Frame();
    EXPECT_EQ(Focused(), "A1");
    EXPECT_TRUE(clicks.empty());
}

TEST_F(UiFocusTest, ReturnAndSpacePressOnlyWhileTheRingShowsAndAToggleFlips) {
    ui::Canvas& canvas = MakeCanvas();
    GameObject& c = canvas.gameObject();
    MakeButton(c, "Start", {0, 300});  // window y 660
    UiRect& toggleRect = Box(c, "Sound", {0, 0}, {160, 100});
    toggleRect.gameObject().AddComponent<ui::Image>();
    auto& toggle = toggleRect.gameObject().AddComponent<ui::Toggle>();
    MakeButton(c, "Quit", {0, -300});

    Key("Return");
    EXPECT_TRUE(clicks.empty()) << "Return pressed something before any control had the focus";
    Key("Tab");
    Key("Return");
    Key("Keypad Enter");
    EXPECT_EQ(clicks, (std::vector<std::string>{"Start", "Start"}));
    Key("Down");
    Key("Space");
    EXPECT_TRUE(toggle.isOn());
    Key("Return");
    EXPECT_FALSE(toggle.isOn());

    // A pointer press hides the ring and focuses what it pressed; Return then does nothing,
    // and Tab goes on from the pressed control.
    Press({540, 660});
    Release();
    EXPECT_EQ(clicks.size(), 3u);
    EXPECT_FALSE(events.focusVisible());
    EXPECT_EQ(Focused(), "Start");
    Key("Return");
    EXPECT_EQ(clicks.size(), 3u) << "Return pressed with the ring hidden";
    Key("Tab");
    EXPECT_EQ(Focused(), "Sound");
    EXPECT_TRUE(events.focusVisible());
    EXPECT_FALSE(toggle.isOn());
}

TEST_F(UiFocusTest, AFocusedSliderTakesTheArrowsAlongItsTrackAndMinusPlus) {
    ui::Canvas& canvas = MakeCanvas();
    GameObject& c = canvas.gameObject();
    UiRect& track = Box(c, "Slider", {0, 0}, {600, 60});
    auto& slider = track.gameObject().AddComponent<ui::Slider>();
    slider.minValue = 4;
    slider.maxValue = 14;
    slider.wholeNumbers = true;
    slider.SetValue(8);
    std::vector<float> changes;
    slider.onValueChanged.AddListener([&](float v) { changes.push_back(v); });
    MakeButton(c, "Below", {0, -300});

    Key("Tab");
    ASSERT_EQ(Focused(), "Slider");
    Key("Right");
    Key("Right");
    Key("Left");
    Key("=");
    Key("-");
    Key("-");
    EXPECT_EQ(changes, (std::vector<float>{9, 10, 9, 10, 9, 8}));
    for (int i = 0; i < 12; ++i) {
        Key("Left");
    }
    EXPECT_EQ(slider.value(), 4.0f) << "the keys went past the range";
    Key("Down");
    EXPECT_EQ(Focused(), "Below") << "an arrow across the track did not move the focus";
    EXPECT_EQ(slider.value(), 4.0f);

    // A reversed track: Right still moves the handle right, which lowers the value.
    slider.direction = ui::Slider::Direction::RightToLeft;
    Key("Up");
    ASSERT_EQ(Focused(), "Slider");
    Key("Right");
    EXPECT_EQ(slider.value(), 4.0f);
    Key("Left");
    EXPECT_EQ(slider.value(), 5.0f);
}

TEST_F(UiFocusTest, AScrollViewBringsTheFocusedControlIntoView) {
    ui::Canvas& canvas = MakeCanvas();
    UiRect& view = Box(canvas.gameObject(), "List", {0, 0}, {400, 500});
    view.gameObject().AddComponent<ui::RectMask>();
    GameObject& content = Box(view.gameObject(), "Content", {0, 0}, {400, 500}).gameObject();
    UiRect& contentRect = *content.GetComponent<UiRect>();
    contentRect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    contentRect.pivot = {0.5f, 1.0f};
    contentRect.anchoredPosition = {0, 0};
    contentRect.sizeDelta = {0, 2000};
    auto& scroll = view.gameObject().AddComponent<ui::ScrollRect>();
    scroll.content = &contentRect;
    scroll.horizontal = false;
    scroll.movementType = ui::ScrollRect::MovementType::Clamped;
    // Ten rows of 200 from the content's top: row k spans k*200 .. k*200+200 below it.
    for (int k = 0; k < 10; ++k) {
        MakeButton(content, "Row" + std::to_string(k), {0, 900.0f - 200.0f * static_cast<float>(k)},
                   {300, 150});
    }
    Frame();
    const auto shows = [&](const std::string& name) {
        const ui::RectF v = view.canvasBounds();
        const ui::RectF r =
            content.transform().Find(name)->gameObject().GetComponent<UiRect>()->canvasBounds();
        return r.y >= v.y - 0.5f && r.y + r.h <= v.y + v.h + 0.5f;
    };
    ASSERT_TRUE(shows("Row0"));
    ASSERT_FALSE(shows("Row4"));
    Tabs(5);
    ASSERT_EQ(Focused(), "Row4");
    EXPECT_TRUE(shows("Row4"));
    Tabs(5, true);  // back up, wrapping to the last row, then up again
    EXPECT_EQ(Focused(), "Row9");
    EXPECT_TRUE(shows("Row9"));
    EXPECT_GE(scroll.verticalNormalizedPosition(), -0.001f) << "scrolled past the end";
    Tabs(1);
    EXPECT_EQ(Focused(), "Row0");
    EXPECT_TRUE(shows("Row0"));
}

}  // namespace
}  // namespace pm::test
