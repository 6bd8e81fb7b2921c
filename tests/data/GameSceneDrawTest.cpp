// The game scene as a player sees it, drawn by the real renderer into an offscreen frame: the
// top bar's counters at their longest on three screen shapes, and what shows at completion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "GameSceneFixture.h"
#include "board/ConnectEffect.h"
#include "board/PuzzlePiece.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/render/SdlRenderDevice.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/WorldRenderer.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiEvents.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"
#include "play/GameManager.h"

namespace pm {
namespace {

std::string Describe(const ScreenRect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + " x " +
           std::to_string(r.h) + ")";
}

bool Inside(const ScreenRect& inner, const ScreenRect& outer, float slack = 0.5f) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.w <= outer.x + outer.w + slack && inner.y + inner.h <= outer.y + outer.h + slack;
}

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

struct GameSceneDrawTest : GameSceneFixture {
    std::unique_ptr<SdlRenderDevice> device;
    WorldRenderer renderer;
    GameManager* gm = nullptr;

    // The game scene on a plain picture in a window of w × h, drawn every frame.
    void Start(int w, int h, int across) {
        world->SetScreenSize(w, h);
        std::string error;
        device = SdlRenderDevice::CreateOffscreen(w, h, SdlRenderDevice::QuadPath::Auto, &error);
        ASSERT_TRUE(device) << error;
        Preferences::Instance().SetInt("FirstGame", 1);
        auto picture = std::make_shared<Texture>(400, 400, TextureFormat::RGB24);
        picture->Fill({120, 160, 200, 255});
        Play(picture, across, false);
        gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
    }
    void DrawnFrame() {
        world->Frame(kDt, [&] {
            device->BeginFrame();
            renderer.Draw(*device);
        });
    }
    void RunDrawn(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) {
            DrawnFrame();
        }
    }
    Texture Shot() {
        std::string error;
        std::optional<Texture> shot = device->ReadPixels(0, 0, device->width(), device->height(), &error);
        EXPECT_TRUE(shot) << error;
        return shot ? std::move(*shot) : Texture(1, 1, TextureFormat::RGB24);
    }
    // The pixel at window position (x, y) from the top-left.
    static Color32 At(const Texture& shot, int x, int y) { return shot.GetPixel(x, shot.height() - 1 - y); }
    ScreenRect RectOf(const std::string& path) {
        GameObject* o = world->FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        auto* r = o ? o->GetComponent<ui::UiRect>() : nullptr;
        const std::optional<ScreenRect> s = r ? r->screenRect() : std::nullopt;
        EXPECT_TRUE(s) << path;
        return s.value_or(ScreenRect{});
    }
    void Solve() {
        for (PuzzlePiece* p : gm->puzzlePieces) {
            const int c = p->id % gm->width, r = p->id / gm->width;
            p->transform().SetPosition({0.5f - gm->width / 2.0f + c, 0.5f - gm->height / 2.0f + r, 0.0f});
        }
        const std::vector<PuzzlePiece*> pieces = gm->puzzlePieces;
        for (PuzzlePiece* p : pieces) {
            p->CheckConnections();
        }
        gm->CheckForEndGame();
        ASSERT_TRUE(gm->skipSave) << "the board did not complete";
    }
};

// Six-digit coins and a six-digit timer, together, with a three-digit hint badge, on the narrowest
// and the widest screens: each
// text stays on one line, its drawn pixels inside its box, its box inside the bar and clear of
// the buttons and of the other counter, and it stays readable.
TEST_F(GameSceneDrawTest, TopBarCountersFitSixDigitsOnEveryScreen) {
    const struct { int w, h; } screens[] = {{360, 640}, {540, 960}, {1280, 720}};
    for (const auto& screen : screens) {
        const std::string where = std::to_string(screen.w) + "x" + std::to_string(screen.h);
        Preferences::Instance().SetInt("Hints", 999);
        Start(screen.w, screen.h, 8);
        data->coinsCount = 999999;
        gm->minutes = 999;
        gm->seconds = 58;
        RunDrawn(3.2f);  // the timer's next tick writes 999:59
        GameObject* bar = world->FindByPath("Canvas/SafeArea/TopBar");
        ASSERT_NE(bar, nullptr);
        const ScreenRect barRect = RectOf("Canvas/SafeArea/TopBar");
        const float scale = world->FindByPath("Canvas")->GetComponent<ui::Canvas>()->scaleFactor();

        std::vector<ui::Text*> texts = bar->GetComponentsInChildren<ui::Text>();
        std::vector<std::string> shown;
        for (ui::Text* t : texts) {
            shown.push_back(t->text);
        }
        ASSERT_EQ(shown, (std::vector<std::string>{"999", "999:59", "999999"})) << where;
        // The boxes that share the bar: the two counters' and every button's.
        std::vector<std::pair<std::string, ScreenRect>> boxes = {
            {"timer", RectOf("Canvas/SafeArea/TopBar/Timer")},
            {"coins", RectOf("Canvas/SafeArea/TopBar/Right/Coins")}};
        for (ui::Button* b : bar->GetComponentsInChildren<ui::Button>()) {
            boxes.emplace_back(b->gameObject().name(),
                               *b->gameObject().GetComponent<ui::UiRect>()->screenRect());
        }
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_TRUE(Inside(boxes[i].second, barRect))
                << where << ": " << boxes[i].first << " " << Describe(boxes[i].second) << " leaves the bar";
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                EXPECT_FALSE(Overlap(boxes[i].second, boxes[j].second))
                    << where << ": " << boxes[i].first << " " << Describe(boxes[i].second) << " overlaps "
                    << boxes[j].first << " " << Describe(boxes[j].second);
            }
        }
        for (ui::Text* t : texts) {
            const ScreenRect box = *t->screenRect();
            const Texture* drawn = t->texture();
            ASSERT_NE(drawn, nullptr) << where << ": " << t->text << " was not drawn";
            EXPECT_LE(drawn->width(), box.w + 1.0f) << where << ": " << t->text << " is wider than its box";
            EXPECT_LE(drawn->height(), box.h + 1.0f) << where << ": " << t->text << " is taller than its box";
            const int px = static_cast<int>(std::lround(t->shownFontSize() * scale));
            const int wrapPx = t->wordWrap ? static_cast<int>(std::floor(box.w + 0.5f)) : 0;
            const ui::TextLayout layout = ui::LayOutText(t->text, *ui::Font::Default(), t->bold, px, wrapPx);
            EXPECT_EQ(layout.lines.size(), 1u) << where << ": " << t->text << " breaks onto more lines";
            EXPECT_GE(px, 12) << where << ": " << t->text << " shrank to " << px << " pixels";
            if (t->text == "999999") {
                EXPECT_TRUE(Inside(box, boxes[1].second)) << where << ": the coin count leaves its pill";
            }
        }
        if (const char* dir = std::getenv("PIECEMERE_TEST_SHOTS")) {
            Screen::SetReader(device.get());
            (void)Screen::SaveScreenshot(std::filesystem::path(dir) / ("topbar-" + where + ".png"));
            Screen::SetReader(nullptr);
        }
    }
}

// The chosen board background is drawn under the board as the settings show it: every backdrop
// pixel that no piece, frame or bar covers is the background sprite's own texel (the sprite covers
// the window, centred), the pieces lie over it, and a press on it reaches the board.
TEST_F(GameSceneDrawTest, ChosenBackgroundPatternShowsUnderTheBoard) {
    const struct { int w, h; } screens[] = {{540, 960}, {1280, 720}};
    for (const auto& screen : screens) {
        const std::string where = std::to_string(screen.w) + "x" + std::to_string(screen.h);
        Preferences::Instance().SetInt("Background", 2);  // the checks
        Start(screen.w, screen.h, 5);
        RunDrawn(3.0f);
        ASSERT_NE(gm->BackgroundImage, nullptr) << where;
        ASSERT_TRUE(gm->BackgroundImage->sprite) << where << ": the board has no background sprite";
        const Texture& texels = *gm->BackgroundImage->sprite->texture;
        const Texture shot = Shot();

        // What covers the backdrop: every sprite's screen box, the top bar and the side tab.
        std::vector<ScreenRect> covered = {RectOf("Canvas/SafeArea/TopBar"),
                                           RectOf("Canvas/SafeArea/PlayHelps")};
        for (SpriteRenderer* r : world->FindObjectsOfType<SpriteRenderer>()) {
            if (!r->isActiveAndEnabled() || !r->sprite) {
                continue;
            }
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (const glm::vec3& corner : r->WorldCorners()) {
                const glm::vec3 p = Camera::main()->WorldToScreenPoint(corner);
                x0 = std::min(x0, p.x);
                x1 = std::max(x1, p.x);
                y0 = std::min(y0, screen.h - p.y);
                y1 = std::max(y1, screen.h - p.y);
            }
            covered.push_back({x0 - 2, y0 - 2, x1 - x0 + 4, y1 - y0 + 4});
        }
        const auto free = [&](int x, int y) {
            return std::none_of(covered.begin(), covered.end(), [&](const ScreenRect& r) {
                return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
            });
        };
        // The square sprite covers the window: its side is the window's longer side, centred.
        const float side = static_cast<float>(std::max(screen.w, screen.h));
        const float left = (screen.w - side) / 2, top = (screen.h - side) / 2;
        const float perTexel = side / static_cast<float>(texels.width());
        int compared = 0, mismatched = 0;
        std::set<int> bands;  // the pattern's rows of checks the samples met
        for (int y = 0; y < screen.h; y += 5) {
            for (int x = 0; x < screen.w; x += 5) {
                if (!free(x, y)) {
                    continue;
                }
                const int tx = static_cast<int>((x + 0.5f - left) / perTexel);
                const int ty = texels.height() - 1 - static_cast<int>((y + 0.5f - top) / perTexel);
                if (tx < 1 || ty < 1 || tx >= texels.width() - 1 || ty >= texels.height() - 1) {
                    continue;
                }
                // Only where the texel's neighbours match it, so the filter cannot blend edges in.
                const Color32 want = texels.GetPixel(tx, ty);
                bool plain = true;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const Color32 n = texels.GetPixel(tx + dx, ty + dy);
                        plain = plain &&
                                std::abs(n.r - want.r) + std::abs(n.g - want.g) + std::abs(n.b - want.b) <= 3;
                    }
                }
                if (!plain) {
                    continue;
                }
                const Color32 got = At(shot, x, y);
                ++compared;
                bands.insert(ty / 16);
                if (std::abs(got.r - want.r) > 6 || std::abs(got.g - want.g) > 6 ||
                    std::abs(got.b - want.b) > 6) {
                    if (++mismatched <= 3) {
                        ADD_FAILURE() << where << ": pixel (" << x << ", " << y << ") is (" << int(got.r)
                                      << ", " << int(got.g) << ", " << int(got.b)
                                      << "), the background's texel (" << tx << ", " << ty << ") is ("
                                      << int(want.r) << ", " << int(want.g) << ", " << int(want.b) << ")";
                    }
                }
            }
        }
        EXPECT_GT(compared, 500) << where << ": too little of the backdrop is in view";
        EXPECT_GE(bands.size(), 3u) << where;
        EXPECT_EQ(mismatched, 0) << where << ": " << mismatched << " of " << compared << " pixels differ";

        // A piece is drawn over the background, and the backdrop takes no pointer hit.
        const PuzzlePiece* piece = gm->puzzlePieces.front();
        const glm::vec3 at = Camera::main()->WorldToScreenPoint(piece->transform().position());
        const Color32 onPiece = At(shot, static_cast<int>(at.x), static_cast<int>(screen.h - at.y));
        EXPECT_NEAR(onPiece.r, 120, 6) << where;
        EXPECT_NEAR(onPiece.b, 200, 6) << where;
        EXPECT_TRUE(ui::EventSystem::RaycastAll({2.0f, screen.h / 2.0f}).empty()) << where;
        if (const char* dir = std::getenv("PIECEMERE_TEST_SHOTS")) {
            Screen::SetReader(device.get());
            (void)Screen::SaveScreenshot(std::filesystem::path(dir) / ("background-" + where + ".png"));
            Screen::SetReader(nullptr);
        }
    }
}

// At completion the pieces' own pictures give way to the whole picture and their highlight
// borders fade out over it: the frames early and late in the fade differ where the borders were,
// and the picture itself shows under them.
TEST_F(GameSceneDrawTest, HighlightsFadeOverTheWholePictureAtCompletion) {
    Start(540, 960, 5);
    RunDrawn(3.0f);
    for (PuzzlePiece* p : gm->puzzlePieces) {
        p->connectEffect->particleCount = 0;  // only the borders change from frame to frame
    }
    Solve();
    RunDrawn(0.05f);
    const Texture early = Shot();
    RunDrawn(0.45f);
    const Texture late = Shot();
    const glm::vec3 centre = Camera::main()->WorldToScreenPoint({0.0f, 0.0f, 0.0f});
    const glm::vec3 corner = Camera::main()->WorldToScreenPoint({2.5f, 2.5f, 0.0f});
    const int x0 = static_cast<int>(2 * centre.x - corner.x), x1 = static_cast<int>(corner.x);
    const int y0 = static_cast<int>(early.height() - corner.y),
              y1 = static_cast<int>(early.height() - (2 * centre.y - corner.y));
    int changed = 0, total = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Color32 a = At(early, x, y), b = At(late, x, y);
            changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30 ? 1 : 0;
            ++total;
        }
    }
    EXPECT_GT(changed, total / 20) << changed << " of " << total << " board pixels changed during the fade";
    const Color32 middle =
        At(late, static_cast<int>(centre.x) + 3, static_cast<int>(late.height() - centre.y) + 3);
    EXPECT_NEAR(middle.r, 120, 6);
    EXPECT_NEAR(middle.g, 160, 6);
    EXPECT_NEAR(middle.b, 200, 6);
}

// The end screen's preview shows the picture that was solved, inside the end screen's card.
TEST_F(GameSceneDrawTest, EndScreenShowsThePreviewOfThePicture) {
    Start(540, 960, 5);
    RunDrawn(3.0f);
    Solve();
    RunDrawn(1.2f);
    ui::Image* preview = gm->GameOverPreviewImage;
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->gameObject().activeInHierarchy());
    ASSERT_TRUE(preview->sprite);
    EXPECT_EQ(preview->sprite->texture, gm->tex);
    const ScreenRect box = *preview->gameObject().GetComponent<ui::UiRect>()->screenRect();
    EXPECT_TRUE(Inside(box, RectOf("Canvas/SafeArea/GameOver/Card"))) << Describe(box);
    EXPECT_GE(box.w, 60.0f);
    const Texture shot = Shot();
    const Color32 c = At(shot, static_cast<int>(box.x + box.w / 2), static_cast<int>(box.y + box.h / 2));
    EXPECT_NEAR(c.r, 120, 6);
    EXPECT_NEAR(c.g, 160, 6);
    EXPECT_NEAR(c.b, 200, 6);
}

}  // namespace
}  // namespace pm
