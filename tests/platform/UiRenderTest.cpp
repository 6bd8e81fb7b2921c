// Drawing: canvases in sorting order, widgets in hierarchy order, group alpha and mask clipping
// as the device sees them; image meshes for slicing and fills.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "UiTestSupport.h"
#include "platform/render/RenderDevice.h"
#include "platform/ui/UiArt.h"
#include "platform/ui/UiCanvasGroup.h"
#include "platform/ui/UiImage.h"

namespace pm::test {
namespace {

using ui::Image;

// Stands in for a real device and draws nothing: each DrawTriangles call becomes one Draw. The
// clip is state, as on a real device: SetClip holds until the next SetClip, so each draw copies
// the clip in force at that moment.
class RecordingDevice : public RenderDevice {
public:
    struct Draw {
        Color color;  // of the first vertex
        ScreenRect bounds;
        std::optional<ScreenRect> clip;
    };
    int width() const override { return 1080; }
    int height() const override { return 1920; }
    void DrawTriangles(const Texture*, const std::vector<Vertex>& vertices,
                       const std::vector<int>&) override {
        // The extremes start inverted so that the first vertex replaces all four. A call needs at
        // least one vertex, because front() below is undefined on an empty vector.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const Vertex& v : vertices) {
            x0 = std::min(x0, v.position.x);
            y0 = std::min(y0, v.position.y);
            x1 = std::max(x1, v.position.x);
            y1 = std::max(y1, v.position.y);
        }
        draws.push_back({vertices.front().color, {x0, y0, x1 - x0, y1 - y0}, clip});
    }
    void SetClip(std::optional<ScreenRect> rect) override { clip = rect; }

    std::vector<Draw> draws;
    std::optional<ScreenRect> clip;
};

class UiRenderTest : public UiWorldTest {
protected:
    // The centre is measured from the parent's centre with y up, whereas the recorded bounds are
    // window pixels with y down.
    Image& ImageBox(GameObject& parent, const std::string& name, glm::vec2 center, glm::vec2 size,
                    Color color) {
        ui::UiRect& r = Box(parent, name, center, size);
        Image& image = r.gameObject().AddComponent<Image>();
        image.color = color;
        return image;
    }
};

TEST_F(UiRenderTest, DrawsCanvasesBySortingOrderChildrenAfterParentsWithGroupAlphaAndClips) {
    // Top is created before Bottom on purpose: drawn in creation order its popup would come first,
    // so only the sorting orders 10 and 0 can put it last.
    ui::Canvas& top = MakeCanvas("Top", 10);
    ui::Canvas& bottom = MakeCanvas("Bottom", 0);
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1};
    Image& panel = ImageBox(bottom.gameObject(), "Panel", {0, 0}, {400, 400}, red);
    panel.gameObject().AddComponent<ui::CanvasGroup>().alpha = 0.5f;
    panel.gameObject().AddComponent<ui::RectMask>();                     // window 340..740 × 760..1160
    ImageBox(panel.gameObject(), "Child", {150, 0}, {200, 100}, green);  // sticks out to x 840
    // Its y range of 550 to 650 lies clear of the panel's -200 to 200. The pass must leave it out
    // altogether, which is why five images give four draws.
    ImageBox(panel.gameObject(), "Gone", {0, 600}, {100, 100}, green);   // wholly outside the mask
    ImageBox(top.gameObject(), "Popup", {0, 0}, {100, 100}, blue);
    // A sibling of the panel, outside both its group and its mask. It must come out with full
    // alpha and no clip, which shows that the panel's state was undone after its children.
    ImageBox(bottom.gameObject(), "After", {0, -500}, {100, 100}, white);

    RecordingDevice device;
    ui::Canvas::DrawAll(device);
    ASSERT_EQ(device.draws.size(), 4u);
    const auto& d = device.draws;
    EXPECT_EQ(d[0].color, (Color{1, 0, 0, 0.5f})) << "the group's alpha";
    EXPECT_FALSE(d[0].clip) << "a mask clips its children, not itself";
    EXPECT_EQ(d[1].color, (Color{0, 1, 0, 0.5f})) << "children inherit the group's alpha";
    ASSERT_TRUE(d[1].clip);
    // The 400-unit panel is centred on a 1080 by 1920 screen, so the clip starts at 540 - 200 =
    // 340 and 960 - 200 = 760.
    ExpectRectNear(*d[1].clip, {340, 760, 400, 400}, "clip");
    // The left edge is 540 + 150 - 100 = 590 and the right edge 790, beyond the clip's 740. The
    // vertices therefore reach the device uncut, and the clip alone trims them.
    ExpectRectNear(d[1].bounds, {590, 910, 200, 100}, "child");
    EXPECT_EQ(d[2].color, white);
    EXPECT_FALSE(d[2].clip) << "the clip ends with the mask's subtree";
    EXPECT_EQ(d[3].color, blue) << "the higher canvas last";
    EXPECT_FALSE(device.clip) << "the pass leaves no clip behind";
}

// Sum of the triangles' areas and the bounds of a mesh, in local units.
struct MeshShape {
    float area = 0.0f;
    ui::RectF bounds;
};
// Adds up half the absolute cross product of each triangle, so winding does not matter.
// Overlapping triangles count twice, which lets an area check catch overlaps as well as gaps. For
// a mesh without vertices the bounds stay inverted and mean nothing.
MeshShape Shape(const ui::UiMesh& mesh) {
    MeshShape s;
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const glm::vec2 a = mesh.vertices[static_cast<std::size_t>(mesh.indices[i])].position;
        const glm::vec2 b = mesh.vertices[static_cast<std::size_t>(mesh.indices[i + 1])].position;
        const glm::vec2 c = mesh.vertices[static_cast<std::size_t>(mesh.indices[i + 2])].position;
        s.area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    for (const ui::UiVertex& v : mesh.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    s.bounds = ui::RectF::FromMinMax(lo, hi);
    return s;
}

TEST_F(UiRenderTest, FillsCoverTheirShareOfTheImage) {
    ui::Canvas& canvas = MakeCanvas();
    Image& image = ImageBox(canvas.gameObject(), "Fill", {0, 0}, {200, 200}, Color::white);
    const ui::RectF rect{-100, -100, 200, 200};
    // The bounds are those of the filled part within the 200 by 200 rect. Horizontal 0.25 is 50
    // units, from x -100 at origin 0 and from x 50 at origin 1. An eighth turn from origin 2 is a
    // triangle reaching a corner, so its bounds are already a whole quarter.
    struct Case {
        Image::FillMethod method;
        Image::Type type;
        float amount;
        int origin;
        bool clockwise;
        ui::RectF bounds;  // of the filled part
    };
    using F = Image::FillMethod;
    using T = Image::Type;
    const Case cases[] = {
        {F::Horizontal, T::Simple, 0.25f, 0, true, {-100, -100, 50, 200}},
        {F::Horizontal, T::Sliced, 0.25f, 1, true, {50, -100, 50, 200}},
        {F::Vertical, T::Sliced, 0.6f, 0, true, {-100, -100, 200, 120}},
        // Radial from the bottom, clockwise: first the lower-left quarter.
        {F::Radial360, T::Simple, 0.25f, 0, true, {-100, -100, 100, 100}},
        {F::Radial360, T::Sliced, 0.25f, 0, false, {0, -100, 100, 100}},
        {F::Radial360, T::Simple, 0.125f, 2, true, {0, 0, 100, 100}},
        {F::Radial360, T::Sliced, 0.625f, 1, true, {-100, -100, 200, 200}},
        {F::Radial360, T::Simple, 1.0f, 0, true, {-100, -100, 200, 200}},
        {F::Horizontal, T::Simple, 0.0f, 0, true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // One image serves every case, so each field that shapes the mesh is set again here; a
        // value left over from the case before would change the result.
        image.sprite = c.type == T::Sliced ? ui::Art::RoundedRect(30.0f) : nullptr;
        image.type = c.type;
        image.fillMethod = c.method;
        image.fillAmount = c.amount;
        image.fillOrigin = c.origin;
        image.fillClockwise = c.clockwise;
        ui::UiMesh mesh;
        image.Populate(mesh, rect, {1.0f, 100.0f});
        const std::string what = "method " + std::to_string(static_cast<int>(c.method)) + " amount " +
                                 std::to_string(c.amount) + " origin " + std::to_string(c.origin);
        const MeshShape s = Shape(mesh);
        // On a square, multiples of an eighth turn cover that share of the area exactly.
        EXPECT_NEAR(s.area, 200.0f * 200.0f * c.amount, 0.5f) << what;
        // At amount 0 only the area is checked, since Shape has no meaningful bounds for a mesh
        // without vertices.
        if (c.amount > 0.0f) {
            EXPECT_NEAR(s.bounds.x, c.bounds.x, 0.01f) << what;
            EXPECT_NEAR(s.bounds.y, c.bounds.y, 0.01f) << what;
            EXPECT_NEAR(s.bounds.w, c.bounds.w, 0.01f) << what;
            EXPECT_NEAR(s.bounds.h, c.bounds.h, 0.01f) << what;
        }
    }
}

TEST_F(UiRenderTest, SlicedImagesKeepTheirCornersAndShrinkThemWhenTooSmall) {
    ui::Canvas& canvas = MakeCanvas();
    Image& image = ImageBox(canvas.gameObject(), "Panel", {0, 0}, {10, 10}, Color::white);
    auto tex = std::make_shared<Texture>(30, 30, TextureFormat::RGBA32);
    image.sprite = Sprite::Whole(tex);
    image.sprite->border = {10, 10, 10, 10};
    image.type = Image::Type::Sliced;
    // Both borders need 10 + 10 = 20 units. In a width of 300 they keep their size, with columns
    // at 10 and 290. In a width of 15 they shrink by 15 / 20 to 7.5 each and meet, leaving three
    // distinct x values.
    struct Case {
        ui::RectF rect;
        std::vector<float> xs;  // the distinct x of the vertices
    };
    const Case cases[] = {
        {{0, 0, 300, 90}, {0, 10, 290, 300}},
        {{0, 0, 15, 90}, {0, 7.5f, 15}},  // corners halved to fit; no middle column left
    };
    for (const Case& c : cases) {
        ui::UiMesh mesh;
        image.Populate(mesh, c.rect, {1.0f, 100.0f});
        std::vector<float> xs;
        for (const ui::UiVertex& v : mesh.vertices) {
            if (std::none_of(xs.begin(), xs.end(),
                             [&](float x) { return std::fabs(x - v.position.x) < 1e-3f; })) {
                xs.push_back(v.position.x);
            }
            // The corner pieces map to the sprite's border pixels.
            if (std::fabs(v.position.x - 10.0f) < 1e-3f) {
                // Only the wide case has vertices at x = 10; in the narrow one the inner column
                // sits at 7.5, so this check does not run there.
                EXPECT_NEAR(v.uv.x, 10.0f / 30.0f, 1e-5f);
            }
        }
        std::sort(xs.begin(), xs.end());
        // Has to stop the test on a mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(xs.size(), c.xs.size()) << c.rect.w;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            EXPECT_NEAR(xs[i], c.xs[i], 1e-3f) << c.rect.w;
        }
        // Equal areas mean that the slices tile the rect without gaps or overlaps, also once the
        // middle column is gone.
        EXPECT_NEAR(Shape(mesh).area, c.rect.w * c.rect.h, 0.01f);
    }
}

}  // namespace
}  // namespace pm::test
