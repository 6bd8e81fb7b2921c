/*
 * Checks the resizing of textures against values worked out by hand, then the line sampler that
 * reads a premultiplied picture along any direction. Grey and Reds turn lists of numbers into
 * small pictures and back, so an expected result can be written as one list, bottom row first. The
 * resizing tests cover point and bilinear scaling, odd sizes, fitting within a limit and
 * flattening alpha. The sampler works in fixed point and has two paths: both are held to the same
 * table of cases, then compared with each other on random pictures.
 */
#include "platform/render/TextureScale.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pm {
namespace {

// Takes one value per pixel, row by row from the bottom; there must be at least w * h of them.
// Index 5 in a picture 4 wide is column 1 of row 1.
Texture Grey(int w, int h, const std::vector<int>& valuesBottomUp) {
    Texture t(w, h, TextureFormat::RGB24);
    for (int i = 0; i < w * h; ++i) {
        const auto v = static_cast<std::uint8_t>(valuesBottomUp[i]);
        t.SetPixel(i % w, i / w, {v, v, v, 255});
    }
    return t;
}

// Reads in the same order in which Grey writes, so the two lists line up. Red stands for the whole
// pixel, since the three colour channels of a grey are equal.
std::vector<int> Reds(const Texture& t) {
    std::vector<int> out;
    for (int y = 0; y < t.height(); ++y) {
        for (int x = 0; x < t.width(); ++x) {
            out.push_back(t.GetPixel(x, y).r);
        }
    }
    return out;
}

// Every source pixel becomes a block of 2 × 2, so each source row shows up twice in the result.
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
    // Columns 1 and 3 of rows 1 and 3 are the indices 5, 7, 13 and 15, and each value is ten times
    // its index. A centre that falls on the edge between two pixels takes the upper one.
    EXPECT_EQ(Reds(small), (std::vector<int>{50, 70, 130, 150}));
}

TEST(TextureScaleTest, BilinearUpscaleInterpolatesBetweenCentres) {
    // Centres of 4 over 2: −0.25 (clamped), 0.25, 0.75, 1.25 (clamped).
    const Texture wide = TextureScale::ScaledBilinear(Grey(2, 1, {0, 255}), 4, 1);
    // At 0.25 the blend is a quarter of 255, about 64, and at 0.75 it is about 191. The outer two
    // lie beyond the last centres and repeat the edge pixels.
    const std::vector<int> expected = {0, 64, 191, 255};
    const std::vector<int> actual = Reds(wide);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // One level of slack leaves the way of rounding open.
        EXPECT_LE(std::abs(actual[i] - expected[i]), 1) << "pixel " << i;
    }
}

TEST(TextureScaleTest, BilinearDownscaleAveragesNeighbours) {
    const Texture src = Grey(4, 2, {0, 100, 200, 250, 0, 100, 200, 250});
    // 0 and 100 average to 50, 200 and 250 to 225. Both rows are the same, so the blend between
    // them changes nothing.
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
    // At equal size each centre falls exactly on its source pixel, so the bytes must match with no
    // rounding drift, alpha included.
    EXPECT_EQ(TextureScale::ScaledBilinear(rgba, 3, 2).data(), rgba.data());
    EXPECT_EQ(TextureScale::ScaledPoint(rgba, 3, 2).data(), rgba.data());
    // The centre lies in column 1, halfway between the rows, so it blends pixels 1 and 4. Their
    // alphas are 215 and 95, with a mean of 155.
    const Texture one = TextureScale::ScaledBilinear(rgba, 1, 1);
    EXPECT_EQ(one.format(), TextureFormat::RGBA32);
    EXPECT_NEAR(one.GetPixel(0, 0).a, 255 - 2 * 40 - 20, 1);  // the centre of the 3 × 2 block
}

TEST(TextureScaleTest, InPlaceKeepsTheNameAndChangesTheSize) {
    Texture t = Grey(2, 2, {1, 2, 3, 4});
    t.name = "imported";
    // The revision is how a change of the pixels shows from outside, so scaling in place has to
    // raise it even though the object stays the same.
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

// A size of zero or less gives an empty texture instead of an error. An empty source has no pixels
// to sample, so the result has the size asked for and is opaque black.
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
    // The longer side comes down to 4096 and the other follows in proportion, rounded: 3 * 4096 /
    // 8000 is 1.54 and becomes 2. A side never drops to 0, so 1 × 8192 stays one pixel wide. Sizes
    // already within the limit are returned as they are.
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
    // A sampler that picked single pixels would give only 0s or only 200s here, so the 100s prove
    // the averaging. The height halves with the width, from 2 to 1.
    EXPECT_EQ(Reds(half), (std::vector<int>{100, 100, 100, 100}));
    EXPECT_EQ(half.name, "stripes");
    EXPECT_EQ(TextureScale::ScaledToFit(src, 8).data(), src.data()) << "a picture that fits is not resampled";
}

// The result has no alpha channel, so each pixel must already hold what would be seen over the
// backdrop.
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
    // Alpha 128 of 255 leaves about 0.498 of the backdrop: 100 becomes 50 in red and green, and
    // blue is 128 + 50 = 178.
    EXPECT_EQ(flat.GetPixel(2, 0), (Color32{50, 50, 178, 255}));
    EXPECT_EQ(flat.GetPixel(3, 0), (Color32{100, 100, 100, 255}));
    EXPECT_EQ(flat.name, "logo");
}

// The renderer's line sampler for turned sprites, on both paths.
constexpr std::int32_t kOne = 1 << TextureScale::kSampleFractionBits;

// Puts alpha in the top byte, then red, green and blue, which is the order of the words that
// SampleLine writes.
std::uint32_t Argb(int r, int g, int b, int a) {
    return static_cast<std::uint32_t>(b | (g << 8) | (r << 16) | (a << 24));
}

// Each channel of two ARGB words within `tolerance`.
::testing::AssertionResult Within(std::uint32_t got, std::uint32_t want, int tolerance) {
    // The channels are compared one byte at a time, because a difference of the whole words would
    // carry from one channel into the next. The first channel that is too far off ends the check,
    // and the message shows both words in full.
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(static_cast<int>((got >> shift) & 255) - static_cast<int>((want >> shift) & 255)) >
            tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "got %08X, want %08X (ARGB)", got, want);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(SampleLineTest, CentresBlendsEdgesAndTints) {
    // Premultiplied, rows from the top. Row 0: red, half-transparent green, blue, then white
    // outside the sampled rectangle; row 1 transparent, sampled only by the last case.
    const std::vector<std::uint8_t> px = {255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 255, 255, 255, 255, 255, 255,
                                          0,   0, 0, 0,   0, 0,   0, 0,   0, 0, 0,   0,   0,   0,   0,   0};
    // After the pixels and the row length of 4 come the sampled columns and rows, with the end
    // left out: columns 0 to 2 of row 0. The white texel in column 3 is in memory but outside, so
    // reading it would show up in the result.
    const TextureScale::PremultipliedImage row0{px.data(), 4, 0, 3, 0, 1};
    const TextureScale::PremultipliedImage row1{px.data(), 4, 0, 3, 1, 2};
    const Color32 white{255, 255, 255, 255};
    struct Case {
        const char* name;
        TextureScale::PremultipliedImage image;
        float s, t;
        Color32 tint;
        std::uint32_t want;
    };
    // Whole coordinates are texel centres here. Halfway between red and half-transparent green the
    // premultiplied mean is (127.5, 64, 0) with alpha 191.5; dividing by that alpha gives 170, 85,
    // 0. At 1.25, a quarter of blue is mixed into the green in the same way. Blending straight
    // colours instead would give too much weight to the transparent side.
    const Case cases[] = {
        {"a texel centre", row0, 0.0f, 0.0f, white, Argb(255, 0, 0, 255)},
        {"a half-transparent texel keeps its colour", row0, 1.0f, 0.0f, white, Argb(0, 255, 0, 128)},
        {"halfway: premultiplied mean, back to straight", row0, 0.5f, 0.0f, white, Argb(170, 85, 0, 192)},
        {"a quarter of the way", row0, 1.25f, 0.0f, white, Argb(0, 153, 102, 160)},
        {"the last column repeats, the white beyond is not read", row0, 2.5f, 0.0f, white,
         Argb(0, 0, 255, 255)},
        {"the last row repeats, the transparent row below is not read", row0, 0.0f, 0.75f, white,
         Argb(255, 0, 0, 255)},
        {"left of the rectangle", row0, -1.5f, 0.0f, white, Argb(255, 0, 0, 255)},
        {"the tint multiplies colour and alpha", row0, 2.0f, 0.0f, Color32{255, 255, 128, 64},
         Argb(0, 0, 128, 64)},
        {"no alpha: a transparent pixel", row1, 1.0f, 1.0f, white, 0u},
    };
    for (const TextureScale::SamplePath path :
         {TextureScale::SamplePath::Fastest, TextureScale::SamplePath::Generic}) {
        SCOPED_TRACE(path == TextureScale::SamplePath::Generic ? "generic" : "fastest");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Starts as a value no case expects, so a pixel that is never written cannot pass, not
            // even where the wanted word is 0.
            std::uint32_t out = 0xDEADBEEF;
            TextureScale::SampleLine(c.image, static_cast<std::int32_t>(c.s * kOne),
                                     static_cast<std::int32_t>(c.t * kOne), 0, 0, 1, c.tint, &out, path);
            EXPECT_TRUE(Within(out, c.want, 1));
        }
        // A line steps along its pixels: across the three columns and back down them.
        std::uint32_t line[4] = {0, 0, 0, 0};
        // The fourth word lies beyond the count and must keep its zero, which catches a path that
        // writes in larger groups than it was asked for.
        TextureScale::SampleLine(row0, 0, 0, kOne, 0, 3, white, line, path);
        EXPECT_TRUE(Within(line[0], Argb(255, 0, 0, 255), 0));
        EXPECT_TRUE(Within(line[1], Argb(0, 255, 0, 128), 0));
        EXPECT_TRUE(Within(line[2], Argb(0, 0, 255, 255), 0));
        EXPECT_EQ(line[3], 0u) << "wrote past the count";
        // Runs backwards and drifts down by an eighth of a texel for each pixel. The rectangle has
        // a single row, so the drift must not change the colours.
        TextureScale::SampleLine(row0, 2 * kOne, 0, -kOne, kOne / 8, 3, white, line, path);
        EXPECT_TRUE(Within(line[0], Argb(0, 0, 255, 255), 0));
        EXPECT_TRUE(Within(line[2], Argb(255, 0, 0, 255), 0));
    }
}

// Random pictures, lines running every way (in and out of the rectangle) and tints: the phones'
// path and the SSE2 one give the same words. Some pictures are pieces-like, opaque and empty in
// blocks, and some lines untinted, where the SSE2 path takes its shortcuts.
TEST(SampleLineTest, BothPathsGiveTheSameWords) {
    // The seed is fixed, so a failing round can be run again and stepped through.
    std::mt19937 rng(12345);
    const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int pixels = 0, exact = 0, worst = 0;
    for (int round = 0; round < 80; ++round) {
        const int w = uniform(1, 64), h = uniform(1, 48);
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
        // Rounds 2 and 3 of every four use blocks, while every even round samples the whole
        // picture, so each kind of picture meets each kind of line.
        const bool blocks = round % 4 >= 2;
        // One alpha for each square of 8 × 8 texels, laid out eight to a row. Pictures are at most
        // 64 wide and 48 high, so the highest index used is 5 * 8 + 7 = 47.
        std::vector<int> blockAlpha(64);
        for (int& a : blockAlpha) {
            // One block in six is partly transparent, and the others are wholly opaque or wholly
            // empty.
            a = uniform(0, 5) == 0 ? uniform(1, 254) : 255 * uniform(0, 1);
        }
        for (std::size_t i = 0; i < px.size(); i += 4) {
            const int x = static_cast<int>(i / 4) % w, y = static_cast<int>(i / 4) / w;
            const int a = blocks               ? blockAlpha[static_cast<std::size_t>((y / 8) * 8 + x / 8)]
                          : uniform(0, 3) == 0 ? uniform(0, 255)
                                               : 255 * uniform(0, 1);
            for (int k = 0; k < 3; ++k) {
                // No colour may exceed its alpha, or the texel would not be a valid premultiplied
                // one.
                px[i + k] = static_cast<std::uint8_t>(uniform(0, a));
            }
            px[i + 3] = static_cast<std::uint8_t>(a);
        }
        // Half the lines run inside a whole picture (the common case, read without clamping),
        // the others anywhere over a part of it.
        const bool whole = round % 2 == 0;
        const int sLo = whole ? 0 : uniform(0, w - 1), tLo = whole ? 0 : uniform(0, h - 1);
        // The end is drawn from one past the start or more, so the rectangle always holds at least
        // one texel.
        const TextureScale::PremultipliedImage image{
            px.data(), w, sLo, whole ? w : uniform(sLo + 1, w), tLo, whole ? h : uniform(tLo + 1, h)};
        const Color32 tint = round % 3 == 0 ? Color32{255, 255, 255, 255}
                                            : Color32{static_cast<std::uint8_t>(uniform(0, 255)),
                                                      static_cast<std::uint8_t>(uniform(0, 255)),
                                                      static_cast<std::uint8_t>(uniform(0, 255)),
                                                      static_cast<std::uint8_t>(uniform(0, 255))};
        const int count = uniform(1, 80);
        const int reach = whole ? 1 : 3;  // texels beyond the picture a line may start
        const std::int32_t s = uniform(-reach * kOne, (w - 1 + reach) * kOne);
        const std::int32_t t = uniform(-reach * kOne, (h - 1 + reach) * kOne);
        // In whole pictures the step is cut to a quarter of a texel at most, which keeps much of a
        // line inside. Over a part it may reach two texels a pixel, in either direction.
        const std::int32_t ds = uniform(-2 * kOne, 2 * kOne) / (whole ? 8 : 1);
        const std::int32_t dt = uniform(-2 * kOne, 2 * kOne) / (whole ? 8 : 1);
        std::vector<std::uint32_t> fast(static_cast<std::size_t>(count)), generic(fast.size());
        TextureScale::SampleLine(image, s, t, ds, dt, count, tint, fast.data(),
                                 TextureScale::SamplePath::Fastest);
        TextureScale::SampleLine(image, s, t, ds, dt, count, tint, generic.data(),
                                 TextureScale::SamplePath::Generic);
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(Within(fast[i], generic[i], 0)) << "round " << round << ", pixel " << i;
            ++pixels;
            exact += fast[i] == generic[i] ? 1 : 0;
            // Keeps the largest gap in any channel over all rounds, so that a failure also tells
            // how far apart the paths are and not only that they differ.
            for (int shift = 0; shift < 32; shift += 8) {
                worst = std::max(worst, std::abs(static_cast<int>((fast[i] >> shift) & 255) -
                                                 static_cast<int>((generic[i] >> shift) & 255)));
            }
        }
    }
    // The totals repeat the check per pixel as two numbers: how many words were equal, and how far
    // off the worst channel was.
    EXPECT_EQ(exact, pixels);
    EXPECT_EQ(worst, 0);
}

}  // namespace
}  // namespace pm
