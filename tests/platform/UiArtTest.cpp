// Interface art: every icon draws, pictures come out upright with straight alpha, results are
// cached, and 9-slice sprites carry their borders.
#include <gtest/gtest.h>

#include "platform/ui/UiArt.h"

namespace pm::test {
namespace {

namespace Art = ui::Art;

// Alpha summed over the lower and the upper half of a bottom-up texture.
std::pair<long, long> AlphaByHalf(const Texture& t) {
    long lower = 0, upper = 0;
    for (int y = 0; y < t.height(); ++y) {
        for (int x = 0; x < t.width(); ++x) {
            (y < t.height() / 2 ? lower : upper) += t.GetPixel(x, y).a;
        }
    }
    return {lower, upper};
}

TEST(UiArtTest, EveryIconDrawsSomethingInsideItsSquare) {
    for (int i = 0; i <= static_cast<int>(Art::Icon::Fit); ++i) {
        const auto icon = static_cast<Art::Icon>(i);
        const auto sprite = Art::IconSprite(icon, 48.0f);
        ASSERT_TRUE(sprite && sprite->texture) << Art::IconName(icon);
        const Texture& t = *sprite->texture;
        EXPECT_EQ(t.width(), 48) << Art::IconName(icon);
        const auto [lower, upper] = AlphaByHalf(t);
        EXPECT_GT(lower + upper, 48L * 48L * 255L / 50) << Art::IconName(icon) << " is nearly empty";
        EXPECT_EQ(t.GetPixel(0, 0).a, 0) << Art::IconName(icon) << " corner";
    }
}

TEST(UiArtTest, PicturesAreUprightWithStraightAlphaAndCached) {
    // A lock's solid body is at the bottom, its thin shackle at the top.
    const auto lock = Art::IconSprite(Art::Icon::LockClosed, 64.0f);
    const auto [lower, upper] = AlphaByHalf(*lock->texture);
    EXPECT_GT(lower, upper * 2);
    EXPECT_EQ(Art::IconSprite(Art::Icon::LockClosed, 64.0f), lock) << "cached";
    EXPECT_NE(Art::IconSprite(Art::Icon::LockClosed, 32.0f), lock);

    // Anti-aliased edges of white art stay white; only their alpha is partial.
    const auto disc = Art::Circle(40.0f);
    int partial = 0;
    for (int y = 0; y < disc->texture->height(); ++y) {
        for (int x = 0; x < disc->texture->width(); ++x) {
            const Color32 p = disc->texture->GetPixel(x, y);
            if (p.a > 0 && p.a < 255) {
                ++partial;
                EXPECT_GE(p.r, 250) << x << "," << y;
            }
        }
    }
    EXPECT_GT(partial, 0);
}

TEST(UiArtTest, SlicedSpritesCarryBordersThatCoverTheirCorners) {
    const auto panel = Art::RoundedRect(24.0f);
    EXPECT_GE(panel->border.x, 24.0f);
    EXPECT_LT(panel->border.x * 2.0f, static_cast<float>(panel->texture->width())) << "a middle to stretch";
    // Just outside the rounded corner it is clear; the straight edge next to it is solid.
    EXPECT_EQ(panel->texture->GetPixel(0, 0).a, 0);
    EXPECT_EQ(panel->texture->GetPixel(0, panel->texture->height() / 2).a, 255);

    const auto shadow = Art::SoftShadow(24.0f, 30.0f);
    const Texture& t = *shadow->texture;
    const int mid = t.height() / 2;
    // Solid under the panel, fading out over the spread, clear at the rim.
    EXPECT_GT(t.GetPixel(t.width() / 2, mid).a, 200);
    EXPECT_GT(t.GetPixel(30, mid).a, 40);
    EXPECT_LT(t.GetPixel(30, mid).a, 220);
    EXPECT_LT(t.GetPixel(0, mid).a, 20);
    EXPECT_GE(shadow->border.x, 30.0f + 24.0f);
}

TEST(UiArtTest, DetailScaleDrawsMorePixelsForTheSameSize) {
    Art::SetDetailScale(2.0f);
    const auto sharp = Art::IconSprite(Art::Icon::Play, 40.0f);
    Art::SetDetailScale(1.0f);
    EXPECT_EQ(sharp->texture->width(), 80);
    EXPECT_FLOAT_EQ(sharp->pixelsPerUnit, 200.0f) << "so it still measures 40 units";
}

}  // namespace
}  // namespace pm::test
