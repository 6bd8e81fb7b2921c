// The game scene's picture preview: the eye on the top bar opens and closes it by its animation,
// lit while it shows; the card's own Close does the same, so the eye never falls out of step.
#include <gtest/gtest.h>

#include "GameSceneFixture.h"
#include "menu/SettingsWidgets.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/io/Preferences.h"
#include "platform/ui/UiCanvasGroup.h"
#include "platform/ui/UiImage.h"

namespace pm {
namespace {

const std::string kPanel = "Canvas/SafeArea/PreviewPanel";
const std::string kEye = "Canvas/SafeArea/TopBar/Left/PreviewButton";

struct PreviewPanelTest : GameSceneFixture {
    void SetUp() override {
        GameSceneFixture::SetUp();
        Preferences::Instance().SetInt("FirstGame", 1);
        auto picture = std::make_shared<Texture>(300, 200, TextureFormat::RGB24);
        picture->Fill({200, 120, 60, 255});
        Play(picture, 4, false);
        Run(3.0f);  // past the scatter
    }
    GameObject& Panel() { return *world->FindByPath(kPanel); }
    float CardScale() { return world->FindByPath(kPanel + "/Card")->transform().localScale().x; }
    PreviewImageButton& Eye() { return *world->FindByPath(kEye)->GetComponent<PreviewImageButton>(); }
};

TEST_F(PreviewPanelTest, TheEyeOpensAndClosesThePreviewByItsAnimations) {
    ASSERT_NE(PreviewImageScreen::Instance(), nullptr);
    EXPECT_FALSE(Panel().activeSelf());
    TapWidget(*world, kEye);
    EXPECT_TRUE(Panel().activeSelf());
    Run(0.1f);
    const float alpha = Panel().GetComponent<ui::CanvasGroup>()->alpha;
    EXPECT_GT(alpha, 0.0f);  // fading in
    EXPECT_LT(alpha, 1.0f);
    Run(0.5f);
    EXPECT_FLOAT_EQ(CardScale(), 1.0f);
    EXPECT_TRUE(Eye()._status);
    const Color lit = Eye()._ButtonImage->color;
    EXPECT_EQ(lit.r, Eye()._ActiveColor.r);
    // The picture being solved is what it shows.
    auto* picture = world->FindByPath(kPanel + "/Card/Picture")->GetComponent<ui::Image>();
    ASSERT_NE(picture->sprite, nullptr);
    EXPECT_EQ(picture->sprite->rect.w, 300);

    TapWidget(*world, kEye);  // a second tap closes it: the close clip runs, then the panel goes
    EXPECT_TRUE(Panel().activeSelf());
    Run(0.5f);
    EXPECT_FALSE(Panel().activeSelf());
    EXPECT_FALSE(Eye()._status);

    TapWidget(*world, kEye);
    Run(0.5f);
    TapWidget(*world, kPanel + "/Card/CloseButton");
    Run(0.5f);
    EXPECT_FALSE(Panel().activeSelf());
    EXPECT_FALSE(Eye()._status);
    EXPECT_EQ(Eye()._ButtonImage->color.r, Eye()._InactiveColor.r);
    TapWidget(*world, kEye);  // one tap opens it again
    Run(0.5f);
    EXPECT_TRUE(Panel().activeSelf());
}

}  // namespace
}  // namespace pm
