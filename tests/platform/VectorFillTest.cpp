/*
 * Checks how closed outlines of cubic segments are filled with a texture or stroked into sprites,
 * and how lines and arcs are built into such outlines. Helpers make outlines and source textures,
 * FillOutline combines them, and the tests read single pixels or add up the alpha as a covered
 * area. Accuracy is judged against FillOutlineWithCairo within tolerances, whereas regions,
 * batches, thread counts and selectable fill paths must give identical bytes. The test that forces
 * a fill path has to restore the default, or the tests after it would run on the forced one.
 */
#include "platform/render/VectorFill.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

namespace pm {
namespace {

using glm::vec2;

// A closed polygon in the outline's segment form: straight edges with their controls on the line.
Outline Polygon(const std::vector<vec2>& points) {
    Outline out;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const vec2 p = points[i];
        // The modulo leads the last point back to the first, which closes the polygon without
        // repeating a point.
        const vec2 q = points[(i + 1) % points.size()];
        // A segment stores its start and two controls; its end is the start of the next entry.
        // Controls at one and two thirds keep the cubic straight: from (0, 0) to (90, 0) they are
        // (30, 0) and (60, 0).
        out.push_back({p, p + (q - p) / 3.0f, p + (q - p) * (2.0f / 3.0f)});
    }
    return out;
}

// Entries are copied unchanged, including the end entry that closes each built line or arc. The
// parts must follow each other head to tail.
Outline Concat(const std::vector<Outline>& parts) {
    Outline out;
    for (const Outline& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

Outline Square(float half) {
    return Polygon({{-half, -half}, {half, -half}, {half, half}, {-half, half}});
}

// The point rule ReversableDot and the base outline of shape variant 1, factor 3.
vec2 ReversableDot(float x, float y, int reverse, int axis, float flat) {
    // State 1 gives t = 1 and keeps the point, -1 gives t = 0 and mirrors it about the flat line,
    // and 0 puts it on the line. With flat -15 and y -22, state -1 yields 2 * -15 + 22 = -8, as
    // far inside as the tab was outside.
    const float t = std::clamp(static_cast<float>(reverse), 0.0f, 1.0f);
    if (axis == 1) {
        return reverse == 0 ? vec2(x, flat) : vec2(x, y * t + (2 * flat - y) * (1 - t));
    }
    if (reverse == 0) {
        return {flat, y};
    }
    // The factor is 1 for both states that get here, 1 and -1, so it changes nothing for them.
    return vec2(x * t + (2 * flat - x) * (1 - t), y) * std::abs(static_cast<float>(reverse));
}

// Builds a puzzle piece whose sides run bottom, right, top, left, with one state each in s: 1 for
// a tab, -1 for a notch, 0 for a straight side. The lambdas fix each side's axis and its line at
// 15 or -15.
Outline PieceOutline(const int s[4]) {
    auto r0 = [&](float x, float y) { return ReversableDot(x, y, s[0], 1, -15); };
    auto r1 = [&](float x, float y) { return ReversableDot(x, y, s[1], 0, 15); };
    auto r2 = [&](float x, float y) { return ReversableDot(x, y, s[2], 1, 15); };
    auto r3 = [&](float x, float y) { return ReversableDot(x, y, s[3], 0, -15); };
    // A side is a shoulder, the tab and a second shoulder, and each segment ends where the next
    // one starts. The left side has no second shoulder: the last entry has (0, 0) controls, the
    // form of an end entry, so the way back to the first corner is a plain edge.
    Outline o = {
        {{-15, -15}, r0(-10, -13), {-5, -15}}, {{-5, -15}, r0(-5, -22), r0(5, -22)},
        {{5, -15}, r0(10, -13), {15, -15}},    {{15, -15}, r1(13, -10), {15, -5}},
        {{15, -5}, r1(22, -5), r1(22, 5)},     {{15, 5}, r1(13, 10), {15, 15}},
        {{15, 15}, r2(10, 13), {5, 15}},       {{5, 15}, r2(5, 22), r2(-5, 22)},
        {{-5, 15}, r2(-10, 13), {-15, 15}},    {{-15, 15}, r3(-13, 10), {-15, 5}},
        {{-15, 5}, r3(-22, 5), r3(-22, -5)},   {{-15, -5}, {0, 0}, {0, 0}},
    };
    // The base cell of -15 to 15 becomes -45 to 45, and a tab control at 22 moves to 66.
    for (PathSegment& g : o) {
        g.p0 *= 3.0f;
        g.p1 *= 3.0f;
        g.p2 *= 3.0f;
    }
    return o;
}

Texture Solid(int w, int h, Color32 c, TextureFormat format = TextureFormat::RGB24) {
    Texture t(w, h, format);
    t.Fill(c);
    return t;
}

// A fill whose four quadrants have their own colour (bottom-left, bottom-right, top-left,
// top-right in the fill's own bottom-up coordinates).
constexpr Color32 kBottomLeft{255, 0, 0, 255};
constexpr Color32 kBottomRight{0, 255, 0, 255};
constexpr Color32 kTopLeft{0, 0, 255, 255};
constexpr Color32 kTopRight{255, 255, 0, 255};

// Row 0 is the bottom row. Bilinear sampling mixes colours near the middle lines, so tests that
// expect a pure colour must probe away from them.
Texture Quadrants(int size) {
    Texture t(size, size, TextureFormat::RGB24);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool right = x >= size / 2, top = y >= size / 2;
            t.SetPixel(x, y, top ? (right ? kTopRight : kTopLeft) : (right ? kBottomRight : kBottomLeft));
        }
    }
    return t;
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on every
// platform. Neighbouring pixels are unrelated, so even a slight shift in sampling shows up as a
// large colour difference.
Texture Noise(int w, int h, std::uint32_t seed) {
    Texture t(w, h, TextureFormat::RGB24);
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < t.data().size(); ++i) {
        t.mutableData()[i] = static_cast<std::uint8_t>(rng());
    }
    t.MarkChanged();
    return t;
}

// Measures area in pixels: an opaque pixel counts 1 and a half-covered one about 0.5. The sum
// equals the outline's area only when the fill itself is opaque.
double AlphaSum(const Texture& t) {
    double sum = 0;
    for (int y = 0; y < t.height(); ++y) {
        for (int x = 0; x < t.width(); ++x) {
            sum += t.GetPixel(x, y).a;
        }
    }
    return sum / 255.0;
}

std::string Describe(Color32 c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

// ---------------------------------------------------------------------------------------------

TEST(VectorFillTest, SpriteSizePivotAndCorner) {
    const VectorSprite sprite = FillOutline(Square(45), Solid(4, 4, {9, 9, 9, 255}), {}, 1.0f);
    ASSERT_NE(sprite.texture, nullptr);
    EXPECT_EQ(sprite.texture->format(), TextureFormat::RGBA32);
    EXPECT_EQ(sprite.texture->width(), 90 + 2 * kVectorSpritePadding);
    EXPECT_EQ(sprite.texture->height(), 90 + 2 * kVectorSpritePadding);
    // The pivot is where the outline's origin lies in the sprite, counted from the lower left: 45
    // units to the left edge plus the padding.
    EXPECT_EQ(sprite.pivotPixels, vec2(45 + kVectorSpritePadding));
    EXPECT_EQ(sprite.minCorner, vec2(-45));
    // Pixel-aligned edges: opaque inside, clear in the padding, exact area.
    const Texture& t = *sprite.texture;
    EXPECT_EQ(t.GetPixel(kVectorSpritePadding, kVectorSpritePadding).a, 255);
    EXPECT_EQ(t.GetPixel(kVectorSpritePadding - 1, 50).a, 0);
    EXPECT_EQ(t.GetPixel(50, t.height() - 1).a, 0);
    EXPECT_NEAR(AlphaSum(t), 90.0 * 90.0, 0.5);

    const VectorSprite scaled = FillOutline(Square(45), Solid(4, 4, {9, 9, 9, 255}), {}, 0.5f);
    EXPECT_EQ(scaled.texture->width(), 45 + 2 * kVectorSpritePadding);
    // Half of 45 is 22.5, and the pivot must keep the fraction; rounding it would shift the sprite
    // by half a pixel against its outline.
    EXPECT_EQ(scaled.pivotPixels, vec2(22.5f + kVectorSpritePadding));
}

TEST(VectorFillTest, FillSpansTheBoxWithVOneAtTheSmallestY) {
    // Outline 0..100 on both axes at 1 pixel per unit: pixel (2 + x, 2 + y) shows outline (x, y).
    const Outline box = Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const VectorSprite sprite = FillOutline(box, Quadrants(8), {}, 1.0f);
    const Texture& t = *sprite.texture;
    const int p = kVectorSpritePadding;
    // An 8-texel fill over 100 pixels makes a texel 12.5 pixels wide, so colours mix only within
    // about 6 pixels of the middle. Probes at 20 and 80 see pure quadrants.
    struct Probe {
        int x, y;
        Color32 expected;
        const char* why;
    };
    const Probe probes[] = {
        // u = 0 at the smallest x; v = 1 (the fill's top) at the smallest y, the texture's bottom.
        {p + 20, p + 20, kTopLeft, "smallest x and y: the fill's top-left"},
        {p + 80, p + 20, kTopRight, "largest x, smallest y: the fill's top-right"},
        {p + 20, p + 80, kBottomLeft, "smallest x, largest y: the fill's bottom-left"},
        {p + 80, p + 80, kBottomRight, "largest x and y: the fill's bottom-right"},
    };
    for (const Probe& probe : probes) {
        EXPECT_EQ(t.GetPixel(probe.x, probe.y), probe.expected)
            << probe.why << ", got " << Describe(t.GetPixel(probe.x, probe.y));
    }
}

TEST(VectorFillTest, FillTransformChoosesWhatIsSampled) {
    const Outline box = Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const Texture fill = Quadrants(8);
    const int p = kVectorSpritePadding;
    struct Case {
        FillTransform m;
        Color32 everywhere;
        const char* what;
    };
    const Case cases[] = {
        {{{0.4f, 0}, {0, 0.4f}, {0.55f, 0.05f}}, kBottomRight, "u' in 0.55..0.95, v' in 0.05..0.45"},
        {{{0.4f, 0}, {0, 0.4f}, {0.05f, 0.55f}}, kTopLeft, "u' in 0.05..0.45, v' in 0.55..0.95"},
        // Swapping u and v (not separable: the general sampling path) still lands in one quadrant.
        {{{0, 0.4f}, {0.4f, 0}, {0.05f, 0.55f}}, kTopLeft, "u' = 0.4 v, v' = 0.4 u + 0.55"},
    };
    for (const Case& c : cases) {
        const VectorSprite sprite = FillOutline(box, fill, c.m, 1.0f);
        // Starting 5 pixels in keeps the samples out of the mixing zone, half a texel (0.0625)
        // either side of 0.5. At x = p + 5, u is 0.055, and 0.4 * 0.055 + 0.55 = 0.572 is already
        // past 0.5625.
        for (int y = p + 5; y < p + 95; y += 9) {
            for (int x = p + 5; x < p + 95; x += 9) {
                ASSERT_EQ(sprite.texture->GetPixel(x, y), c.everywhere)
                    << c.what << " at (" << x << ", " << y << "), got "
                    << Describe(sprite.texture->GetPixel(x, y));
            }
        }
    }
}

TEST(VectorFillTest, PieceTransformSpreadsTheMiddleOfTheBlockOverTheOutline) {
    // The pieces' fill transform: v' = b v + (1 − b) / 2. A block whose rows count up: the sprite's top row
    // (largest outline y, v = 0) shows block row (1 − b) / 2 × height, its bottom row 1 − (1 − b) / 2.
    const int h = 200;
    Texture block(4, h, TextureFormat::RGB24);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < 4; ++x) {
            block.SetPixel(x, y, {static_cast<std::uint8_t>(y * 255 / (h - 1)), 0, 0, 255});
        }
    }
    const float b = 0.9f;
    // With b = 0.9 this is v' = 0.9 v + 0.05, so a twentieth of the block is left out at the top
    // and at the bottom.
    const FillTransform m{{1, 0}, {0, b}, {0, (1 - b) * 0.5f}};
    const VectorSprite sprite = FillOutline(Polygon({{0, 0}, {10, 0}, {10, 100}, {0, 100}}), block, m, 2.0f);
    const Texture& t = *sprite.texture;
    const int p = kVectorSpritePadding;
    // 100 outline units at 2 pixels per unit give 200 rows, numbered p to p + 199.
    const int topRow = p + 199;
    const int bottomRow = p;
    // Row centres: v = 1 − (row − p + 0.5) / 200; block row = v' × 200 − 0.5.
    auto expectedRed = [&](int row) {
        // For the top row v = 1 - 199.5 / 200 = 0.0025, so v' = 0.05225, the block row is 10.45 -
        // 0.5 = 9.95 and the red about 12.75. The halves are there because both sprite rows and
        // block rows are sampled at their centres.
        const double v = 1.0 - (row - p + 0.5) / 200.0;
        const double blockRow = (b * v + (1 - b) * 0.5) * h - 0.5;
        return blockRow * 255.0 / (h - 1);
    };
    EXPECT_NEAR(t.GetPixel(p + 10, topRow).r, expectedRed(topRow), 1.5);
    EXPECT_NEAR(t.GetPixel(p + 10, bottomRow).r, expectedRed(bottomRow), 1.5);
    EXPECT_NEAR(t.GetPixel(p + 10, p + 100).r, expectedRed(p + 100), 1.5);
}

TEST(VectorFillTest, AntiAliasedEdgesKeepTheirColour) {
    // The right edge at outline x = 10.5 crosses pixel column p + 10 halfway.
    const Color32 colour{200, 100, 50, 255};
    const Outline box = Polygon({{0, 0}, {10.5f, 0}, {10.5f, 10}, {0, 10}});
    const VectorSprite fast = FillOutline(box, Solid(3, 3, colour), {}, 1.0f);
    const VectorSprite reference = FillOutlineWithCairo(box, Solid(3, 3, colour), {}, 1.0f);
    const int p = kVectorSpritePadding;
    // Both fills must pass, so straight alpha is a rule for the reference as well; premultiplied
    // output would show about half the colour here.
    for (const VectorSprite* sprite : {&fast, &reference}) {
        const Color32 edge = sprite->texture->GetPixel(p + 10, p + 5);
        EXPECT_NEAR(edge.a, 128, 2) << Describe(edge);
        EXPECT_NEAR(edge.r, colour.r, 2) << "straight alpha: colour not darkened, " << Describe(edge);
        EXPECT_NEAR(edge.g, colour.g, 2) << Describe(edge);
        EXPECT_NEAR(edge.b, colour.b, 2) << Describe(edge);
    }
    // The fast fill also gives transparent pixels the fill's colour, so filtering never darkens.
    const Color32 outside = fast.texture->GetPixel(p + 12, p + 5);
    // Column p + 12 lies wholly outside the shape. Its colour still matters, because a filtered
    // lookup at the edge blends it in even at alpha 0.
    EXPECT_EQ(outside, (Color32{colour.r, colour.g, colour.b, 0}));
}

TEST(VectorFillTest, TranslucentFillsMultiplyAlpha) {
    const VectorSprite sprite = FillOutline(Polygon({{0, 0}, {10.5f, 0}, {10.5f, 10}, {0, 10}}),
                                            Solid(2, 2, {40, 80, 120, 128}, TextureFormat::RGBA32), {}, 1.0f);
    const int p = kVectorSpritePadding;
    EXPECT_EQ(sprite.texture->GetPixel(p + 4, p + 4), (Color32{40, 80, 120, 128}));
    // Half coverage of alpha 128 gives 64. Coverage scales only the alpha and leaves the colour
    // channels alone.
    EXPECT_NEAR(sprite.texture->GetPixel(p + 10, p + 4).a, 64, 1);
}

TEST(VectorFillTest, MatchesTheCairoReferenceOnPieceOutlines) {
    // Covers straight sides, tabs and notches all round, then mixtures, so each state appears on
    // its own and next to the others.
    const int stateSets[][4] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {-1, -1, -1, -1}, {1, -1, 0, 1}, {0, 1, -1, 0}};
    // Comes to about 0.955, the value that later tests write out directly.
    const float b = 1.0f - 1.2f * std::sqrt(14.0f) / 100.0f;
    const FillTransform pieceTransform{{1, 0}, {0, b}, {0, (1 - b) * 0.5f}};
    // Here both source coordinates depend on both u and v, so the source row changes along a
    // sprite row and rows cannot be sampled as a whole.
    const FillTransform rotated{{0.7f, 0.3f}, {-0.3f, 0.7f}, {0.3f, 0.0f}};
    for (const auto& states : stateSets) {
        const Outline outline = PieceOutline(states);
        for (const FillTransform* m : {&pieceTransform, &rotated}) {
            // The last density maps the block's columns 1:1 onto pixels, as the board does.
            for (float density : {73.0f / 90.0f, 1.37f, 97.0f / OutlineBounds(outline).size().x}) {
                const Texture block = Noise(97, 89, 17);
                const VectorSprite fast = FillOutline(outline, block, *m, density);
                const VectorSprite reference = FillOutlineWithCairo(outline, block, *m, density);
                const std::string what = "states (" + std::to_string(states[0]) + ", " +
                                         std::to_string(states[1]) + ", " + std::to_string(states[2]) + ", " +
                                         std::to_string(states[3]) + "), density " + std::to_string(density) +
                                         (m == &rotated ? ", rotated" : ", piece transform");
                ASSERT_EQ(fast.texture->width(), reference.texture->width()) << what;
                ASSERT_EQ(fast.texture->height(), reference.texture->height()) << what;
                EXPECT_EQ(fast.pivotPixels, reference.pivotPixels) << what;
                int worstAlpha = 0;
                int worstColour = 0;
                double alphaError = 0;
                for (int y = 0; y < fast.texture->height(); ++y) {
                    for (int x = 0; x < fast.texture->width(); ++x) {
                        const Color32 f = fast.texture->GetPixel(x, y);
                        const Color32 r = reference.texture->GetPixel(x, y);
                        worstAlpha = std::max(worstAlpha, std::abs(f.a - r.a));
                        alphaError += std::abs(f.a - r.a);
                        // Colours are compared only where both are opaque. Cairo works with
                        // premultiplied 8-bit colour, which loses precision at low alpha, and
                        // clear pixels need not hold the same colour in both.
                        if (f.a == 255 && r.a == 255) {
                            worstColour = std::max(
                                {worstColour, std::abs(f.r - r.r), std::abs(f.g - r.g), std::abs(f.b - r.b)});
                        }
                    }
                }
                // The average runs over the whole sprite, padding included. It catches a small
                // error spread along all edges, which the worst-pixel limit alone would let pass.
                alphaError /= fast.texture->width() * fast.texture->height();
                // The fast fill's curves stay within 0.1 px of the true ones (the reference's within
                // 0.01 px); anti-aliasing (exact area against cairo's sample grid) and bilinear
                // weights (8 against 7 bits) add a few levels.
                EXPECT_LE(worstAlpha, 0.1 * 255 + 10) << what;
                EXPECT_LT(alphaError, 0.5) << what;
                EXPECT_LE(worstColour, 6) << what;
                const double area = AlphaSum(*reference.texture);
                // Limits systematic growth or shrinkage to a thousandth: on a covered area of 8100
                // pixels that is about 8.
                EXPECT_NEAR(AlphaSum(*fast.texture), area, area * 0.001) << what;
            }
        }
    }
}

TEST(VectorFillTest, RegionOfAPictureFillsLikeACopiedBlock) {
    const Texture picture = Noise(300, 200, 5);
    // Covers columns 37 to 133 and rows 51 to 139, well inside the picture, so there are foreign
    // pixels on every side.
    const TextureRegion region{37, 51, 97, 89};
    Texture block(region.width, region.height, TextureFormat::RGB24);
    block.CopyRect(picture, region.x, region.y, region.width, region.height, 0, 0);
    const int states[4] = {1, -1, 1, 0};
    const Outline outline = PieceOutline(states);
    const float b = 0.955f;
    const FillTransform m{{1, 0}, {0, b}, {0, (1 - b) * 0.5f}};
    for (float density : {0.81f, 97.0f / OutlineBounds(outline).size().x, 1.6f}) {
        const VectorSprite fromBlock = FillOutline(outline, block, m, density);
        const VectorSprite fromPicture = FillOutline(outline, picture, region, m, density);
        // Identical bytes mean that sampling stops at the region's border just as it stops at the
        // edge of the copied block. Blending in picture column 36 or 134 would show up here.
        EXPECT_EQ(fromBlock.texture->data(), fromPicture.texture->data()) << "density " << density;
    }
}

TEST(VectorFillTest, BatchesGiveTheSameSpritesOnAnyNumberOfThreads) {
    const Texture picture = Noise(400, 300, 21);
    std::vector<Outline> outlines;
    std::vector<FillJob> jobs;
    const int stateSets[][4] = {{1, 1, 1, 1}, {0, -1, 1, 0}, {-1, 0, 0, 1}, {1, -1, -1, 1}};
    // All outlines are stored before the jobs below take their addresses. A push_back in between
    // could move the vector's contents and leave the earlier jobs with dangling pointers.
    for (int i = 0; i < 23; ++i) {
        outlines.push_back(PieceOutline(stateSets[i % 4]));
    }
    for (int i = 0; i < 23; ++i) {
        // The regions drift with i but stay inside the picture: the last starts at (242, 154) and
        // ends at (332, 234) of 400 by 300. Densities cycle from 0.7 to 0.9, so the sprites differ
        // in size and cost.
        FillJob job{&outlines[i],
                    PixelView(picture),
                    TextureRegion{i * 11, i * 7, 90, 80},
                    {},
                    0.7f + 0.05f * (i % 5)};
        if (i % 3 == 0) {
            job.region.reset();  // the whole picture
        }
        jobs.push_back(job);
    }
    std::vector<std::vector<std::uint8_t>> expected;
    // Each job is also filled alone on this thread, and those bytes are what every batch must
    // reproduce.
    for (const FillJob& job : jobs) {
        const VectorSprite one =
            job.region
                ? FillOutline(*job.outline, picture, *job.region, job.transform, job.pixelsPerOutlineUnit)
                : FillOutline(*job.outline, picture, job.transform, job.pixelsPerOutlineUnit);
        expected.push_back(one.texture->data());
    }
    for (int threads : {1, 3, 0}) {
        // The caller's own work meanwhile runs once, on the calling thread, and changes nothing.
        int meanwhile = 0;
        const std::thread::id caller = std::this_thread::get_id();
        const std::vector<VectorSprite> sprites = FillOutlines(jobs, threads, [&] {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            // A plain int is enough because the callback runs on the calling thread; run on a
            // helper thread, this would be a data race.
            ++meanwhile;
        });
        EXPECT_EQ(meanwhile, 1) << threads << " threads";
        ASSERT_EQ(sprites.size(), jobs.size());
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            // Results come back in job order, whichever thread finished first.
            EXPECT_EQ(sprites[i].texture->data(), expected[i])
                << "job " << i << " on " << threads << " threads";
        }
    }
    EXPECT_TRUE(FillOutlines({}, 4).empty());

    // Batches started on two threads at once share out the helper threads and still give every
    // sprite as filled one by one.
    std::vector<std::vector<VectorSprite>> concurrent(2);
    // Each thread assigns its own element of a vector that is sized beforehand, and the jobs are
    // only read, so no lock is needed. The join must come before the results are compared.
    std::thread other([&] { concurrent[1] = FillOutlines(jobs, 3); });
    concurrent[0] = FillOutlines(jobs, 3);
    other.join();
    for (const std::vector<VectorSprite>& sprites : concurrent) {
        ASSERT_EQ(sprites.size(), jobs.size());
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            EXPECT_EQ(sprites[i].texture->data(), expected[i]) << "job " << i << ", concurrent batches";
        }
    }
}

// Every kernel set (SSSE3, SSE2, the generic vectors phones run) on every kind of row the fill
// makes: RGB and RGBA fills, whole textures and regions, 1:1 columns (the direct row path where
// SSSE3 has it) and resampled ones, per-byte weights, rotated maps, and a batch on helper threads.
TEST(VectorFillTest, EveryPathGivesTheBytesOfTheDefaultPath) {
#if defined(__SSE2__)
    ASSERT_TRUE(FillPathAvailable(FillPath::Sse2));
#endif
    ASSERT_TRUE(FillPathAvailable(FillPath::Generic));
    // The destructor also runs when a failed ASSERT returns from the test early, so a forced path
    // cannot leak into later tests.
    struct RestorePath {
        ~RestorePath() { ForceFillPath(std::nullopt); }
    } restore;
    // Must be read before the first ForceFillPath, since it is what the final check compares with.
    const FillPath defaultPath = ActiveFillPath();

    const Texture rgb = Noise(300, 200, 31);
    Texture rgba(120, 110, TextureFormat::RGBA32);
    {
        const Texture noise = Noise(240, 110, 32);  // 4 bytes per pixel from twice the RGB width
        // The noise holds 240 * 110 * 3 = 79200 bytes and the target needs 120 * 110 * 4 = 52800,
        // so the copy stays within the source. Alpha is random too, which exercises translucent
        // fills.
        std::copy(noise.data().begin(), noise.data().begin() + rgba.data().size(), rgba.mutableData());
        rgba.MarkChanged();
    }
    const int stateSets[][4] = {{1, 1, 1, 1}, {-1, 0, 1, -1}, {0, -1, -1, 1}};
    const float b = 0.955f;
    // The second map takes v from 0..1 to -0.03..1.04, so it also samples beyond both ends of the
    // source and tests the handling of its edges.
    const FillTransform transforms[] = {
        {{1, 0}, {0, b}, {0, (1 - b) * 0.5f}},        // the pieces' map
        {{0.83f, 0}, {0, 1.07f}, {0.04f, -0.03f}},    // scaled and shifted
        {{0.7f, 0.3f}, {-0.3f, 0.7f}, {0.3f, 0.0f}},  // rotated: four taps a pixel
    };
    std::vector<Outline> outlines;
    for (const auto& states : stateSets) {
        outlines.push_back(PieceOutline(states));
    }
    struct Fill {
        const Outline* outline;
        const Texture* source;
        std::optional<TextureRegion> region;
        FillTransform m;
        float density;
    };
    // Three outlines, three maps, three densities and three sources make 81 fills. They hold
    // pointers into outlines, which must not grow from here on.
    std::vector<Fill> fills;
    for (const Outline& outline : outlines) {
        const float unit = 97.0f / OutlineBounds(outline).size().x;  // block columns 1:1 on pixels
        for (const FillTransform& m : transforms) {
            for (float density : {unit, 0.77f, 1.31f}) {
                fills.push_back({&outline, &rgb, TextureRegion{41, 23, 97, 89}, m, density});
                fills.push_back({&outline, &rgb, std::nullopt, m, density});
                fills.push_back({&outline, &rgba, TextureRegion{5, 9, 97, 89}, m, density});
            }
        }
    }
    std::vector<FillJob> jobs;
    // Same order as fills, so result 81 + i of a run is the batch version of fill i.
    for (const Fill& f : fills) {
        jobs.push_back({f.outline, PixelView(*f.source), f.region, f.m, f.density});
    }
    // Fills everything twice under the path active at the time, first one by one and then as a
    // batch, and returns 162 byte arrays. The batch part shows that a forced path also holds for
    // the work done there.
    auto fillAll = [&] {
        std::vector<std::vector<std::uint8_t>> bytes;
        for (const Fill& f : fills) {
            const VectorSprite one = f.region ? FillOutline(*f.outline, *f.source, *f.region, f.m, f.density)
                                              : FillOutline(*f.outline, *f.source, f.m, f.density);
            bytes.push_back(one.texture->data());
        }
        for (const VectorSprite& sprite : FillOutlines(jobs, 4)) {
            bytes.push_back(sprite.texture->data());
        }
        return bytes;
    };
    // Taken before any path is forced, so the default path provides the reference bytes.
    const std::vector<std::vector<std::uint8_t>> expected = fillAll();

    for (FillPath path : {FillPath::Ssse3, FillPath::Sse2, FillPath::Generic}) {
        // Which paths exist depends on the build and the processor. A missing one must be refused
        // rather than silently replaced, or the comparison would test another path under its name.
        if (!FillPathAvailable(path)) {
            EXPECT_FALSE(ForceFillPath(path));
            continue;
        }
        ASSERT_TRUE(ForceFillPath(path));
        ASSERT_EQ(ActiveFillPath(), path);
        const std::vector<std::vector<std::uint8_t>> got = fillAll();
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], expected[i]) << FillPathName(path) << " against " << FillPathName(defaultPath)
                                           << ", fill " << i << (i >= fills.size() ? " (batch)" : "");
        }
    }
    ASSERT_TRUE(ForceFillPath(std::nullopt));
    EXPECT_EQ(ActiveFillPath(), defaultPath);
}

TEST(VectorFillTest, BoundsFollowTheCurvesNotTheirControls) {
    // Tabs reach 5.25 base units (15.75 outline units) beyond the cell line, although their
    // controls stand 7 (21) out.
    const int tabs[4] = {1, 1, 1, 1};
    // A cubic with both controls at the same distance peaks at three quarters of it, because the
    // middle weights at t = 0.5 are 3/8 each. So 0.75 * 7 = 5.25, times 3 is 15.75, and 45 + 15.75
    // = 60.75.
    const OutlineBox box = OutlineBounds(PieceOutline(tabs));
    EXPECT_NEAR(box.min.x, -60.75f, 1e-3f);
    EXPECT_NEAR(box.min.y, -60.75f, 1e-3f);
    EXPECT_NEAR(box.max.x, 60.75f, 1e-3f);
    EXPECT_NEAR(box.max.y, 60.75f, 1e-3f);
    const int flat[4] = {0, 0, 0, 0};
    const OutlineBox square = OutlineBounds(PieceOutline(flat));
    EXPECT_EQ(square.min, vec2(-45));
    EXPECT_EQ(square.max, vec2(45));
}

TEST(VectorFillTest, EndEntriesOfBuiltPartsAddNoArea) {
    // Far from the origin: drawn, the end entries' (0, 0) controls would reach towards it and stretch
    // the box (and so the texture mapping), even though they enclose no area.
    const vec2 a{500, 300}, b{560, 300}, c{560, 340}, d{500, 340};
    // Each built line brings its own end entry, so three of the four end up in the middle of the
    // outline and not only at its close.
    const Outline parts = Concat({BuildLine(a, b), BuildLine(b, c), BuildLine(c, d), BuildLine(d, a)});
    const Outline polygon = Polygon({a, b, c, d});
    const OutlineBox box = OutlineBounds(parts);
    EXPECT_EQ(box.min, a);
    EXPECT_EQ(box.max, c);
    const Texture fill = Noise(16, 16, 9);
    const VectorSprite fromParts = FillOutline(parts, fill, {}, 1.5f);
    const VectorSprite fromPolygon = FillOutline(polygon, fill, {}, 1.5f);
    EXPECT_EQ(fromParts.texture->width(), fromPolygon.texture->width());
    // The bytes can match only if the end entries change neither the edges nor the box that the
    // texture is spread over.
    EXPECT_EQ(fromParts.texture->data(), fromPolygon.texture->data());
    EXPECT_EQ(fromParts.pivotPixels, fromPolygon.pivotPixels);
    // 60 by 40 units at 1.5 pixels per unit cover 2400 * 2.25 = 5400 pixels.
    EXPECT_NEAR(AlphaSum(*fromParts.texture), 60 * 40 * 1.5 * 1.5, 1.0);
}

TEST(VectorFillTest, RoundedRectangleFromLinesAndArcs) {
    // 80 × 50 with corners of radius 10, counter-clockwise from the bottom edge.
    const float r = 10;
    const float pi = std::numbers::pi_v<float>;
    const Outline shape = Concat({
        BuildLine({10, 0}, {70, 0}),
        BuildArc({70, 10}, -pi / 2, pi / 2, r),
        BuildLine({80, 10}, {80, 40}),
        BuildArc({70, 40}, 0, pi / 2, r),
        BuildLine({70, 50}, {10, 50}),
        BuildArc({10, 40}, pi / 2, pi / 2, r),
        BuildLine({0, 40}, {0, 10}),
        BuildArc({10, 10}, pi, pi / 2, r),
    });
    const OutlineBox box = OutlineBounds(shape);
    EXPECT_NEAR(box.min.x, 0, 1e-3);
    EXPECT_NEAR(box.max.y, 50, 1e-3);
    const VectorSprite sprite = FillOutline(shape, Solid(2, 2, {1, 2, 3, 255}), {}, 2.0f);
    // Cutting four corners of radius 10 removes (4 - pi) * 100, about 85.8 of the 4000 square
    // units. Four pixels per square unit then give roughly 15657.
    const double area = (80 * 50 - (4 - pi) * r * r) * 4.0;  // at 2 pixels per unit
    const double arcLengthPx = 2 * pi * r * 2.0;
    // The four quarter arcs make one circle, about 125.7 pixels round. An edge up to 0.1 pixel off
    // along all of it changes the area by at most about 12.6.
    EXPECT_NEAR(AlphaSum(*sprite.texture), area, arcLengthPx * 0.1);
}

TEST(VectorFillTest, ArcsStayOnTheCircle) {
    // Off the origin, so that an arc built without its centre would fail the checks.
    const vec2 centre{3, -2};
    const float radius = 40;
    struct Case {
        float start, sweep;
        // One cubic per started quarter turn, whatever the direction: 1.75 rad is just over 1.571
        // and needs two, -0.1 needs one. The arc holds one entry more, the end entry.
        std::size_t pieces;
    };
    const float pi = std::numbers::pi_v<float>;
    const Case cases[] = {
        {0, 2 * pi, 4}, {0.3f, pi / 2, 1}, {1.0f, 1.75f, 2}, {2.0f, -3.0f, 2}, {-1.0f, -0.1f, 1}};
    for (const Case& c : cases) {
        const Outline arc = BuildArc(centre, c.start, c.sweep, radius);
        ASSERT_EQ(arc.size(), c.pieces + 1) << "sweep " << c.sweep;
        const vec2 end = centre + radius * vec2(std::cos(c.start + c.sweep), std::sin(c.start + c.sweep));
        EXPECT_NEAR(arc.front().p0.x, centre.x + radius * std::cos(c.start), 1e-3f);
        EXPECT_NEAR(arc.front().p0.y, centre.y + radius * std::sin(c.start), 1e-3f);
        EXPECT_NEAR(arc.back().p0.x, end.x, 1e-3f);
        EXPECT_NEAR(arc.back().p0.y, end.y, 1e-3f);
        EXPECT_EQ(arc.back().p1, vec2(0));
        EXPECT_EQ(arc.back().p2, vec2(0));
        for (std::size_t i = 0; i + 1 < arc.size(); ++i) {
            // The end point of a piece is the start of the next entry, so the loop stops one short
            // and the end entry serves only as p3 of the last piece.
            const vec2 p0 = arc[i].p0, p1 = arc[i].p1, p2 = arc[i].p2, p3 = arc[i + 1].p0;
            for (float t : {0.25f, 0.5f, 0.75f}) {
                const float u = 1 - t;
                const vec2 q =
                    p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
                // The curve touches the circle at its ends, so the checks lie between them. A
                // quarter-turn cubic strays by about 0.00027 of the radius, just inside the limit;
                // one spanning a much larger angle would fail.
                EXPECT_NEAR(glm::length(q - centre), radius, radius * 3e-4f)
                    << "sweep " << c.sweep << " piece " << i;
            }
            // Positive sweep turns counter-clockwise: the cross product of the radii is positive.
            const vec2 a = p0 - centre, b = p3 - centre;
            // Multiplying by the sweep makes the test hold for clockwise arcs as well. The sign is
            // reliable because no piece spans more than a quarter turn.
            EXPECT_GT((a.x * b.y - a.y * b.x) * c.sweep, 0) << "sweep " << c.sweep;
        }
    }
    // A full circle encloses π r², less what the flattening (edges within 0.1 px) cuts off.
    const VectorSprite disc =
        FillOutline(BuildArc({0, 0}, 0, 2 * pi, 30), Solid(2, 2, {0, 0, 0, 255}), {}, 1.0f);
    EXPECT_NEAR(AlphaSum(*disc.texture), pi * 900, 2 * pi * 30 * 0.1);
}

TEST(VectorFillTest, ArcsTakeOnePiecePerQuarterTurnDespiteFloatNoise) {
    const float quarter = std::numbers::pi_v<float> / 2;
    const float degToRad = 0.017453292f;  // the constant the piece shapes reckon with
    const float start = 217.3f;           // degrees
    struct Case {
        float sweep;
        std::size_t pieces;
        const char* what;
    };
    // The allowance for a slightly long sweep must exceed rounding noise, which near 16 rad (two
    // turns past 217.3 degrees) is about a millionth, yet stay below 0.1 degree, about 0.0017 rad.
    // A plain round-up would give the noisy quarter turns a second piece.
    const Case cases[] = {
        {quarter, 1, "a quarter turn"},
        {std::nextafter(quarter, 2.0f), 1, "a quarter turn one float step too long"},
        {90 * degToRad, 1, "90 degrees"},
        {(start + 90) * degToRad - start * degToRad, 1, "the difference of two angles 90 degrees apart"},
        {-270 * degToRad, 3, "three quarter turns clockwise"},
        {std::nextafter(4 * quarter, 7.0f), 4, "a full turn one float step too long"},
        {(start + 720) * degToRad - start * degToRad, 8, "two turns as a difference of angles"},
        {90.1f * degToRad, 2, "a tenth of a degree past a quarter turn"},
        {180.2f * degToRad, 3, "a fifth of a degree past a half turn"},
        {0.01f, 1, "a sliver"},
        {253.74f * degToRad, 3, "the round tab's sweep"},
    };
    for (const Case& c : cases) {
        const Outline arc = BuildArc({0, 0}, 0.4f, c.sweep, 10);
        EXPECT_EQ(arc.size(), c.pieces + 1) << c.what << " (sweep " << c.sweep << " rad)";
    }
}

TEST(VectorFillTest, StrokeIsWhiteAndSoftAcrossItsWidth) {
    const float width = 6, softness = 4;
    const VectorSprite sprite = StrokeOutline(BuildLine({0, 0}, {100, 0}), 1.0f, width, softness, false);
    const Texture& t = *sprite.texture;
    const int p = kVectorSpritePadding;
    // The soft band of 4 is centred on the stroke's edge at 3 from the line, so alpha falls off
    // between 1 and 5 and the sprite must reach 5 units beyond the line.
    const float grow = (width + softness) / 2;
    EXPECT_EQ(sprite.minCorner, vec2(-grow, -grow));
    EXPECT_EQ(sprite.pivotPixels, vec2(grow + p, grow + p));
    EXPECT_EQ(t.height(), static_cast<int>(2 * grow) + 2 * p);
    const int x = p + 50;
    const int centre = static_cast<int>(sprite.pivotPixels.y);  // rows centre - 1 and centre straddle y = 0
    EXPECT_GE(t.GetPixel(x, centre).a, 250);
    EXPECT_GE(t.GetPixel(x, centre - 1).a, 250);
    int previous = 255;
    // Walks outward from the line to the sprite's top row. White must hold even where alpha is 0,
    // so that tinting and filtering find no dark fringe.
    for (int d = 0; centre + d < t.height(); ++d) {
        const Color32 c = t.GetPixel(x, centre + d);
        EXPECT_EQ(c.r, 255);
        EXPECT_EQ(c.g, 255);
        EXPECT_EQ(c.b, 255);
        EXPECT_LE(c.a, previous) << "alpha rises again " << d << " pixels out";
        previous = c.a;
    }
    // Half-way through the soft band (width / 2 from the line) the alpha is about one half.
    EXPECT_NEAR(t.GetPixel(x, centre + 2).a, 128, 48);
    // The centre of this row is 5.5 from the line, past the end of the soft band at 5.
    EXPECT_EQ(t.GetPixel(x, centre + 5).a, 0);
    EXPECT_EQ(t.GetPixel(x, t.height() - 1).a, 0);
    // Open: nothing is drawn back along the closing edge, so the far end is round, not joined.
    const VectorSprite closed = StrokeOutline(Polygon({{0, 0}, {40, 0}, {40, 30}}), 1.0f, 2, 0, true);
    const VectorSprite open = StrokeOutline(Polygon({{0, 0}, {40, 0}, {40, 30}}), 1.0f, 2, 0, false);
    // The closing edge from (40, 30) to (0, 0) is 50 long and 2 wide, about 100 pixels of extra
    // area. The margin of 40 leaves room for the overlap with the strokes at both ends.
    EXPECT_GT(AlphaSum(*closed.texture), AlphaSum(*open.texture) + 40);
}

}  // namespace
}  // namespace pm
