#include "platform/render/TextureScale.h"

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace pm {
namespace {

Texture Grey(int w, int h, const std::vector<int>& valuesBottomUp) {
    Texture t(w, h, TextureFormat::RGB24);
    for (int i = 0; i < w * h; ++i) {
        const auto v = static_cast<std::uint8_t>(valuesBottomUp[i]);
        t.SetPixel(i % w, i / w, {v, v, v, 255});
    }
    return t;
}

std::vector<int> Reds(const Texture& t) {
    std::vector<int> out;
    for (int y = 0; y < t.height(); ++y) {
        for (int x = 0; x < t.width(); ++x) {
            out.push_back(t.GetPixel(x, y).r);
        }
    }
    return out;
}

TEST(TextureScaleTest, PointUpscaleRepeatsPixels) {
    const Texture src = Grey(2, 2, {10, 20, 30, 40});
    const Texture big = TextureScale::ScaledPoint(src, 4, 4);
    EXPECT_EQ(Reds(big), (std::vector<int>{10, 10, 20, 20, 10, 10, 20, 20, 30, 30, 40, 40, 30, 30, 40, 40}));
}

TEST(TextureScaleTest, PointDownscalePicksTheNearestCentres) {
    // Destination centres 0.5 and 1.5 of 2 map to source 1.0 and 3.0 of 4: pixels 1 and 3.
    std::vector<int> values(16);
    for (int i = 0; i < 16; ++i) {
        values[i] = i * 10;
    }
    const Texture small = TextureScale::ScaledPoint(Grey(4, 4, values), 2, 2);
    EXPECT_EQ(Reds(small), (std::vector<int>{50, 70, 130, 150}));
}

TEST(TextureScaleTest, BilinearUpscaleInterpolatesBetweenCentres) {
    // Centres of 4 over 2: −0.25 (clamped), 0.25, 0.75, 1.25 (clamped).
    const Texture wide = TextureScale::ScaledBilinear(Grey(2, 1, {0, 255}), 4, 1);
    const std::vector<int> expected = {0, 64, 191, 255};
    const std::vector<int> actual = Reds(wide);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_LE(std::abs(actual[i] - expected[i]), 1) << "pixel " << i;
    }
}

TEST(TextureScaleTest, BilinearDownscaleAveragesNeighbours) {
    const Texture src = Grey(4, 2, {0, 100, 200, 250, 0, 100, 200, 250});
    const Texture half = TextureScale::ScaledBilinear(src, 2, 1);
    // Centres 0.5 and 2.5 horizontally, 0.5 vertically.
    EXPECT_EQ(Reds(half), (std::vector<int>{50, 225}));
}

TEST(TextureScaleTest, SameSizeIsACopyAndAlphaIsResampledToo) {
    Texture rgba(3, 2, TextureFormat::RGBA32);
    for (int i = 0; i < 6; ++i) {
        rgba.SetPixel(i % 3, i / 3,
                      {static_cast<std::uint8_t>(i * 40), 1, 2, static_cast<std::uint8_t>(255 - i * 40)});
    }
    EXPECT_EQ(TextureScale::ScaledBilinear(rgba, 3, 2).data(), rgba.data());
    EXPECT_EQ(TextureScale::ScaledPoint(rgba, 3, 2).data(), rgba.data());
    const Texture one = TextureScale::ScaledBilinear(rgba, 1, 1);
    EXPECT_EQ(one.format(), TextureFormat::RGBA32);
    EXPECT_NEAR(one.GetPixel(0, 0).a, 255 - 2 * 40 - 20, 1);  // the centre of the 3 × 2 block
}

TEST(TextureScaleTest, InPlaceKeepsTheNameAndChangesTheSize) {
    Texture t = Grey(2, 2, {1, 2, 3, 4});
    t.name = "imported";
    const std::uint32_t before = t.revision();
    TextureScale::Bilinear(t, 5, 3);
    EXPECT_EQ(t.width(), 5);
    EXPECT_EQ(t.height(), 3);
    EXPECT_EQ(t.name, "imported");
    EXPECT_GT(t.revision(), before);
    TextureScale::Point(t, 1, 1);
    EXPECT_EQ(t.width(), 1);
    EXPECT_EQ(t.name, "imported");
}

TEST(TextureScaleTest, DegenerateSizes) {
    const Texture src = Grey(2, 2, {1, 2, 3, 4});
    EXPECT_TRUE(TextureScale::ScaledBilinear(src, 0, 5).empty());
    EXPECT_TRUE(TextureScale::ScaledPoint(src, 3, -1).empty());
    const Texture fromEmpty = TextureScale::ScaledBilinear(Texture(0, 0, TextureFormat::RGB24), 2, 2);
    EXPECT_EQ(fromEmpty.width(), 2);
    EXPECT_EQ(fromEmpty.GetPixel(1, 1), (Color32{0, 0, 0, 255}));
}

}  // namespace
}  // namespace pm
