// World sprites drawn into an offscreen software renderer and read back: where each quarter of a
// four-colour sprite lands when it is placed, mirrored, turned and tinted, through both ways the
// device can draw a quad (prepared copies and SDL_RenderGeometry). Also the screen read-back
// and its row order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "FileTestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/Screen.h"
#include "platform/render/SdlRenderDevice.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextureScale.h"
#include "platform/render/WorldRenderer.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiEvents.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"

namespace pm {
namespace {

constexpr int kSize = 64;  // the window, pixels
const Color32 kRed{255, 0, 0, 255};
const Color32 kGreen{0, 255, 0, 255};
const Color32 kBlue{0, 0, 255, 255};
const Color32 kWhite{255, 255, 255, 255};
const Color32 kBackground{0, 0, 0, 255};

// 16 × 16 pixels in four colours, as seen: red top-left, green top-right, blue bottom-left,
// white bottom-right (rows are stored bottom-up, so row 0 is the blue/white one).
std::shared_ptr<Texture> Quarters() {
    auto t = std::make_shared<Texture>(16, 16, TextureFormat::RGBA32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool top = y >= 8, right = x >= 8;
            t->SetPixel(x, y, top ? (right ? kGreen : kRed) : (right ? kWhite : kBlue));
        }
    }
    return t;
}

std::string Describe(Color32 c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Each channel within `tolerance`: the two drawing paths filter a little differently.
::testing::AssertionResult Near(Color32 got, Color32 want, int tolerance = 8) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << Describe(got) << ", want " << Describe(want);
}

class WorldRendererTest : public ::testing::TestWithParam<SdlRenderDevice::QuadPath> {
protected:
    void SetUp() override {
        world.SetScreenSize(kSize, kSize);
        std::string error;
        device = SdlRenderDevice::CreateOffscreen(kSize, kSize, GetParam(), &error);
        ASSERT_TRUE(device) << error;
        GameObject& cam = world.CreateObject("Main Camera");
        camera = &cam.AddComponent<Camera>();
        camera->orthographicSize = 4.0f;  // 8 units tall: 8 pixels per unit
        camera->backgroundColor = Color::black;
        GameObject& object = world.CreateObject("Sprite");
        sprite = &object.AddComponent<SpriteRenderer>();
        // 16 texture pixels over 3 units = 24 screen pixels: every path has to resample.
        sprite->sprite = Sprite::Whole(Quarters(), 16.0f / 3.0f);
    }

    // Draws twice, so the prepared path draws from its copy (made the second time), and reads the
    // frame back as seen: ReadPixels rows count from the bottom.
    Texture Frame() {
        for (int i = 0; i < 2; ++i) {
            device->BeginFrame();
            renderer.Draw(*device);
        }
        if (GetParam() == SdlRenderDevice::QuadPath::Prepared) {
            EXPECT_GT(device->stats().copiedQuads, 0) << "the quad did not take the prepared path";
        }
        std::string error;
        std::optional<Texture> shot = device->ReadPixels(0, 0, kSize, kSize, &error);
        EXPECT_TRUE(shot) << error;
        return shot ? std::move(*shot) : Texture(kSize, kSize, TextureFormat::RGB24);
    }

    // The pixel at window position (x, y) counted from the top-left.
    static Color32 At(const Texture& shot, int x, int y) { return shot.GetPixel(x, kSize - 1 - y); }

    World world;
    std::unique_ptr<SdlRenderDevice> device;
    WorldRenderer renderer;
    Camera* camera = nullptr;
    SpriteRenderer* sprite = nullptr;
};

// The 24-pixel sprite centred at window pixel (32, 32) covers 20..44; its quarters' centres are
// 6 pixels in from each corner.
struct Placement {
    const char* name;
    glm::vec3 scale;
    float angleDeg;
    Color32 topLeft, topRight, bottomLeft, bottomRight;
};

TEST_P(WorldRendererTest, QuartersLandWhereTheTransformPutsThem) {
    const Placement cases[] = {
        {"upright", {1, 1, 1}, 0.0f, kRed, kGreen, kBlue, kWhite},
        {"mirrored (negative y scale)", {1, -1, 1}, 0.0f, kBlue, kWhite, kRed, kGreen},
        {"mirrored in x", {-1, 1, 1}, 0.0f, kGreen, kRed, kWhite, kBlue},
        {"quarter turn left", {1, 1, 1}, 90.0f, kGreen, kWhite, kRed, kBlue},
        {"half turn", {1, 1, 1}, 180.0f, kWhite, kBlue, kGreen, kRed},
        {"mirrored and a quarter turn", {1, -1, 1}, 90.0f, kWhite, kGreen, kBlue, kRed},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.name);
        sprite->transform().SetLocalScale(c.scale);
        sprite->transform().SetLocalEulerAngles({0.0f, 0.0f, c.angleDeg});
        const Texture shot = Frame();
        EXPECT_TRUE(Near(At(shot, 26, 26), c.topLeft)) << "top-left";
        EXPECT_TRUE(Near(At(shot, 38, 26), c.topRight)) << "top-right";
        EXPECT_TRUE(Near(At(shot, 26, 38), c.bottomLeft)) << "bottom-left";
        EXPECT_TRUE(Near(At(shot, 38, 38), c.bottomRight)) << "bottom-right";
        EXPECT_TRUE(Near(At(shot, 17, 32), kBackground)) << "left of the sprite";
        EXPECT_TRUE(Near(At(shot, 32, 47), kBackground)) << "below the sprite";
    }
}

TEST_P(WorldRendererTest, PositionAndCameraMoveTheSpriteInScreenPixels) {
    sprite->transform().SetPosition({2.0f, -1.0f, 0.0f});   // 16 px right, 8 px down
    camera->transform().SetPosition({1.0f, 0.0f, -10.0f});  // and 8 px back left
    const Texture shot = Frame();
    EXPECT_TRUE(Near(At(shot, 26 + 8, 26 + 8), kRed));
    EXPECT_TRUE(Near(At(shot, 38 + 8, 38 + 8), kWhite));
    EXPECT_TRUE(Near(At(shot, 26, 26), kBackground));
}

// At 45° the sprite is a diamond: the triangles draw it on the GPU path; the software path
// draws a copy of its bounding box with the corners left transparent. Either way each quarter
// ends up at its own tip.
TEST_P(WorldRendererTest, AnOddAngleKeepsItsQuartersAndCutsItsCorners) {
    sprite->transform().SetLocalEulerAngles({0.0f, 0.0f, 45.0f});
    for (int i = 0; i < 2; ++i) {
        device->BeginFrame();
        renderer.Draw(*device);
    }
    if (GetParam() == SdlRenderDevice::QuadPath::Prepared) {
        EXPECT_EQ(device->stats().geometryCalls, 0);
        EXPECT_GT(device->stats().copiedQuads, 0);
    } else {
        EXPECT_GT(device->stats().geometryCalls, 0);
    }
    std::string error;
    const std::optional<Texture> shot = device->ReadPixels(0, 0, kSize, kSize, &error);
    ASSERT_TRUE(shot) << error;
    // The diamond reaches 17 px from the centre along the axes; the box corners stay empty.
    EXPECT_FALSE(Near(At(*shot, 32, 20), kBackground)) << "inside the diamond, above the centre";
    EXPECT_TRUE(Near(At(*shot, 21, 21), kBackground)) << "the cut-off top-left corner";
    EXPECT_TRUE(Near(At(*shot, 43, 43), kBackground)) << "the cut-off bottom-right corner";
    // Turned a quarter left of upright by half: the top-right quarter is now at the top.
    EXPECT_TRUE(Near(At(*shot, 32, 21), kGreen)) << "top tip";
    EXPECT_TRUE(Near(At(*shot, 21, 32), kRed)) << "left tip";
    EXPECT_TRUE(Near(At(*shot, 32, 43), kBlue)) << "bottom tip";
    EXPECT_TRUE(Near(At(*shot, 43, 32), kWhite)) << "right tip";
}

// A sprite far larger than any screen (a damaged record's piece, a runaway scale) asks SDL for
// no texture of its size and overflows no int on the way; one placed at a place that is not a
// number is not drawn at all.
TEST_P(WorldRendererTest, ASpriteBeyondAnyScreenOrNotANumberIsDrawnSafely) {
    const auto shot = [&] {
        device->BeginFrame();
        renderer.Draw(*device);
        std::string error;
        std::optional<Texture> frame = device->ReadPixels(0, 0, kSize, kSize, &error);
        EXPECT_TRUE(frame) << error;
        return frame ? std::move(*frame) : Texture(kSize, kSize, TextureFormat::RGB24);
    };
    for (const float angleDeg : {0.0f, 30.0f}) {
        SCOPED_TRACE(angleDeg);
        sprite->transform().SetLocalScale({1e10f, 1e10f, 1.0f});  // corners 1.2e11 pixels out
        sprite->transform().SetLocalEulerAngles({0.0f, 0.0f, angleDeg});
        (void)shot();
        EXPECT_EQ(device->stats().copyTextures, 0);
        EXPECT_EQ(device->stats().preparedMade, 0);
    }
    sprite->transform().SetLocalScale({1.0f, 1.0f, 1.0f});
    sprite->transform().SetPosition({std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f});
    const Texture lost = shot();
    EXPECT_EQ(device->stats().geometryCalls + device->stats().copiedQuads, 0);
    for (int y = 0; y < kSize; y += 7) {
        for (int x = 0; x < kSize; x += 7) {
            ASSERT_TRUE(Near(At(lost, x, y), kBackground)) << x << ", " << y;
        }
    }
}

TEST_P(WorldRendererTest, ColourTintsAndBlendsWithTheBackground) {
    camera->backgroundColor = Color{0.0f, 0.0f, 1.0f, 1.0f};
    sprite->color = Color{1.0f, 0.0f, 0.0f, 0.5f};  // white becomes red, half covering the blue
    const Texture shot = Frame();
    EXPECT_TRUE(Near(At(shot, 38, 38), Color32{128, 0, 128, 255}));
    EXPECT_TRUE(Near(At(shot, 26, 26), Color32{128, 0, 128, 255}));  // red × red over blue
    EXPECT_TRUE(Near(At(shot, 38, 26), Color32{0, 0, 128, 255}));    // green × red is black
}

TEST_P(WorldRendererTest, ChangedPixelsAreUploadedAgain) {
    (void)Frame();
    sprite->sprite->texture->Fill(kGreen);
    sprite->sprite->texture->MarkChanged();
    const Texture shot = Frame();
    EXPECT_TRUE(Near(At(shot, 26, 26), kGreen));
    EXPECT_TRUE(Near(At(shot, 38, 38), kGreen));
}

TEST_P(WorldRendererTest, SortingOrderPutsTheHigherSpriteOnTop) {
    GameObject& over = world.CreateObject("Over");
    auto& top = over.AddComponent<SpriteRenderer>();
    auto plain = std::make_shared<Texture>(4, 4, TextureFormat::RGB24);
    plain->Fill(kGreen);
    top.sprite = Sprite::Whole(plain, 1.0f);  // 4 units: covers the whole sprite below
    top.sortingOrder = 1;
    sprite->sortingOrder = 2;
    Texture shot = Frame();
    EXPECT_TRUE(Near(At(shot, 26, 26), kRed)) << "order 2 is drawn after order 1";
    sprite->sortingOrder = 0;
    shot = Frame();
    EXPECT_TRUE(Near(At(shot, 26, 26), kGreen));
}

// A backdrop canvas lies under the world's sprites and an ordinary canvas over them; the pointer
// passes through the backdrop to the world.
TEST_P(WorldRendererTest, BackdropCanvasIsDrawnUnderTheSpritesAndTakesNoPointerHits) {
    const auto plainCanvas = [&](const char* name, bool behindWorld, Color color, glm::vec2 size) {
        GameObject& root = world.CreateObject(name);
        auto& canvas = root.AddComponent<ui::Canvas>();
        canvas.scaleMode = ui::Canvas::ScaleMode::ConstantPixelSize;
        canvas.behindWorld = behindWorld;
        GameObject& box = world.CreateObject("Box");
        box.transform().SetParent(&root.transform(), false);
        ui::EnsureRect(box).Pin({0.0f, 1.0f}, {0.0f, 0.0f}, size);  // from the top-left
        ui::Image& image = box.AddComponent<ui::Image>();
        image.color = color;
        return &image;
    };
    plainCanvas("Backdrop", true, {0.0f, 1.0f, 0.0f, 1.0f}, {kSize, kSize});  // raycast target on
    plainCanvas("Overlay", false, {1.0f, 1.0f, 0.0f, 1.0f}, {24.0f, 24.0f});  // 0..24, over the red
    const Texture shot = Frame();
    EXPECT_TRUE(Near(At(shot, 4, 40), kGreen)) << "the backdrop where no sprite lies";
    EXPECT_TRUE(Near(At(shot, 38, 38), kWhite)) << "the sprite over the backdrop";
    EXPECT_TRUE(Near(At(shot, 22, 22), Color32{255, 255, 0, 255})) << "the overlay over the sprite";
    EXPECT_TRUE(ui::EventSystem::RaycastAll({40.0f, 40.0f}).empty()) << "a hit on the backdrop";
    EXPECT_EQ(ui::EventSystem::RaycastAll({10.0f, 10.0f}).size(), 1u) << "the overlay is hit";
}

// The software path's bargain: a placement is resampled the first time it is drawn (the frame's
// new copies are made together when it is submitted) and from then on copied with no work until
// it changes; a zoom makes a copy per new size, never a triangle draw, with the plain bilinear
// filter from its second frame on, and those drafts are made again in full once it stops.
TEST(PreparedCopies, ASpriteIsResampledAtFirstSightAndAgainOnlyWhenItsSizeChanges) {
    World world;
    world.SetScreenSize(kSize, kSize);
    auto device = SdlRenderDevice::CreateOffscreen(kSize, kSize, SdlRenderDevice::QuadPath::Prepared);
    ASSERT_TRUE(device);
    Camera& camera = world.CreateObject("Main Camera").AddComponent<Camera>();
    camera.orthographicSize = 4.0f;
    world.CreateObject("Sprite").AddComponent<SpriteRenderer>().sprite =
        Sprite::Whole(Quarters(), 16.0f / 3.0f);
    WorldRenderer renderer;
    const auto frame = [&] {
        device->BeginFrame();
        renderer.Draw(*device);
        const auto& s = device->stats();
        return std::vector<int>{s.geometryCalls, s.preparedMade, s.copiedQuads, s.uploads};
    };
    // {triangle draws, copies made, quads copied, whole textures uploaded}
    EXPECT_EQ(frame(), (std::vector<int>{0, 1, 1, 0})) << "first sight: resampled, nothing uploaded";
    EXPECT_EQ(frame(), (std::vector<int>{0, 0, 1, 0})) << "steady";
    EXPECT_EQ(frame(), (std::vector<int>{0, 0, 1, 0})) << "steady";
    camera.orthographicSize = 3.0f;  // the sprite grows to 32 pixels
    EXPECT_EQ(frame(), (std::vector<int>{0, 1, 1, 0})) << "a new size";
    camera.orthographicSize = 2.5f;
    EXPECT_EQ(frame(), (std::vector<int>{0, 1, 1, 0})) << "still zooming";
    EXPECT_EQ(frame(), (std::vector<int>{0, 0, 1, 0})) << "the zoom stopped";
    EXPECT_EQ(frame(), (std::vector<int>{0, 1, 1, 0})) << "the zoom's draft made again in full";
    EXPECT_EQ(frame(), (std::vector<int>{0, 0, 1, 0})) << "steady";
}

// A sprite that starts turning and goes on turning is made again every frame, into the texture its
// copy had: the upright copy's texture has room for it at any angle, and the last frame's copy
// gives its texture to the next placement. Another sprite sharing the texture keeps its copies.
TEST(PreparedCopies, ATurningSpriteKeepsItsTexture) {
    World world;
    world.SetScreenSize(kSize, kSize);
    auto device = SdlRenderDevice::CreateOffscreen(kSize, kSize, SdlRenderDevice::QuadPath::Prepared);
    ASSERT_TRUE(device);
    Camera& camera = world.CreateObject("Main Camera").AddComponent<Camera>();
    camera.orthographicSize = 4.0f;
    auto& sr = world.CreateObject("Sprite").AddComponent<SpriteRenderer>();
    sr.sprite = Sprite::Whole(Quarters(), 16.0f / 3.0f);
    WorldRenderer renderer;
    const auto frame = [&] {
        device->BeginFrame();
        renderer.Draw(*device);
        const auto& s = device->stats();
        return std::vector<int>{s.preparedMade, s.copyTextures, s.geometryCalls};
    };
    // {copies made, SDL textures made for them, triangle draws}
    EXPECT_EQ(frame(), (std::vector<int>{1, 1, 0})) << "upright";
    for (const float angle : {10.0f, 25.0f, 45.0f, 70.0f}) {
        sr.transform().SetLocalEulerAngles({0.0f, 0.0f, angle});
        EXPECT_EQ(frame(), (std::vector<int>{1, 0, 0})) << angle << " degrees";
    }
    EXPECT_EQ(frame(), (std::vector<int>{0, 0, 0})) << "the turn stopped";

    // A second sprite of the same texture: two placements a frame, neither gives way to the other.
    auto& other = world.CreateObject("Other").AddComponent<SpriteRenderer>();
    other.sprite = sr.sprite;
    other.transform().SetLocalPosition({1.0f, 0.0f, 0.0f});
    EXPECT_EQ(frame()[0], 1) << "the second sprite's copy";
    EXPECT_EQ(frame(), (std::vector<int>{0, 0, 0})) << "both steady";
}

// Quarters of `side` × `side` pixels, the same layout as Quarters().
std::shared_ptr<Texture> BigQuarters(int side, TextureFormat format = TextureFormat::RGBA32) {
    auto t = std::make_shared<Texture>(side, side, format);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool top = y >= side / 2, right = x >= side / 2;
            t->SetPixel(x, y, top ? (right ? kGreen : kRed) : (right ? kWhite : kBlue));
        }
    }
    return t;
}

// A large texture drawn small is resampled from its chain of halvings, and a copy larger than
// one band of work is made in several bands: either way every quarter lands where it belongs,
// through both ways a frame is drawn (straight, and mirrored with a quarter turn).
TEST(PreparedCopies, LevelsAndBandsKeepTheQuartersInPlace) {
    constexpr int kWindow = 256;
    struct Case {
        const char* name;
        int textureSide;
        float spriteUnits;  // on screen: 8 pixels per unit
        TextureFormat format = TextureFormat::RGBA32;
    };
    const Case cases[] = {
        {"a 512-pixel texture drawn at 48 pixels (level 3)", 512, 6.0f},
        {"a 1000-pixel texture drawn at 100 pixels (level 3, odd sizes on the way)", 1000, 12.5f},
        {"a 64-pixel texture drawn at 200 pixels (five bands)", 64, 25.0f},
        {"an opaque 1500-pixel picture drawn at 100 pixels (its first level in bands)", 1500, 12.5f,
         TextureFormat::RGB24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.SetScreenSize(kWindow, kWindow);
        auto device = SdlRenderDevice::CreateOffscreen(kWindow, kWindow, SdlRenderDevice::QuadPath::Prepared);
        ASSERT_TRUE(device);
        Camera& camera = world.CreateObject("Main Camera").AddComponent<Camera>();
        camera.orthographicSize = kWindow / 16.0f;
        camera.backgroundColor = Color::black;
        auto& sr = world.CreateObject("Sprite").AddComponent<SpriteRenderer>();
        sr.sprite = Sprite::Whole(BigQuarters(c.textureSide, c.format),
                                  static_cast<float>(c.textureSide) / c.spriteUnits);
        WorldRenderer renderer;
        const int half = static_cast<int>(c.spriteUnits * 4.0f);  // half the sprite, pixels
        const int in = half / 2;                                  // a quarter's centre
        const int mid = kWindow / 2;
        for (const bool turned : {false, true}) {
            SCOPED_TRACE(turned ? "mirrored and turned" : "upright");
            sr.transform().SetLocalScale({1.0f, turned ? -1.0f : 1.0f, 1.0f});
            sr.transform().SetLocalEulerAngles({0.0f, 0.0f, turned ? 90.0f : 0.0f});
            device->BeginFrame();
            renderer.Draw(*device);
            std::string error;
            const std::optional<Texture> shot = device->ReadPixels(0, 0, kWindow, kWindow, &error);
            ASSERT_TRUE(shot) << error;
            EXPECT_EQ(device->stats().geometryCalls, 0);
            EXPECT_EQ(device->stats().uploads, 0);
            const auto at = [&](int x, int y) { return shot->GetPixel(x, kWindow - 1 - y); };
            EXPECT_TRUE(Near(at(mid - in, mid - in), turned ? kWhite : kRed)) << "top-left";
            EXPECT_TRUE(Near(at(mid + in, mid - in), turned ? kGreen : kGreen)) << "top-right";
            EXPECT_TRUE(Near(at(mid - in, mid + in), turned ? kBlue : kBlue)) << "bottom-left";
            EXPECT_TRUE(Near(at(mid + in, mid + in), turned ? kRed : kWhite)) << "bottom-right";
            EXPECT_TRUE(Near(at(mid - half - 3, mid), kBackground)) << "left of the sprite";
            EXPECT_TRUE(Near(at(mid, mid + half + 3), kBackground)) << "below the sprite";
        }
    }
}

// A sprite at an odd angle drawn small is sampled from a level by the line sampler: its quarters
// land where the turn puts them, its corners stay clear, and the phones' sampling path draws the
// same frame.
// A turned sprite drawn smaller than its texture reads a level of halvings; one zoomed past its
// texture's size reads the texture itself (premultiplied once, RGB or RGBA). Either way the
// quarters land where they belong and both sampling paths give the same pixels.
TEST(PreparedCopies, ATurnedSpriteLooksTheSameOnBothSamplingPaths) {
    constexpr int kWindow = 128;
    struct Case {
        const char* name;
        int textureSide;
        TextureFormat format;
    };
    const Case cases[] = {
        {"512 texels drawn at 64 pixels: level 3", 512, TextureFormat::RGBA32},
        {"24 texels drawn at 64 pixels: level 0", 24, TextureFormat::RGBA32},
        {"an RGB picture zoomed in: level 0", 40, TextureFormat::RGB24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.SetScreenSize(kWindow, kWindow);
        auto device = SdlRenderDevice::CreateOffscreen(kWindow, kWindow, SdlRenderDevice::QuadPath::Prepared);
        ASSERT_TRUE(device);
        Camera& camera = world.CreateObject("Main Camera").AddComponent<Camera>();
        camera.orthographicSize = kWindow / 16.0f;
        camera.backgroundColor = Color::black;
        auto& sr = world.CreateObject("Sprite").AddComponent<SpriteRenderer>();
        sr.sprite = Sprite::Whole(BigQuarters(c.textureSide, c.format), c.textureSide / 8.0f);  // 64 pixels
        constexpr float kAngle = 30.0f;
        sr.transform().SetLocalEulerAngles({0.0f, 0.0f, kAngle});
        WorldRenderer renderer;
        const auto shoot = [&](bool generic) {
            TextureScale::ForceGenericSampling(generic);
            device->BeginFrame();
            renderer.Draw(*device);
            std::string error;
            std::optional<Texture> shot = device->ReadPixels(0, 0, kWindow, kWindow, &error);
            TextureScale::ForceGenericSampling(false);
            EXPECT_TRUE(shot) << error;
            EXPECT_EQ(device->stats().geometryCalls, 0) << "the turned quad did not take a prepared copy";
            return shot ? std::move(*shot) : Texture(kWindow, kWindow, TextureFormat::RGB24);
        };
        const Texture generic = shoot(true);
        EXPECT_GT(device->stats().preparedMade, 0);
        for (const float other : {kAngle + 7.0f, kAngle + 14.0f}) {  // until the first copy is stale
            sr.transform().SetLocalEulerAngles({0.0f, 0.0f, other});
            shoot(false);
        }
        sr.transform().SetLocalEulerAngles({0.0f, 0.0f, kAngle});
        const Texture fastest = shoot(false);
        EXPECT_GT(device->stats().preparedMade, 0) << "the copy was not made again";

        // World offsets (y up) of the quarters' centres, turned; the screen's y runs down.
        const float cs = std::cos(glm::radians(kAngle)), sn = std::sin(glm::radians(kAngle));
        const auto at = [&](const Texture& shot, float x, float y) {
            const int sx = static_cast<int>(std::lround(kWindow / 2.0f + x * cs - y * sn));
            const int sy = static_cast<int>(std::lround(kWindow / 2.0f - (x * sn + y * cs)));
            return shot.GetPixel(sx, kWindow - 1 - sy);
        };
        for (const Texture* shot : {&fastest, &generic}) {
            SCOPED_TRACE(shot == &generic ? "generic" : "fastest");
            EXPECT_TRUE(Near(at(*shot, -16, 16), kRed)) << "top-left";
            EXPECT_TRUE(Near(at(*shot, 16, 16), kGreen)) << "top-right";
            EXPECT_TRUE(Near(at(*shot, -16, -16), kBlue)) << "bottom-left";
            EXPECT_TRUE(Near(at(*shot, 16, -16), kWhite)) << "bottom-right";
            EXPECT_TRUE(Near(at(*shot, -34, 34), kBackground)) << "beyond the turned corner";
        }
        int worst = 0;
        for (int y = 0; y < kWindow; ++y) {
            for (int x = 0; x < kWindow; ++x) {
                const Color32 a = fastest.GetPixel(x, y), b = generic.GetPixel(x, y);
                worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            }
        }
        EXPECT_EQ(worst, 0);
    }
}

// A sprite zoomed frame after frame gets plain bilinear drafts: the same pixels whichever sampling
// path the process runs, and within rounding of the full filter's copy made once the zoom stops
// (growing, the two filters are one). Upright and mirrored with a quarter turn, from the
// texture's own texels after it was drawn turned, and from a level of halvings.
TEST(PreparedCopies, PinchDraftsMatchOnBothSamplingPathsAndTheFullFilter) {
    constexpr int kWindow = 128;
    struct Case {
        const char* name;
        int textureSide;
        float startSize, endSize;  // the camera's orthographic size: the zoom
        bool quarterTurn;
    };
    const Case cases[] = {
        {"zoomed in, level 0", 24, 12.0f, 8.0f, false},                     // 64 to 96 pixels
        {"zoomed in, mirrored and a quarter turn", 24, 12.0f, 8.0f, true},  //
        {"drawn small, a level", 256, 120.0f, 100.0f, false},               // 68 to 82 pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns the draft shown when the zoom stops and the full copy shown after it.
        const auto play = [&](bool generic, std::string& kinds) {
            World world;
            world.SetScreenSize(kWindow, kWindow);
            auto device =
                SdlRenderDevice::CreateOffscreen(kWindow, kWindow, SdlRenderDevice::QuadPath::Prepared);
            Camera& camera = world.CreateObject("Main Camera").AddComponent<Camera>();
            camera.backgroundColor = Color::black;
            camera.orthographicSize = c.startSize;
            auto& sr = world.CreateObject("Sprite").AddComponent<SpriteRenderer>();
            // A soft picture: a bilinear draft of it is close to the tent filter even shrinking.
            auto texture = std::make_shared<Texture>(c.textureSide, c.textureSide, TextureFormat::RGBA32);
            for (int y = 0; y < c.textureSide; ++y) {
                for (int x = 0; x < c.textureSide; ++x) {
                    const int u = x * 255 / (c.textureSide - 1), v = y * 255 / (c.textureSide - 1);
                    texture->SetPixel(
                        x, y,
                        {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v),
                         static_cast<std::uint8_t>(255 - u), static_cast<std::uint8_t>(128 + v / 2)});
                }
            }
            sr.sprite = Sprite::Whole(texture, 2.0f);
            if (c.quarterTurn) {
                sr.transform().SetLocalScale({1.0f, -1.0f, 1.0f});
            }
            WorldRenderer renderer;
            const auto shoot = [&] {
                TextureScale::ForceGenericSampling(generic);
                device->BeginFrame();
                renderer.Draw(*device);
                std::string error;
                std::optional<Texture> shot = device->ReadPixels(0, 0, kWindow, kWindow, &error);
                EXPECT_TRUE(shot) << error;
                TextureScale::ForceGenericSampling(false);
                kinds += std::to_string(device->stats().preparedMade);
                EXPECT_EQ(device->stats().geometryCalls, 0);
                return shot ? std::move(*shot) : Texture(kWindow, kWindow, TextureFormat::RGB24);
            };
            sr.transform().SetLocalEulerAngles({0.0f, 0.0f, 30.0f});  // drawn turned once
            shoot();
            sr.transform().SetLocalEulerAngles({0.0f, 0.0f, c.quarterTurn ? 90.0f : 0.0f});
            for (int i = 0; i <= 4; ++i) {
                camera.orthographicSize =
                    c.startSize + (c.endSize - c.startSize) * static_cast<float>(i) / 4.0f;
                shoot();
            }
            Texture draft = shoot();  // the zoom stopped: its last draft still shown
            Texture full = shoot();   // made again with the full filter
            return std::pair{std::move(draft), std::move(full)};
        };
        std::string kindsFastest, kindsGeneric;
        const auto [draft, full] = play(false, kindsFastest);
        const auto [genericDraft, genericFull] = play(true, kindsGeneric);
        EXPECT_EQ(kindsFastest, "11111101")
            << "turned once, a copy per frame of the zoom, none when it stops, then the full one";
        int paths = 0, filters = 0, lit = 0;
        for (int y = 0; y < kWindow; ++y) {
            for (int x = 0; x < kWindow; ++x) {
                const Color32 a = draft.GetPixel(x, y), b = genericDraft.GetPixel(x, y),
                              f = full.GetPixel(x, y);
                paths = std::max({paths, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                filters = std::max({filters, std::abs(a.r - f.r), std::abs(a.g - f.g), std::abs(a.b - f.b)});
                lit += f.r + f.g + f.b > 0 ? 1 : 0;
            }
        }
        EXPECT_EQ(paths, 0) << "the phones' sampling path drew other pixels";
        EXPECT_LE(filters, 3) << "the draft strays from the full filter by more than rounding";
        EXPECT_GT(lit, kWindow * kWindow / 8) << "the sprite was not on screen";
    }
}

// A turned sprite drawn larger than half a texture of more than a million texels would need a
// premultiplied copy of all of it: it goes through the triangles instead, quarters in place.
TEST(PreparedCopies, ALargeTextureTurnedAndZoomedInTakesTheTriangles) {
    constexpr int kWindow = 256;
    World world;
    world.SetScreenSize(kWindow, kWindow);
    auto device = SdlRenderDevice::CreateOffscreen(kWindow, kWindow, SdlRenderDevice::QuadPath::Prepared);
    ASSERT_TRUE(device);
    Camera& camera = world.CreateObject("Main Camera").AddComponent<Camera>();
    camera.orthographicSize = kWindow / 16.0f;  // 8 pixels a unit
    camera.backgroundColor = Color::black;
    auto& sr = world.CreateObject("Sprite").AddComponent<SpriteRenderer>();
    sr.sprite = Sprite::Whole(BigQuarters(1100), 1100.0f / 75.0f);  // 600 pixels: 1.8 texels each
    sr.transform().SetLocalEulerAngles({0.0f, 0.0f, 30.0f});
    WorldRenderer renderer;
    device->BeginFrame();
    renderer.Draw(*device);
    std::string error;
    const std::optional<Texture> shot = device->ReadPixels(0, 0, kWindow, kWindow, &error);
    ASSERT_TRUE(shot) << error;
    EXPECT_GT(device->stats().geometryCalls, 0);
    EXPECT_EQ(device->stats().preparedMade, 0);
    const float c = std::cos(glm::radians(30.0f)), s = std::sin(glm::radians(30.0f));
    const auto at = [&](float x, float y) {
        const int sx = static_cast<int>(std::lround(kWindow / 2.0f + x * c - y * s));
        const int sy = static_cast<int>(std::lround(kWindow / 2.0f - (x * s + y * c)));
        return shot->GetPixel(sx, kWindow - 1 - sy);
    };
    EXPECT_TRUE(Near(at(-40, 40), kRed)) << "top-left";
    EXPECT_TRUE(Near(at(40, -40), kWhite)) << "bottom-right";
}

// A turned sprite is blended over the part of its box that is not transparent: the frame is the
// same, pixel for pixel, as when the whole box is blended, at any angle, over a busy background
// and with the sprites overlapping.
TEST(PreparedCopies, BlendingATurnedSpritesContentEqualsBlendingItsBox) {
    constexpr int kWindow = 160;
    World world;
    world.SetScreenSize(kWindow, kWindow);
    auto device = SdlRenderDevice::CreateOffscreen(kWindow, kWindow, SdlRenderDevice::QuadPath::Prepared);
    ASSERT_TRUE(device);
    Camera& camera = world.CreateObject("Main Camera").AddComponent<Camera>();
    camera.orthographicSize = kWindow / 16.0f;  // 8 pixels a unit
    auto backdrop = std::make_shared<Texture>(kWindow, kWindow, TextureFormat::RGB24);
    for (int y = 0; y < kWindow; ++y) {
        for (int x = 0; x < kWindow; ++x) {
            backdrop->SetPixel(x, y,
                               {static_cast<std::uint8_t>(x * 37 % 256), static_cast<std::uint8_t>(y * 3),
                                static_cast<std::uint8_t>((x ^ y) & 255), 255});
        }
    }
    auto& back = world.CreateObject("Backdrop").AddComponent<SpriteRenderer>();
    back.sprite = Sprite::Whole(backdrop, 8.0f);
    // A piece-like picture: an opaque middle with a soft edge in a transparent margin, a tab on one side.
    auto piece = std::make_shared<Texture>(40, 40, TextureFormat::RGBA32);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const float d = std::max(std::fabs(x - 19.5f), std::fabs(y - 19.5f));
            const bool tab = std::hypot(x - 34.0f, y - 19.5f) < 4.5f;
            const float a = tab ? 1.0f : std::clamp(13.0f - d, 0.0f, 1.0f);
            piece->SetPixel(x, y,
                            {static_cast<std::uint8_t>(200 - x * 3), static_cast<std::uint8_t>(60 + y * 4),
                             90, static_cast<std::uint8_t>(a * 255.0f)});
        }
    }
    const float angles[] = {10.0f, 33.0f, 45.0f, 71.0f, 137.0f, 300.0f};
    for (int i = 0; i < 6; ++i) {
        auto& sr = world.CreateObject("Piece").AddComponent<SpriteRenderer>();
        sr.sprite = Sprite::Whole(piece, 40.0f / 3.5f);  // 28 pixels, overlapping their neighbours
        sr.sortingOrder = 1 + i;
        sr.color = i % 2 == 0 ? Color::white : Color{1.0f, 0.8f, 0.6f, 0.7f};
        sr.transform().SetPosition({(i % 3 - 1) * 2.6f, (i / 3 - 0.5f) * 3.0f, 0.0f});
        sr.transform().SetLocalEulerAngles({0.0f, 0.0f, angles[i]});
    }
    WorldRenderer renderer;
    const auto shoot = [&](bool whole) {
        SdlRenderDevice::BlendWholeTurnedBoxes(whole);
        device->BeginFrame();
        renderer.Draw(*device);
        std::string error;
        std::optional<Texture> shot = device->ReadPixels(0, 0, kWindow, kWindow, &error);
        SdlRenderDevice::BlendWholeTurnedBoxes(false);
        EXPECT_TRUE(shot) << error;
        EXPECT_EQ(device->stats().geometryCalls, 0);
        return shot ? std::move(*shot) : Texture(kWindow, kWindow, TextureFormat::RGB24);
    };
    const Texture whole = shoot(true);
    const Texture content = shoot(false);
    EXPECT_EQ(device->stats().preparedMade, 0) << "the second frame drew the first one's copies";
    int differing = 0;
    for (int y = 0; y < kWindow; ++y) {
        for (int x = 0; x < kWindow; ++x) {
            differing += whole.GetPixel(x, y) == content.GetPixel(x, y) ? 0 : 1;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_FALSE(whole.GetPixel(kWindow / 2, kWindow / 2) == backdrop->GetPixel(kWindow / 2, kWindow / 2))
        << "a piece covers the middle";
}

INSTANTIATE_TEST_SUITE_P(Paths, WorldRendererTest,
                         ::testing::Values(SdlRenderDevice::QuadPath::Prepared,
                                           SdlRenderDevice::QuadPath::Geometry),
                         [](const auto& info) {
                             return info.param == SdlRenderDevice::QuadPath::Prepared ? "Prepared"
                                                                                      : "Geometry";
                         });

// Read-back counts rows from the bottom like every Texture; a screenshot file shows the screen
// the right way up.
TEST(ScreenReadBack, RegionsCountFromTheBottomAndScreenshotsKeepTheTopOnTop) {
    std::string error;
    auto device = SdlRenderDevice::CreateOffscreen(32, 16, SdlRenderDevice::QuadPath::Auto, &error);
    ASSERT_TRUE(device) << error;
    device->BeginFrame();
    device->Clear(Color::black);
    // A red band over the top four rows of the window.
    const Color red{1, 0, 0, 1};
    device->DrawTriangles(nullptr, {{{0, 0}, red}, {{32, 0}, red}, {{32, 4}, red}, {{0, 4}, red}},
                          {0, 1, 2, 0, 2, 3});

    const std::optional<Texture> top = device->ReadPixels(0, 12, 32, 4, &error);
    ASSERT_TRUE(top) << error;
    EXPECT_EQ(top->width(), 32);
    EXPECT_EQ(top->height(), 4);
    EXPECT_EQ(top->GetPixel(5, 0), kRed);
    const std::optional<Texture> bottom = device->ReadPixels(0, 0, 32, 4, &error);
    ASSERT_TRUE(bottom) << error;
    EXPECT_EQ(bottom->GetPixel(5, 3), kBackground);
    EXPECT_FALSE(device->ReadPixels(40, 0, 8, 8, &error)) << "a region off the screen";

    device->Present();  // the frame stays readable after it was shown
    Screen::SetReader(device.get());
    test::TempFolder folder;
    const auto file = folder.path() / "shot.png";
    ASSERT_TRUE(Screen::SaveScreenshot(file, &error)) << error;
    const std::optional<Texture> png = DecodeImageFile(file, &error);
    ASSERT_TRUE(png) << error;
    EXPECT_EQ(png->width(), 32);
    EXPECT_EQ(png->height(), 16);
    EXPECT_EQ(png->GetPixel(5, 15), kRed) << "the top row";
    EXPECT_EQ(png->GetPixel(5, 0), kBackground) << "the bottom row";
    device.reset();
    EXPECT_EQ(Screen::reader(), nullptr) << "a device that goes takes itself off the screen";
    EXPECT_FALSE(Screen::Capture(&error));
}

}  // namespace
}  // namespace pm
