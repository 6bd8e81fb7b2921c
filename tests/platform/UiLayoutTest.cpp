// Rect placement by anchors and pivots, the canvas scaler, and the layout groups and fitters.
#include <gtest/gtest.h>

#include <cmath>

#include "UiTestSupport.h"
#include "platform/ui/UiLayout.h"

namespace pm::test {
namespace {

using ui::UiRect;

// Checks where rects end up: from anchors, pivots and parent scale, through the canvas scaler, to
// the layout groups and fitters. Most tests walk a table of cases, set the fields, let the layout
// run and compare the result with a rectangle worked out by hand. Screen rectangles are in window
// pixels from the top-left corner, whereas anchors, offsets and local rects have y pointing up.
// Layout results are read after an explicit update of all canvases, and some tests reuse the same
// objects for all their cases, so state carries over from one to the next.
class UiLayoutTest : public UiWorldTest {};

TEST_F(UiLayoutTest, AnchorsPivotsAndScalePlaceRectsOnScreen) {
    // 1080 × 1920 screen and reference: canvas units are window pixels, y flipped.
    struct Case {
        const char* what;
        // The size is added to the span between the anchors. In the first case that gives 1080 -
        // 40 = 1040 by 1920 - 60 = 1860, centred 10 left of and 10 below the canvas centre, hence
        // x 10 and y 40 in the window.
        glm::vec2 anchorMin, anchorMax, pivot, position, size;
        bool nested;  // inside a 400 × 400 panel centred on the canvas, scaled by `parentScale`
        float parentScale;
        // For the scaled case the panel covers 600 × 600 pixels, x 240..840 and y 660..1260. The
        // widget starts 20 × 1.5 = 30 in from its bottom-left corner and is 150 in size, so x is
        // 270 and the top is 1230 - 150 = 1080.
        ScreenRect expected;
    };
    const Case cases[] = {
        {"stretch with insets",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {-10, -10},
         {-40, -60},
         false,
         1,
         {10, 40, 1040, 1860}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-20, -30}, {200, 100}, false, 1, {860, 30, 200, 100}},
        {"centre, offset",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, -50},
         {300, 200},
         false,
         1,
         {490, 910, 300, 200}},
        {"centre anchor, bottom-left pivot",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {0, 0},
         {100, 100},
         false,
         1,
         {540, 860, 100, 100}},
        {"top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {-100, 150}, false, 1, {50, 0, 980, 150}},
        {"nested quarter", {0.5f, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, true, 1, {540, 960, 200, 200}},
        {"nested under a parent scaled 1.5 about its centre",
         {0, 0},
         {0, 0},
         {0, 0},
         {20, 20},
         {100, 100},
         true,
         1.5f,
         {270, 1080, 150, 150}},
    };
    for (const Case& c : cases) {
        ui::Canvas& canvas = MakeCanvas();
        GameObject* parent = &canvas.gameObject();
        if (c.nested) {
            UiRect& panel = Box(*parent, "Panel", {0, 0}, {400, 400});
            panel.transform().SetLocalScale({c.parentScale, c.parentScale, 1});
            parent = &panel.gameObject();
        }
        GameObject& object = GameObject::Create("Widget", &parent->transform());
        auto& rect = object.AddComponent<UiRect>();
        rect.anchorMin = c.anchorMin;
        rect.anchorMax = c.anchorMax;
        rect.pivot = c.pivot;
        rect.anchoredPosition = c.position;
        rect.sizeDelta = c.size;
        // The screen rectangle is optional, so it must be known to exist before it is dereferenced
        // below.
        ASSERT_TRUE(rect.screenRect()) << c.what;
        ExpectRectNear(*rect.screenRect(), c.expected, c.what);

        // The window → local mapping inverts the placement: the rect's corner comes back.
        const auto local = rect.WindowToLocal({c.expected.x, c.expected.y + c.expected.h});
        ASSERT_TRUE(local) << c.what;
        // The window point used was x and y + h, the lower left corner on screen. With local y
        // pointing up, that is the corner where the local rect has its minimum x and y.
        EXPECT_NEAR(local->x, rect.rect().x, 0.01f) << c.what;
        EXPECT_NEAR(local->y, rect.rect().y, 0.01f) << c.what;
        // Every case builds its own canvas, so the old one is destroyed and a frame is run before
        // the next is made.
        world.Destroy(canvas.gameObject());
        Frame();
    }
}

TEST_F(UiLayoutTest, OffsetSettersMoveOneCornerAndInsetFromEdgePins) {
    ui::Canvas& canvas = MakeCanvas();
    UiRect& rect = Box(canvas.gameObject(), "W", {0, 0}, {200, 100});
    // An off-centre pivot makes this a stricter check: moving one corner changes both size and
    // position, and the opposite corner holds still only if both are adjusted in proportion to the
    // pivot.
    rect.pivot = {0.25f, 0.75f};
    // Read after the pivot has changed, because that change alone already shifts the corners.
    const glm::vec2 keptMax = rect.offsetMax();
    rect.SetOffsetMin({-300, -80});
    EXPECT_EQ(rect.offsetMin(), glm::vec2(-300, -80));
    EXPECT_EQ(rect.offsetMax(), keptMax);

    // Each call settles one axis and leaves the other alone: Top fixes y 30 and height 120, Right
    // fixes width 50 and x = 1080 - 10 - 50 = 1020.
    rect.SetInsetAndSizeFromParentEdge(ui::RectEdge::Top, 30, 120);
    rect.SetInsetAndSizeFromParentEdge(ui::RectEdge::Right, 10, 50);
    ExpectRectNear(*rect.screenRect(), {1020, 30, 50, 120}, "inset from the top-right");
}

TEST_F(UiLayoutTest, CanvasScalerMatchesWidthHeightOrLogBlend) {
    struct Case {
        int w, h;
        // A match of 0 takes the scale from the width, 1 from the height. At 1280 × 720 that is
        // about 1.185 or 0.375, and the halfway blend is sqrt(1.185 × 0.375), about 0.667.
        float match, expectedScale;
    };
    const Case cases[] = {
        {540, 960, 0.0f, 0.5f},
        {540, 960, 1.0f, 0.5f},
        {1280, 720, 0.0f, 1280.0f / 1080.0f},
        {1280, 720, 1.0f, 720.0f / 1920.0f},
        // Halfway on a log scale: the geometric mean of the two.
        {1280, 720, 0.5f, std::sqrt((1280.0f / 1080.0f) * (720.0f / 1920.0f))},
    };
    for (const Case& c : cases) {
        // Set before the canvas is created, so the scale is worked out for the new window size.
        world.SetScreenSize(c.w, c.h);
        ui::Canvas& canvas = MakeCanvas();
        canvas.matchWidthOrHeight = c.match;
        const std::string what =
            std::to_string(c.w) + "x" + std::to_string(c.h) + " match " + std::to_string(c.match);
        EXPECT_NEAR(canvas.scaleFactor(), c.expectedScale, 1e-4f) << what;
        // The canvas measures the window in its own units: at a scale of 0.375, 1280 pixels are
        // about 3413 units wide and 720 pixels are 1920 units tall.
        EXPECT_NEAR(canvas.size().x, c.w / c.expectedScale, 0.05f) << what;
        EXPECT_NEAR(canvas.size().y, c.h / c.expectedScale, 0.05f) << what;
        // A widget 100 units wide at the top-left corner spans 100 × scale window pixels.
        GameObject& object = GameObject::Create("W", &canvas.transform());
        auto& rect = object.AddComponent<UiRect>();
        rect.Pin({0, 1}, {0, 0}, {100, 100});
        ExpectRectNear(*rect.screenRect(), {0, 0, 100 * c.expectedScale, 100 * c.expectedScale}, what, 0.01f);
        world.Destroy(canvas.gameObject());
        Frame();
    }
}

TEST_F(UiLayoutTest, HorizontalGroupPositionsChildrenByAlignmentAndExpansion) {
    ui::Canvas& canvas = MakeCanvas();
    UiRect& row = Box(canvas.gameObject(), "Row", {0, 0}, {1000, 200});
    auto& group = row.gameObject().AddComponent<ui::HorizontalLayoutGroup>();
    // The order is left, right, top, bottom. The room for children is therefore 1000 - 20 - 30 =
    // 950 wide, x 60..1010, and 180 tall, y 870..1050 in the window.
    group.padding = {20, 30, 10, 10};
    group.spacing = 10;
    UiRect& a = Box(row.gameObject(), "A", {0, 0}, {100, 50});
    UiRect& b = Box(row.gameObject(), "B", {0, 0}, {200, 80});
    // Row on screen: x 40..1040, y 860..1060.

    struct Case {
        const char* what;
        bool forceExpand, controlWidth;
        ui::TextAnchor alignment;
        // In the centred case the first child starts at 60 + 320 = 380 and the second at 380 + 100
        // + 10 = 490. With expanded cells the first cell is 100 + 320 = 420 wide, so its child
        // sits at 60 + (420 - 100) / 2 = 220.
        ScreenRect a, b;
    };
    const Case cases[] = {
        // 310 of content in 950 of room: centred, so 320 spare on each side.
        {"centred, natural sizes",
         false,
         false,
         ui::TextAnchor::MiddleCenter,
         {380, 935, 100, 50},
         {490, 920, 200, 80}},
        // Spare 640 goes to the two flexible cells (320 each); the children sit centred in them.
        {"expanded cells",
         true,
         false,
         ui::TextAnchor::MiddleCenter,
         {220, 935, 100, 50},
         {650, 920, 200, 80}},
        // Controlled and expanded: the children take their whole cells.
        {"expanded and controlled",
         true,
         true,
         ui::TextAnchor::UpperLeft,
         {60, 870, 420, 50},
         {490, 870, 520, 80}},
        {"lower right", false, false, ui::TextAnchor::LowerRight, {700, 1000, 100, 50}, {810, 970, 200, 80}},
    };
    for (const Case& c : cases) {
        // The rects are shared by all cases, and a group that controls widths writes them into its
        // children. Without this reset the last case would start from 420 and 520 instead of 100
        // and 200.
        a.sizeDelta = {100, 50};
        b.sizeDelta = {200, 80};
        group.childForceExpandWidth = c.forceExpand;
        // Keeps the cells from taking up the spare height, so the vertical position depends on the
        // alignment alone.
        group.childForceExpandHeight = false;
        group.childControlWidth = c.controlWidth;
        group.childAlignment = c.alignment;
        if (c.controlWidth) {
            // Controlled children report their preferred widths through a LayoutElement.
            for (auto [rect, width] : {std::pair{&a, 100.0f}, std::pair{&b, 200.0f}}) {
                auto* e = rect->gameObject().GetComponent<ui::LayoutElement>();
                // Looks for an existing element first, so that running a second controlled case
                // would not stack another one on the same object.
                if (!e) {
                    e = &rect->gameObject().AddComponent<ui::LayoutElement>();
                }
                e->preferredWidth = width;
            }
        }
        // Runs the layout at once, so the rectangles can be read without advancing a frame.
        ui::Canvas::UpdateAllCanvases();
        ExpectRectNear(*a.screenRect(), c.a, std::string(c.what) + " / A");
        ExpectRectNear(*b.screenRect(), c.b, std::string(c.what) + " / B");
    }
}

TEST_F(UiLayoutTest, VerticalGroupWithFitterGrowsToItsChildrenAndSkipsIgnoredOnes) {
    ui::Canvas& canvas = MakeCanvas();
    UiRect& column = Box(canvas.gameObject(), "Column", {0, 0}, {600, 10});
    // With the pivot on the top edge, that edge stays put when the fitter changes the height, and
    // the column extends downwards only.
    column.pivot = {0.5f, 1.0f};  // grows downwards from its top edge
    auto& group = column.gameObject().AddComponent<ui::VerticalLayoutGroup>();
    group.padding = {10, 10, 20, 30};
    group.spacing = 15;
    // The items are created 50 wide but come out at 600 - 10 - 10 = 580, filling the room between
    // the side paddings.
    group.childControlWidth = true;
    group.childForceExpandHeight = false;
    auto& fitter = column.gameObject().AddComponent<ui::ContentSizeFitter>();
    // The starting height of 10 is just a placeholder: the fitter replaces it with the height the
    // group asks for.
    fitter.verticalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
    const float heights[] = {100, 60, 80};
    std::vector<UiRect*> items;
    for (float h : heights) {
        items.push_back(&Box(column.gameObject(), "Item", {0, 0}, {50, h}));
    }
    UiRect& ignored = Box(column.gameObject(), "Badge", {0, 0}, {40, 40});
    // Takes the badge out of the group's stacking and its height sum, so it adds neither its 40
    // nor another gap of 15.
    ignored.gameObject().AddComponent<ui::LayoutElement>().ignoreLayout = true;
    UiRect& hidden = Box(column.gameObject(), "Hidden", {0, 0}, {50, 500});
    // Inactive children must not count either. At 500 tall, this one would be obvious in the total
    // if it did.
    hidden.gameObject().SetActive(false);

    ui::Canvas::UpdateAllCanvases();
    // 20 + 100 + 15 + 60 + 15 + 80 + 30 = 320.
    EXPECT_NEAR(column.rect().h, 320.0f, 0.01f);
    // The column's top edge stays at the canvas centre (window y 960).
    float top = 960 + 20;
    // The expected tops follow from the running sum: 980, then 980 + 100 + 15 = 1095, then 1095 +
    // 60 + 15 = 1170.
    for (std::size_t i = 0; i < items.size(); ++i) {
        ExpectRectNear(*items[i]->screenRect(), {250, top, 580, heights[i]}, "item " + std::to_string(i));
        top += heights[i] + 15;
    }
    // Pinned at the column's centre, 160 below its top.
    ExpectRectNear(*ignored.screenRect(), {520, 1100, 40, 40}, "ignored child keeps its own place");
}

TEST_F(UiLayoutTest, GridFillsRowsFromTheStartCorner) {
    ui::Canvas& canvas = MakeCanvas();
    UiRect& grid = Box(canvas.gameObject(), "Grid", {0, 0}, {500, 400});  // window x 290..790, y 760..1160
    auto& g = grid.gameObject().AddComponent<ui::GridLayoutGroup>();
    // The group imposes this size, so the 1 × 1 the children are created with has no influence on
    // the result.
    g.cellSize = {100, 50};
    g.spacing = {10, 20};
    g.padding = {5, 0, 7, 0};
    g.constraint = ui::GridLayoutGroup::Constraint::FixedColumnCount;
    // Two columns put index 3 in the second column of the second row: x = 290 + 5 + 110 = 405 and
    // y = 760 + 7 + 70 = 837. Index 4 then begins the third row.
    g.constraintCount = 2;
    std::vector<UiRect*> cells;
    for (int i = 0; i < 5; ++i) {
        cells.push_back(&Box(grid.gameObject(), "Cell", {0, 0}, {1, 1}));
    }
    struct Case {
        ui::GridLayoutGroup::Corner corner;
        int index;
        ScreenRect expected;
    };
    const Case cases[] = {
        {ui::GridLayoutGroup::Corner::UpperLeft, 0, {295, 767, 100, 50}},
        {ui::GridLayoutGroup::Corner::UpperLeft, 3, {405, 837, 100, 50}},
        {ui::GridLayoutGroup::Corner::UpperLeft, 4, {295, 907, 100, 50}},
        // From the upper right the first cell is the rightmost of the first row.
        {ui::GridLayoutGroup::Corner::UpperRight, 0, {405, 767, 100, 50}},
        {ui::GridLayoutGroup::Corner::UpperRight, 4, {405, 907, 100, 50}},
    };
    for (const Case& c : cases) {
        // The same five cells are arranged again for each corner, so a case also checks that a
        // changed corner replaces the previous arrangement.
        g.startCorner = c.corner;
        ui::Canvas::UpdateAllCanvases();
        ExpectRectNear(
            *cells[static_cast<std::size_t>(c.index)]->screenRect(), c.expected,
            "cell " + std::to_string(c.index) + " corner " + std::to_string(static_cast<int>(c.corner)));
    }
    // Three rows of 50 with two gaps of 20, plus the top padding.
    EXPECT_NEAR(ui::GetLayoutSizes(grid, 1).preferred, 7 + 3 * 50 + 2 * 20, 0.01f);
    // Axis 0 is horizontal and axis 1 vertical. The width needed is 215, well under the 500 the
    // grid has, so the figure comes from the cells and not from the grid's own rect.
    EXPECT_NEAR(ui::GetLayoutSizes(grid, 0).preferred, 5 + 2 * 100 + 10, 0.01f);
}

TEST_F(UiLayoutTest, AspectRatioFitterModes) {
    ui::Canvas& canvas = MakeCanvas();
    UiRect& frame = Box(canvas.gameObject(), "Frame", {0, 0}, {800, 400});
    UiRect& picture = Box(frame.gameObject(), "Picture", {0, 0}, {300, 300});
    auto& fitter = picture.gameObject().AddComponent<ui::AspectRatioFitter>();
    // The order of the table matters because the picture keeps its size between cases. The first
    // turns 300 × 300 into 300 × 200 (300 / 1.5), and the second takes that height of 200 and
    // derives a width of 200 × 0.5 = 100. Swapping the two would change both expected sizes.
    struct Case {
        ui::AspectRatioFitter::AspectMode mode;
        float ratio;
        // The parent modes depend on the 800 × 400 frame instead. Fitting a ratio of 4 is limited
        // by the width, 800 / 4 = 200 tall, and a ratio of 1 by the height, 400 × 400. Enveloping
        // at a ratio of 1 has to cover the longer side, hence 800 × 800.
        glm::vec2 size;
    };
    const Case cases[] = {
        {ui::AspectRatioFitter::AspectMode::WidthControlsHeight, 1.5f, {300, 200}},
        {ui::AspectRatioFitter::AspectMode::HeightControlsWidth, 0.5f, {100, 200}},
        {ui::AspectRatioFitter::AspectMode::FitInParent, 4.0f, {800, 200}},
        {ui::AspectRatioFitter::AspectMode::FitInParent, 1.0f, {400, 400}},
        {ui::AspectRatioFitter::AspectMode::EnvelopeParent, 1.0f, {800, 800}},
    };
    for (const Case& c : cases) {
        fitter.aspectMode = c.mode;
        fitter.aspectRatio = c.ratio;
        ui::Canvas::UpdateAllCanvases();
        const std::string what =
            "mode " + std::to_string(static_cast<int>(c.mode)) + " ratio " + std::to_string(c.ratio);
        EXPECT_NEAR(picture.rect().w, c.size.x, 0.01f) << what;
        EXPECT_NEAR(picture.rect().h, c.size.y, 0.01f) << what;
    }
}

}  // namespace
}  // namespace pm::test
