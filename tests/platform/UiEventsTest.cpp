// The UI raycast and pointer events: what is hit, clicks, drags taken over by scroll views,
// scrolling with clamps, inertia and normalised positions, and the slider.
#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/UiCanvasGroup.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiScrollRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiSlider.h"

namespace pm::test {
namespace {

using ui::EventSystem;
using ui::Image;
using ui::UiRect;

// Checks how window positions turn into hits, and how hits turn into clicks, hover changes,
// toggles, slider values and scrolling. The fixture creates the event system, and the tests place
// plain images on canvases and attach the component under test to them. Input goes through the
// simulated mouse of the base class, while raycasts can also be asked for directly by window
// position. A second fixture adds a ready-made vertical scroll view with a button inside. Expected
// numbers assume one canvas unit per window pixel, with canvas y pointing up and window y pointing
// down.
class UiEventsTest : public UiWorldTest {
protected:
    UiEventsTest() { GameObject::Create("EventSystem").AddComponent<EventSystem>(); }

    // The image is what makes the box hittable: a bare rect has no graphic for the raycast to
    // find. Positions are offsets from the parent's centre with y up, so a positive y lands higher
    // in the window.
    Image& ImageBox(GameObject& parent, const std::string& name, glm::vec2 center, glm::vec2 size) {
        UiRect& r = Box(parent, name, center, size);
        return r.gameObject().AddComponent<Image>();
    }

    // Keeps the raycast's own order, topmost first, so a comparison with a list checks the drawing
    // order as well as the set of hits.
    std::vector<std::string> HitNames(glm::vec2 windowPx) {
        std::vector<std::string> names;
        for (const ui::RaycastHit& h : EventSystem::RaycastAll(windowPx)) {
            names.push_back(h.object->name());
        }
        return names;
    }
};

// Window (540, 960) is the canvas centre.
TEST_F(UiEventsTest, RaycastOrdersHitsTopmostFirstAndSkipsWhatCannotBeHit) {
    ui::Canvas& low = MakeCanvas("Low", 0);
    ui::Canvas& high = MakeCanvas("High", 5);
    // Created after "High" but sorted below it: canvas order beats creation order.
    ui::Canvas& lowest = MakeCanvas("Lowest", -1);
    ImageBox(low.gameObject(), "Back", {0, 0}, {400, 400});
    ImageBox(low.gameObject(), "Front", {0, 0}, {200, 200});  // later sibling: drawn on top
    ImageBox(high.gameObject(), "Popup", {0, 0}, {100, 100});
    ImageBox(lowest.gameObject(), "Wallpaper", {0, 0}, {1080, 1920});
    Image& label = ImageBox(low.gameObject(), "Label", {0, 0}, {300, 300});
    // This image and the next are later siblings than the two above and cover the centre, so they
    // would show up in the list if the flag or the active state were ignored.
    label.raycastTarget = false;
    Image& hidden = ImageBox(low.gameObject(), "Hidden", {0, 0}, {300, 300});
    hidden.gameObject().SetActive(false);

    EXPECT_EQ(HitNames({540, 960}), (std::vector<std::string>{"Popup", "Front", "Back", "Wallpaper"}));
    // 150 right of the centre lies inside the 400 wide image, which reaches 200, but beyond the
    // 200 and 100 wide ones, which reach 100 and 50.
    EXPECT_EQ(HitNames({540 + 150, 960}), (std::vector<std::string>{"Back", "Wallpaper"}));
    EXPECT_EQ(HitNames({5, 5}), (std::vector<std::string>{"Wallpaper"}));
    // Deactivating the canvas object takes its images out of the raycast along with it.
    lowest.gameObject().SetActive(false);
    EXPECT_TRUE(HitNames({5, 5}).empty());
}

TEST_F(UiEventsTest, CanvasGroupThatDoesNotBlockLetsHitsThroughToWhatIsBelow) {
    ui::Canvas& canvas = MakeCanvas();
    ImageBox(canvas.gameObject(), "Below", {0, 0}, {400, 400});
    UiRect& overlay = Box(canvas.gameObject(), "Overlay", {0, 0}, {400, 400});
    auto& group = overlay.gameObject().AddComponent<ui::CanvasGroup>();
    ImageBox(overlay.gameObject(), "Toast", {0, 0}, {300, 300});
    ASSERT_EQ(HitNames({540, 960}).front(), "Toast");

    // The group sits on the parent, yet it is the child image that stops being hit: the setting
    // applies to the whole subtree.
    group.blocksRaycasts = false;
    EXPECT_EQ(HitNames({540, 960}), (std::vector<std::string>{"Below"}));
    // A group below that ignores its parents blocks again.
    UiRect& inner = Box(overlay.gameObject(), "Inner", {0, 0}, {100, 100});
    auto& innerGroup = inner.gameObject().AddComponent<ui::CanvasGroup>();
    // Cuts this group off from the outer one, so its own default of blocking applies again. The
    // sibling image under the same overlay stays unhittable.
    innerGroup.ignoreParentGroups = true;
    inner.gameObject().AddComponent<Image>();
    EXPECT_EQ(HitNames({540, 960}), (std::vector<std::string>{"Inner", "Below"}));
}

TEST_F(UiEventsTest, ChildrenOutsideAMaskAreNotHitAndPointerOverUiFollowsThePointer) {
    ui::Canvas& canvas = MakeCanvas();
    UiRect& viewport =
        Box(canvas.gameObject(), "Viewport", {0, 0}, {200, 200});  // window 440..640, 860..1060
    viewport.gameObject().AddComponent<ui::RectMask>();
    ImageBox(viewport.gameObject(), "Inside", {0, 0}, {100, 100});
    ImageBox(viewport.gameObject(), "Outside", {0, 300}, {100, 100});     // window y 560..660: above the mask
    ImageBox(viewport.gameObject(), "Straddling", {150, 0}, {200, 100});  // window x 590..790

    EXPECT_EQ(HitNames({540, 960}), (std::vector<std::string>{"Inside"}));
    EXPECT_TRUE(HitNames({540, 610}).empty());
    // At x 620 the point is inside both the image (590..790) and the mask (440..640). At x 700 it
    // is still inside the image but past the mask's edge.
    EXPECT_EQ(HitNames({620, 960}), (std::vector<std::string>{"Straddling"}));
    EXPECT_TRUE(HitNames({700, 960}).empty()) << "the part of a child outside the mask is not hit";

    // The parameterless query answers for the current pointer position, so the pointer has to be
    // moved there first. This point is over the child that the mask clips away.
    Hover({540, 610});
    EXPECT_FALSE(EventSystem::IsPointerOverUIObject());
    Hover({540, 960});
    EXPECT_TRUE(EventSystem::IsPointerOverUIObject());
    // A touch position from Input counts from the bottom-left corner.
    EXPECT_TRUE(EventSystem::IsPointerOverUIObject(ToInput({545, 955})));
    EXPECT_FALSE(EventSystem::IsPointerOverUIObject(ToInput({10, 10})));
}

TEST_F(UiEventsTest, ButtonClicksOnlyWhenPressAndReleaseAreOnIt) {
    ui::Canvas& canvas = MakeCanvas();
    Image& aImage = ImageBox(canvas.gameObject(), "A", {-200, 0}, {200, 100});  // window x 240..440
    Image& bImage = ImageBox(canvas.gameObject(), "B", {200, 0}, {200, 100});   // window x 640..840
    ImageBox(aImage.gameObject(), "Label", {0, 0}, {100, 50});  // a child graphic: hits go up to A
    auto& a = aImage.gameObject().AddComponent<ui::Button>();
    auto& b = bImage.gameObject().AddComponent<ui::Button>();
    int aClicks = 0, bClicks = 0;
    a.onClick.AddListener([&] { ++aClicks; });
    b.onClick.AddListener([&] { ++bClicks; });

    // One press and release pair with the number of clicks each button should then have received.
    struct Case {
        const char* what;
        glm::vec2 press, release;
        int a, b;
    };
    const Case cases[] = {
        {"on A", {340, 960}, {345, 962}, 1, 0},
        {"on A's label", {340, 960}, {340, 960}, 1, 0},
        {"from A to B", {340, 960}, {740, 960}, 0, 0},
        {"from B to A", {740, 960}, {340, 960}, 0, 0},
        {"from outside onto A", {540, 300}, {340, 960}, 0, 0},
        {"from A off and back onto A", {340, 960}, {340, 961}, 1, 0},
    };
    for (const Case& c : cases) {
        // The counters run across the whole loop, so without this reset a case would see the
        // clicks of earlier ones.
        aClicks = bClicks = 0;
        Press(c.press);
        // The detour is chosen by comparing the case's text, so renaming that row of the table
        // without this line would silently drop the excursion. The pointer goes to an empty spot
        // and returns before the release, which still counts as a click.
        if (std::string(c.what) == "from A off and back onto A") {
            MoveTo({540, 300});
        }
        // The release happens wherever the pointer is, so it has to be moved to the release point
        // first.
        MoveTo(c.release);
        Release();
        EXPECT_EQ(aClicks, c.a) << c.what;
        EXPECT_EQ(bClicks, c.b) << c.what;
    }

    // Same position that clicked in the loop above, so the flag is the one thing that can suppress
    // the click.
    a.interactable = false;
    aClicks = 0;
    Press({340, 960});
    Release();
    EXPECT_EQ(aClicks, 0) << "a button that is not interactable";
}

// Writes each enter and exit with its object's name to a log shared by several probes, which makes
// the order across objects visible. The log pointer is not owned and is used without a null check:
// set it before the first pointer event and keep the vector alive while events can still arrive.
class HoverProbe : public Component, public ui::IPointerEnterHandler, public ui::IPointerExitHandler {
public:
    std::vector<std::string>* log = nullptr;
    void OnPointerEnter(ui::PointerEventData&) override { log->push_back("enter " + gameObject().name()); }
    void OnPointerExit(ui::PointerEventData&) override { log->push_back("exit " + gameObject().name()); }
};

TEST_F(UiEventsTest, HoverEntersAndExitsOnlyTheObjectsThatChange) {
    ui::Canvas& canvas = MakeCanvas();
    Image& card = ImageBox(canvas.gameObject(), "Card", {0, 0}, {400, 400});
    Image& badge = ImageBox(card.gameObject(), "Badge", {100, 100}, {100, 100});  // window 590..690, 760..860
    Image& other = ImageBox(canvas.gameObject(), "Other", {0, 600}, {100, 100});
    std::vector<std::string> log;
    for (Image* i : {&card, &badge, &other}) {
        i->gameObject().AddComponent<HoverProbe>().log = &log;
    }
    Hover({440, 960});  // the card
    // The badge is a child of the card, so only the badge is entered and no exit is logged for the
    // card.
    Hover({640, 810});  // its badge: the card stays entered
    Hover({460, 960});  // back to the card
    // The two images have no parent in common that carries a probe, so the old one is left before
    // the new one is entered.
    Hover({540, 360});  // the other widget
    Hover({5, 5});      // nothing
    EXPECT_EQ(log, (std::vector<std::string>{"enter Card", "enter Badge", "exit Badge", "exit Card",
                                             "enter Other", "exit Other"}));
}

TEST_F(UiEventsTest, ToggleGroupKeepsOneOn) {
    ui::Canvas& canvas = MakeCanvas();
    auto& group = canvas.gameObject().AddComponent<ui::ToggleGroup>();
    std::vector<ui::Toggle*> toggles;
    for (int i = 0; i < 3; ++i) {
        Image& image =
            ImageBox(canvas.gameObject(), "Shape" + std::to_string(i), {-300.0f + 300 * i, 0}, {200, 200});
        auto& t = image.gameObject().AddComponent<ui::Toggle>();
        // The first toggle is switched on before it joins the group, so the group has one on from
        // the start. Listeners are attached later, which keeps this setup out of the recorded
        // changes.
        t.SetIsOnWithoutNotify(i == 0);
        t.SetGroup(&group);
        toggles.push_back(&t);
    }
    std::vector<std::string> changes;
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value because the loop variable is gone by the time the
        // listener runs, while the list is captured by reference and outlives the presses below.
        toggles[static_cast<std::size_t>(i)]->onValueChanged.AddListener(
            [&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? " on" : " off")); });
    }
    Press({540 + 300, 960});  // the third
    Release();
    // The group switches the old toggle off and reports that before the new one reports on. Both
    // notifications come from a single tap.
    EXPECT_EQ(changes, (std::vector<std::string>{"0 off", "2 on"}));
    Press({540 + 300, 960});  // again: the group needs one on
    Release();
    EXPECT_TRUE(toggles[2]->isOn());
    // With this set, the same tap that had no effect a moment ago turns the last toggle off and
    // leaves the group with none on.
    group.allowSwitchOff = true;
    Press({540 + 300, 960});
    Release();
    EXPECT_FALSE(group.AnyTogglesOn());
}

TEST_F(UiEventsTest, ButtonTintFollowsPressAndInteractable) {
    ui::Canvas& canvas = MakeCanvas();
    Image& image = ImageBox(canvas.gameObject(), "Button", {0, 0}, {200, 100});
    auto& button = image.gameObject().AddComponent<ui::Button>();
    // Without a fade the tint reaches its target colour within the next frame, so exact
    // comparisons hold. A longer fade would leave it between two colours.
    button.colors.fadeDurationSec = 0.0f;
    Frame();
    EXPECT_EQ(image.tint, button.colors.normal);
    Press({540, 960});
    Frame();
    EXPECT_EQ(image.tint, button.colors.pressed);
    Release();
    Frame();
    EXPECT_EQ(image.tint, button.colors.highlighted) << "the mouse still hovers";
    // Disables the button from above: its own interactable flag is left alone, yet it reports
    // itself as not interactable and takes the disabled colour.
    canvas.gameObject().AddComponent<ui::CanvasGroup>().interactable = false;
    Frame();
    EXPECT_EQ(image.tint, button.colors.disabled);
    EXPECT_FALSE(button.IsInteractable());
}

// A vertical list: viewport 400 tall (window y 760..1160), content 1000 tall.
class UiScrollTest : public UiEventsTest {
protected:
    // Builds a view of 400 over content of 1000, which leaves 600 to scroll. The tests' end
    // positions and normalised values all derive from that 600.
    UiScrollTest() {
        ui::Canvas& canvas = MakeCanvas();
        UiRect& root = Box(canvas.gameObject(), "Scroll", {0, 0}, {400, 400});
        // Gives the view a graphic of its own, so a press beside the item, for example at window y
        // 1100, still hits something that leads to the scroll view.
        root.gameObject().AddComponent<Image>();
        root.gameObject().AddComponent<ui::RectMask>();
        scroll = &root.gameObject().AddComponent<ui::ScrollRect>();
        GameObject& c = GameObject::Create("Content", &root.transform());
        content = &c.AddComponent<UiRect>();
        // Anchored along the parent's top edge with the pivot at the top, the content has
        // anchoredPosition.y of 0 at the start of the list and a larger y the further it is
        // scrolled. The anchors span the parent's width, so a size delta of 0 means full width,
        // while 1000 is the actual height.
        content->anchorMin = {0, 1};
        content->anchorMax = {1, 1};
        content->pivot = {0.5f, 1};
        content->sizeDelta = {0, 1000};
        scroll->content = content;
        scroll->horizontal = false;
        Image& item = ImageBox(c, "Item", {0, 0}, {300, 100});
        item.rectTransform()->anchorMin = item.rectTransform()->anchorMax = {0.5f, 1};
        // The item's centre is 100 below the content's top, so at window y 760 + 100 = 860. That
        // is where the tests press to reach the button.
        item.rectTransform()->anchoredPosition = {0, -100};  // window y 810..910 while at the top
        button = &item.gameObject().AddComponent<ui::Button>();
        button->onClick.AddListener([this] { ++clicks; });
    }
    ui::ScrollRect* scroll = nullptr;
    UiRect* content = nullptr;
    ui::Button* button = nullptr;
    int clicks = 0;
};

TEST_F(UiScrollTest, DragStartedOnAButtonScrollsTheContentInsteadOfClicking) {
    scroll->inertia = false;
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-4f) << "starts at the top";
    // The press lands on the button, but once it becomes a drag the scroll view takes it over: the
    // button must lose its pressed state and get no click on release.
    Drag({540, 860}, {540, 560});  // 300 up
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->isPressed());
    EXPECT_NEAR(content->anchoredPosition.y, 300.0f, 0.01f);
    // 600 of the content is hidden; 300 of it is now above the view.
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.5f, 1e-4f);
    // A tap still clicks: the item is now 300 higher (window y 510..610), out of the view...
    Press({540, 560});
    Release();
    EXPECT_EQ(clicks, 0) << "clipped away";
    // Back at the top the item is at window y 860 again, which shows that the earlier drag left
    // the button working.
    scroll->SetVerticalNormalizedPosition(1.0f);
    Press({540, 860});
    Release();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiScrollTest, ClampedStopsAtTheEndAndElasticSpringsBack) {
    scroll->inertia = false;
    scroll->movementType = ui::ScrollRect::MovementType::Clamped;
    // The limit is the content height less the view height, 1000 - 400 = 600, so the last 400 of
    // the movement have no effect.
    Drag({540, 1100}, {540, 100}, 10);  // 1000 up, past the end at 600
    EXPECT_NEAR(content->anchoredPosition.y, 600.0f, 0.01f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-4f);

    scroll->movementType = ui::ScrollRect::MovementType::Elastic;
    // The content already rests at its end from the clamped drag, so the whole of the next
    // movement is overshoot. This part depends on the part above having run.
    Press({540, 1100});
    for (int i = 1; i <= 10; ++i) {
        // The last steps, down to window y 700, leave the view, whose top is at 760. The drag goes
        // on because it belongs to the view where it began.
        MoveTo({540, 1100 - 40.0f * i});  // 400 further up
    }
    // Has to be read while the pointer is still down, because the release starts the spring back.
    const float stretched = content->anchoredPosition.y;
    EXPECT_GT(stretched, 600.0f);
    EXPECT_LT(stretched, 1000.0f) << "pulled less than the pointer moved";
    Release();
    Frames(60);
    EXPECT_NEAR(content->anchoredPosition.y, 600.0f, 0.5f) << "sprang back to the end";
}

TEST_F(UiScrollTest, InertiaCarriesAFlickAndDies) {
    scroll->movementType = ui::ScrollRect::MovementType::Clamped;
    // Inertia is left on here. The 120 units dragged are well short of the end at 600, so there is
    // room left to coast.
    Drag({540, 1000}, {540, 880}, 3);  // quick: 40 per frame
    const float released = content->anchoredPosition.y;
    EXPECT_GT(scroll->velocity().y, 100.0f);
    Frames(10);
    const float coasting = content->anchoredPosition.y;
    EXPECT_GT(coasting, released + 20.0f);
    Frames(600);
    // An exact zero is expected, not merely a small value: the slowdown has to end in a full stop,
    // and the extra frame below confirms that nothing moves any more.
    EXPECT_EQ(scroll->velocity().y, 0.0f);
    const float rest = content->anchoredPosition.y;
    Frame();
    EXPECT_EQ(content->anchoredPosition.y, rest);
    EXPECT_LE(rest, 600.0f);
}

TEST_F(UiScrollTest, WheelScrollsAndNormalizedPositionRoundTrips) {
    scroll->movementType = ui::ScrollRect::MovementType::Clamped;
    // Units moved per wheel step: 2 steps × 50 = 100.
    scroll->scrollSensitivity = 50.0f;
    // The wheel acts on what is under the pointer, so the pointer must be over the view first.
    Hover({540, 960});
    world.input().Scroll(-2.0f);  // towards the user: further down the list
    Frame();
    EXPECT_NEAR(content->anchoredPosition.y, 100.0f, 0.01f);
    // 1 is the top and 0 the bottom, so the offset runs the other way: 0.25 gives 0.75 × 600 =
    // 450.
    for (float p : {0.0f, 0.25f, 0.8f, 1.0f}) {
        scroll->SetVerticalNormalizedPosition(p);
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), p, 1e-4f) << p;
        EXPECT_NEAR(content->anchoredPosition.y, (1.0f - p) * 600.0f, 0.02f) << p;
    }
}

TEST_F(UiEventsTest, SliderFollowsPressAndDragInWholeNumbers) {
    ui::Canvas& canvas = MakeCanvas();
    UiRect& root = Box(canvas.gameObject(), "Slider", {0, 0}, {1000, 60});  // window x 40..1040
    root.gameObject().AddComponent<Image>();
    UiRect& area = Box(root.gameObject(), "Slide Area", {0, 0}, {0, 0});
    // Filling the root makes the slide area as wide as the slider, so the 1000 pixels from x 40 to
    // 1040 map onto the full range.
    area.Stretch();
    UiRect& handle = Box(area.gameObject(), "Handle", {0, 0}, {40, 60});
    handle.gameObject().AddComponent<Image>();
    UiRect& fill = Box(root.gameObject(), "Fill", {0, 0}, {0, 0});
    fill.Stretch();
    auto& slider = root.gameObject().AddComponent<ui::Slider>();
    slider.handleRect = &handle;
    slider.fillRect = &fill;
    slider.minValue = 4;
    slider.maxValue = 14;
    slider.wholeNumbers = true;
    // Sets the starting value without raising an event. The listener is added afterwards, so the
    // recorded changes begin with the press.
    slider.SetValueWithoutNotify(4);
    std::vector<float> changes;
    slider.onValueChanged.AddListener([&](float v) { changes.push_back(v); });

    Press({40 + 730, 960});  // 73 % of the way: 11.3 → 11
    EXPECT_EQ(slider.value(), 11.0f);
    // Fill and handle follow the rounded value, not the raw pointer position: (11 - 4) / 10 = 0.7,
    // although the press was at 0.73.
    EXPECT_NEAR(fill.anchorMax.x, 0.7f, 1e-5f);
    EXPECT_NEAR(handle.anchorMin.x, 0.7f, 1e-5f);
    MoveTo({40 + 760, 960});  // 11.6 → 12
    MoveTo({40 + 770, 960});  // 11.7 → still 12: no second notification
    // Far beyond the right end the value is limited to the maximum, 14.
    MoveTo({2000, 960});      // past the end
    Release();
    EXPECT_EQ(slider.value(), 14.0f);
    EXPECT_EQ(changes, (std::vector<float>{11, 12, 14}));
}

}  // namespace
}  // namespace pm::test
