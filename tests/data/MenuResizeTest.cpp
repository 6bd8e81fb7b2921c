// The menu follows the window when it changes size: the category grid takes the columns of the
// new width (also for categories that arrive afterwards), the covers keep the shape of their
// frames, and nothing laid out for a wide window runs past a narrow one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "MenuWorld.h"
#include "content/FirebaseManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/render/Sprite.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

constexpr float kDt = 1.0f / 60.0f;
const std::string kGrid = "Canvas/SafeArea/Browse/Pages/Catalogue/Categories/Viewport/Content";
const std::string kTabs = "Canvas/SafeArea/Browse/Tabs";

struct MenuResizeTest : ::testing::Test, MenuWorld {
    void TearDown() override { CloseMenuWorld(); }
    void Start(int width, int height) {
        OpenMenuWorld("pm-menu-resize", width, height);
        world->LoadSceneNow("Splash");
        Frames(6);
        ASSERT_EQ(world->activeSceneName(), "MainMenu");
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world->Frame(kDt);
        }
    }
    void Resize(int width, int height) {
        world->SetScreenSize(width, height);
        Frames(2);
        ui::Canvas::UpdateAllCanvases();
    }
    ScreenRect RectOf(const std::string& path) {
        GameObject* o = world->FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetComponent<ui::UiRect>()->screenRect().value_or(ScreenRect{}) : ScreenRect{};
    }
    std::vector<GameObject*> Tiles() {
        std::vector<GameObject*> tiles;
        Transform& grid = world->FindByPath(kGrid)->transform();
        for (int i = 0; i < grid.childCount(); ++i) {
            tiles.push_back(&grid.GetChild(i)->gameObject());
        }
        return tiles;
    }
    // The columns of the grid's first row, and checks that every tile lies across the window
    // and that the row spans it (no empty half of a wide screen).
    int Columns(const std::string& at) {
        std::set<int> lefts;
        float firstTop = 1e9f, left = 1e9f, right = -1e9f;
        for (GameObject* tile : Tiles()) {
            const ScreenRect r = *tile->GetComponent<ui::UiRect>()->screenRect();
            firstTop = std::min(firstTop, r.y);
            EXPECT_GE(r.x, 0.0f) << at << ": " << tile->name();
            EXPECT_LE(r.x + r.w, static_cast<float>(world->screenWidth()) + 0.5f)
                << at << ": " << tile->name();
            left = std::min(left, r.x);
            right = std::max(right, r.x + r.w);
        }
        for (GameObject* tile : Tiles()) {
            const ScreenRect r = *tile->GetComponent<ui::UiRect>()->screenRect();
            if (std::abs(r.y - firstTop) < 1.0f) {
                lefts.insert(static_cast<int>(std::lround(r.x)));
            }
        }
        const float w = static_cast<float>(world->screenWidth());
        EXPECT_LT(left, w * 0.06f) << at << ": the grid starts at the window's left";
        EXPECT_GT(right, w * 0.94f) << at << ": and reaches its right";
        return static_cast<int>(lefts.size());
    }
    // A cover drawn in its frame without bars or a squeeze: its crop has the frame's shape.
    void ExpectCoversFitTheirFrames(const std::string& at) {
        for (GameObject* tile : Tiles()) {
            Transform* frame2 = tile->transform().Find("Preview2Frame");
            ASSERT_NE(frame2, nullptr);
            for (Transform* t : {tile->transform().Find("Preview1"), frame2->Find("Preview2")}) {
                const std::string path = t ? t->gameObject().name() : "?";
                ASSERT_NE(t, nullptr) << path;
                auto* image = t->gameObject().GetComponent<ui::Image>();
                if (!image->sprite) {
                    continue;
                }
                const ScreenRect frame = *t->gameObject().GetComponent<ui::UiRect>()->screenRect();
                const float crop =
                    static_cast<float>(image->sprite->rect.w) / static_cast<float>(image->sprite->rect.h);
                EXPECT_NEAR(crop, frame.w / frame.h, 0.03f * frame.w / frame.h)
                    << at << ": " << tile->name() << "/" << path << " frame " << frame.w << "x" << frame.h;
            }
        }
    }
};

TEST_F(MenuResizeTest, TheCategoryGridTakesTheColumnsOfEveryNewSize) {
    Start(540, 960);
    ASSERT_EQ(Tiles().size(), 8u);
    EXPECT_EQ(Columns("540x960"), 2);
    struct Case {
        int width, height, columns;
    };
    // Landscape windows match the canvas to their height (1920 units), so 16:9 is 3413 units wide.
    const Case cases[] = {{1280, 720, 6}, {1920, 1080, 6}, {1000, 1000, 3},
                          {360, 640, 2},  {360, 800, 2},   {540, 960, 2}};
    for (const Case& c : cases) {
        Resize(c.width, c.height);
        const std::string at = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(Columns(at), c.columns) << at;
        ExpectCoversFitTheirFrames(at);
    }
}

TEST_F(MenuResizeTest, AWideStartMadeNarrowFitsTheWindowAndArrivalsTakeTheNewCells) {
    Start(1920, 1080);
    EXPECT_EQ(Columns("1920x1080"), 6);
    // Taller than 9:16: the canvas now keeps its width (1080 units) where it kept its height.
    Resize(400, 800);
    EXPECT_EQ(Columns("400x800"), 2);
    // The tab bar was 1400 units wide for the wide window: narrowed, it fits again.
    const ScreenRect tabs = RectOf(kTabs);
    EXPECT_GE(tabs.x, 0.0f);
    EXPECT_LE(tabs.x + tabs.w, 400.5f);

    // A pack arriving now gets a card of the new cells, like the ones already there.
    auto pack = std::make_shared<ImageCategory>(*PersistantData::Instance()->dataHolder.imageCategories[0]);
    pack->name = "Arrived";
    PersistantData::Instance()->dataHolder.imageCategories.push_back(pack);
    ASSERT_TRUE(FirebaseManager::onCatalogueChanged);
    FirebaseManager::onCatalogueChanged();
    Frames(2);
    ui::Canvas::UpdateAllCanvases();
    ASSERT_EQ(Tiles().size(), 9u);
    const ScreenRect first = RectOf(kGrid + "/Classics");
    const ScreenRect arrived = RectOf(kGrid + "/Arrived");
    EXPECT_NEAR(arrived.w, first.w, 0.5f);
    EXPECT_NEAR(arrived.h, first.h, 0.5f);
    const ScreenRect cover = RectOf(kGrid + "/Arrived/Preview1");
    const ScreenRect firstCover = RectOf(kGrid + "/Classics/Preview1");
    EXPECT_NEAR(cover.w, firstCover.w, 0.5f) << "its cover is sized for the new cells too";
    ExpectCoversFitTheirFrames("400x800 with an arrival");
}

}  // namespace
}  // namespace pm
