#include "board/PieceShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "board/PieceHighlights.h"
#include "board/PuzzleType.h"

namespace pm {
namespace {

constexpr int kFactor = 3;

TEST(ReversableDot, PressesKeepsOrMirrorsAcrossTheSideLine) {
    EXPECT_EQ(ReversableDot(-10, -13, 0, 1, -15), glm::vec2(-10, -15));
    EXPECT_EQ(ReversableDot(-10, -13, -1, 1, -15), glm::vec2(-10, -17));
    EXPECT_EQ(ReversableDot(-10, -13, 1, 1, -15), glm::vec2(-10, -13));
    EXPECT_EQ(ReversableDot(22, -5, -1, 0, 15), glm::vec2(8, -5));
    EXPECT_EQ(ReversableDot(22, -5, 1, 0, 15), glm::vec2(22, -5));
    EXPECT_EQ(ReversableDot(22, -5, 0, 0, 15), glm::vec2(15, -5));
}

// The filled contour as a polyline: each segment's cubic to the next start point, then the
// straight closing edge. Entries that start where the next one starts add no area and are
// skipped (the line and arc parts end with such an entry, whose controls are (0, 0)).
std::vector<glm::vec2> Sample(const Outline& outline, int perSegment = 200) {
    std::vector<glm::vec2> points;
    for (std::size_t k = 0; k + 1 < outline.size(); ++k) {
        const glm::vec2 a = outline[k].p0, b = outline[k].p1, c = outline[k].p2, d = outline[k + 1].p0;
        if (glm::distance(a, d) < 1e-3f) {
            continue;
        }
        for (int i = 0; i < perSegment; ++i) {
            const float t = static_cast<float>(i) / perSegment, u = 1.0f - t;
            points.push_back(u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d);
        }
    }
    const glm::vec2 last = outline.back().p0, first = outline.front().p0;
    for (int i = 0; i <= perSegment; ++i) {
        points.push_back(glm::mix(last, first, static_cast<float>(i) / perSegment));
    }
    return points;
}

float DistanceToPolyline(glm::vec2 p, const std::vector<glm::vec2>& line) {
    float best = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const glm::vec2 a = line[i], ab = line[i + 1] - line[i];
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, glm::distance(p, a + t * ab));
    }
    return best;
}

Outline Shape(int variant, EdgeStateArray states) {
    return CreatePuzzleShape(variant, states, kFactor);
}

TEST(PuzzleShape, AllStraightIsTheSquareForVariants1And3) {
    for (int variant : {kType1Puzzle, kType3Puzzle}) {
        SCOPED_TRACE(testing::Message() << "variant index " << variant);
        const std::vector<glm::vec2> points = Sample(Shape(variant, {0, 0, 0, 0}));
        for (const glm::vec2& p : points) {
            ASSERT_NEAR(std::max(std::fabs(p.x), std::fabs(p.y)), 45.0f, 1e-4f) << p.x << ", " << p.y;
        }
        for (glm::vec2 corner :
             {glm::vec2(-45, -45), glm::vec2(45, -45), glm::vec2(45, 45), glm::vec2(-45, 45)}) {
            EXPECT_LT(DistanceToPolyline(corner, points), 1e-3f);
        }
    }
    EXPECT_EQ(Shape(kType1Puzzle, {0, 0, 0, 0}).size(), 12u);
    EXPECT_EQ(Shape(kType3Puzzle, {0, 0, 0, 0}).size(), 21u);
}

TEST(PuzzleShape, Variant1TabReaches5AndAQuarterUnitsOut) {
    const std::vector<glm::vec2> points = Sample(Shape(kType1Puzzle, {1, 0, 0, 0}));
    float top = 0;
    for (const glm::vec2& p : points) {
        top = std::min(top, p.y);
    }
    EXPECT_NEAR(top, -45.0f - 3 * 5.25f, 1e-2f);
}

TEST(PuzzleShape, Variant3TabCorners) {
    const Outline outline = Shape(kType3Puzzle, {1, 0, 0, 0});
    const glm::vec2 expected[] = {{-45, -45}, {-12, -45}, {-12, -66}, {12, -66}, {12, -45}, {45, -45}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(outline[i].p0, expected[i]) << "entry " << i;
    }
    for (std::size_t i = 0; i + 1 < outline.size(); ++i) {
        EXPECT_EQ(outline[i].p1, outline[i].p0);
        EXPECT_EQ(outline[i].p2, outline[i + 1].p0);
    }
    EXPECT_EQ(outline.back().p0, glm::vec2(-45, -45));
}

TEST(PuzzleShape, Variant4CircularBlankAndTab) {
    // Blank up: centre (0, -12), reaching in to y = -7; tab right: centre (18, 0), out to x = 23.
    const std::vector<glm::vec2> points = Sample(Shape(kType4Puzzle, {-1, 1, 0, 0}));
    float blankDepth = -45, tabReach = 0, top = 0;
    for (const glm::vec2& p : points) {
        if (std::fabs(p.x) < 15 && p.y < 0) {
            blankDepth = std::max(blankDepth, p.y);
        }
        tabReach = std::max(tabReach, p.x);
        top = std::min(top, p.y);
    }
    EXPECT_NEAR(blankDepth, -21.0f, 2e-2f);
    EXPECT_NEAR(tabReach, 69.0f, 2e-2f);
    EXPECT_NEAR(top, -45.0f, 1e-3f);  // nothing reaches out on the side with the blank
}

TEST(PuzzleShape, Variant2RewritesStatesInPlace) {
    EdgeStates states = std::make_shared<EdgeStateArray>(EdgeStateArray{0, -1, 1, -1});
    const EdgeStates held = states;  // as the piece record holds it
    const Outline outline = CreateType2Shape(*states, kFactor);
    EXPECT_EQ(*held, (EdgeStateArray{0, 1, 1, 1}));
    ASSERT_EQ(outline.size(), 8u);
    EXPECT_EQ(outline.front().p0, glm::vec2(-45, -45));
    EXPECT_EQ(outline.back().p0, glm::vec2(-45, -45));
}

struct PairCase {
    int variant;
    int side;  // of the lower or left piece A: kSideUp or kSideRight
    std::int32_t stateA, stateB;
};

// A's tab (or blank) and the neighbour B's side across the same edge are one curve: every
// sample of either, near the shared edge, lies on the other. B is drawn in A's frame: one cell
// to the right is +90 in x; one cell up is -90 in y, because the frame's y points down.
TEST(PuzzleShape, NeighboursTraceTheSameCurve) {
    const PairCase cases[] = {
        {kType1Puzzle, kSideUp, 1, -1},    {kType1Puzzle, kSideUp, -1, 1},
        {kType1Puzzle, kSideRight, 1, -1}, {kType1Puzzle, kSideRight, -1, 1},
        {kType2Puzzle, kSideUp, 1, 1},     {kType2Puzzle, kSideRight, 1, 1},
        {kType3Puzzle, kSideUp, 1, -1},    {kType3Puzzle, kSideRight, -1, 1},
        {kType4Puzzle, kSideUp, 1, -1},    {kType4Puzzle, kSideUp, -1, 1},
        {kType4Puzzle, kSideRight, 1, -1}, {kType4Puzzle, kSideRight, -1, 1},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant index " << c.variant << " side " << c.side << " states "
                                        << c.stateA << " / " << c.stateB);
        EdgeStateArray a{0, 0, 0, 0}, b{0, 0, 0, 0};
        const bool up = c.side == kSideUp;
        a[c.side] = c.stateA;
        b[up ? kSideDown : kSideLeft] = c.stateB;
        const glm::vec2 shift = up ? glm::vec2(0, -90) : glm::vec2(90, 0);
        const std::vector<glm::vec2> pointsA = Sample(Shape(c.variant, a));
        std::vector<glm::vec2> pointsB = Sample(Shape(c.variant, b));
        for (glm::vec2& p : pointsB) {
            p += shift;
        }
        // Near the shared edge, away from the other sides. Variant 1's left side is straight
        // along its last quarter (y < -15 in the frame), so only the rest is compared there.
        const auto nearEdge = [&](glm::vec2 p) {
            const float across = up ? -p.y : p.x, along = up ? p.x : p.y;
            const bool straightQuarter = c.variant == kType1Puzzle && !up && along < -14;
            return across > 20 && across < 70 && std::fabs(along) < 40 && !straightQuarter;
        };
        // Variant 1's corner curves are not quite shared: a piece puts its moved control first
        // and its neighbour, tracing the other way, second, so they part by up to 0.044 base
        // units (0.133 outline units). Its tab, neck to neck, is one curve.
        const auto tolerance = [&](glm::vec2 p) {
            const float along = up ? p.x : p.y;
            return c.variant == kType1Puzzle && std::fabs(along) > 14 ? 0.14f : 2e-2f;
        };
        int compared = 0;
        const auto expectOn = [&](const std::vector<glm::vec2>& from, const std::vector<glm::vec2>& to) {
            for (const glm::vec2& p : from) {
                if (nearEdge(p)) {
                    ++compared;
                    ASSERT_LT(DistanceToPolyline(p, to), tolerance(p)) << "at " << p.x << ", " << p.y;
                }
            }
        };
        expectOn(pointsA, pointsB);
        expectOn(pointsB, pointsA);
        EXPECT_GT(compared, 100);
    }
}

TEST(PuzzleShape, SameStatesSameOutline) {
    for (int variant = 0; variant < kPuzzleVariantCount; ++variant) {
        const Outline first = Shape(variant, {1, -1, 1, -1});
        const Outline second = Shape(variant, {1, -1, 1, -1});
        ASSERT_EQ(first.size(), second.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(first[i].p0, second[i].p0);
        }
    }
}

TEST(PieceHighlights, CornerPieceOfVariant1) {
    const EdgeStateArray states{0, 1, -1, 0};
    const glm::vec4 shade(0, 0, 0, 0.5f);
    const HighlightChange up = HighlightForSide(kType1Puzzle, 0, states[0]);
    EXPECT_EQ(up.sprite, HighlightSprite::Flat);
    EXPECT_EQ(up.localPosition, glm::vec2(0, -0.39f));
    EXPECT_EQ(up.localAngleDeg, 90.0f);
    EXPECT_FALSE(up.colour.has_value());
    const HighlightChange right = HighlightForSide(kType1Puzzle, 1, states[1]);
    EXPECT_EQ(right.sprite, HighlightSprite::Outer);
    EXPECT_EQ(right.localPosition, glm::vec2(0.468f, 0));
    EXPECT_EQ(right.localAngleDeg, 0.0f);
    EXPECT_EQ(right.colour, shade);
    const HighlightChange down = HighlightForSide(kType1Puzzle, 2, states[2]);
    EXPECT_EQ(down.sprite, HighlightSprite::Inner);
    EXPECT_EQ(down.localPosition, glm::vec2(0, 0.33f));
    EXPECT_EQ(down.localAngleDeg, 270.0f);
    EXPECT_EQ(down.colour, shade);
    const HighlightChange left = HighlightForSide(kType1Puzzle, 3, states[3]);
    EXPECT_EQ(left.sprite, HighlightSprite::Flat);
    EXPECT_EQ(left.localPosition, glm::vec2(-0.39f, 0));
    EXPECT_EQ(left.localAngleDeg, 0.0f);
    EXPECT_FALSE(left.colour.has_value());
    for (const HighlightChange& h : {up, right, down, left}) {
        EXPECT_FALSE(h.localScale.has_value());
    }
}

TEST(PieceHighlights, OtherVariants) {
    const HighlightChange tab3 = HighlightForSide(kType3Puzzle, 0, 1);
    EXPECT_EQ(tab3.localPosition, glm::vec2(0, -0.515f));
    EXPECT_EQ(tab3.localAngleDeg, 270.0f);
    EXPECT_EQ(tab3.localScale, glm::vec3(0.34f, 0.33f, 0.31f));
    EXPECT_EQ(tab3.colour, glm::vec4(1, 1, 1, 0.5f));
    const HighlightChange flat2 = HighlightForSide(kType2Puzzle, 2, 0);
    EXPECT_EQ(flat2.localPosition, glm::vec2(0, 0.39f));
    EXPECT_EQ(flat2.localScale, glm::vec3(0.51f, 0.36f, 0.35f));
    EXPECT_EQ(flat2.colour, glm::vec4(0, 0, 0, 0.5f));

    const HighlightChange none = HighlightForSide(kType4Puzzle, 1, 1);
    EXPECT_EQ(none.sprite, HighlightSprite::Unchanged);
    EXPECT_FALSE(none.localPosition || none.localAngleDeg || none.localScale || none.colour);
}

// The art is drawn once per run: a second game scene asking for a variant gets the very same
// sprites, and each variant keeps its own.
TEST(HighlightArt, DrawnOncePerVariantAndShared) {
    const HighlightSprites first = MakeHighlightSprites(kType1Puzzle);
    ASSERT_TRUE(first.outer && first.inner && first.flat);
    const HighlightSprites again = MakeHighlightSprites(kType1Puzzle);
    EXPECT_EQ(again.outer, first.outer);
    EXPECT_EQ(again.inner, first.inner);
    EXPECT_EQ(again.flat, first.flat);
    const HighlightSprites other = MakeHighlightSprites(kType3Puzzle);
    ASSERT_TRUE(other.outer);
    EXPECT_NE(other.outer, first.outer);
    EXPECT_NE(other.outer->texture->data(), first.outer->texture->data());
    EXPECT_EQ(MakeHighlightSprites(kType2Puzzle).inner, MakeHighlightSprites(kType2Puzzle).outer);
    EXPECT_FALSE(MakeHighlightSprites(kType4Puzzle).outer);
}

}  // namespace
}  // namespace pm
