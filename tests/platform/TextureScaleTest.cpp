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

TEST(TextureScaleTest, FitWithinKeepsTheAspectAndLeavesSmallPicturesAlone) {
    struct Case {
        int w, h, wantW, wantH;
    };
    const Case cases[] = {{8192, 8192, 4096, 4096}, {8192, 6000, 4096, 3000}, {6000, 8192, 3000, 4096},
                          {8000, 3, 4096, 2},       {14, 8192, 7, 4096},      {1, 8192, 1, 4096},
                          {4096, 4096, 4096, 4096}, {4097, 10, 4096, 10},     {1000, 700, 1000, 700}};
    for (const Case& c : cases) {
        const TextureScale::Size s = TextureScale::FitWithin(c.w, c.h, 4096);
        EXPECT_EQ(s.width, c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(s.height, c.wantH) << c.w << "x" << c.h;
    }
}

TEST(TextureScaleTest, ScaledToFitAveragesWhatItDropsAndKeepsTheName) {
    // Columns alternate 0 and 200: halving must average each pair, not pick one of them.
    Texture src = Grey(8, 2, {0, 200, 0, 200, 0, 200, 0, 200, 0, 200, 0, 200, 0, 200, 0, 200});
    src.name = "stripes";
    const Texture half = TextureScale::ScaledToFit(src, 4);
    ASSERT_EQ(half.width(), 4);
    ASSERT_EQ(half.height(), 1);
    EXPECT_EQ(Reds(half), (std::vector<int>{100, 100, 100, 100}));
    EXPECT_EQ(half.name, "stripes");
    EXPECT_EQ(TextureScale::ScaledToFit(src, 8).data(), src.data()) << "a picture that fits is not resampled";
}

TEST(TextureScaleTest, FlattenedCompositesAlphaOverTheBackdrop) {
    Texture src(4, 1, TextureFormat::RGBA32);
    src.SetPixel(0, 0, {255, 0, 0, 255});  // opaque red stays red
    src.SetPixel(1, 0, {255, 0, 0, 0});    // fully transparent: the backdrop
    src.SetPixel(2, 0, {0, 0, 255, 128});  // half blue over grey
    src.SetPixel(3, 0, {0, 0, 0, 0});      // transparent black is not black
    src.name = "logo";
    const Texture flat = TextureScale::Flattened(src, {100, 100, 100, 255});
    ASSERT_EQ(flat.format(), TextureFormat::RGB24);
    EXPECT_EQ(flat.GetPixel(0, 0), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(flat.GetPixel(1, 0), (Color32{100, 100, 100, 255}));
    EXPECT_EQ(flat.GetPixel(2, 0), (Color32{50, 50, 178, 255}));
    EXPECT_EQ(flat.GetPixel(3, 0), (Color32{100, 100, 100, 255}));
    EXPECT_EQ(flat.name, "logo");
}

}  // namespace
}  // namespace pm
