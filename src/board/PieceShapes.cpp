#include "board/PieceShapes.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace pm {
namespace {

// The axis across each side and the coordinate of its line, base units, by side index.
struct SideLine {
    int axis;
    float line;
};
constexpr std::array<SideLine, kSideCount> kSideLines{{{1, -15.0f}, {0, 15.0f}, {1, 15.0f}, {0, -15.0f}}};

// Degrees to radians and back, with the constants the game's shapes were made with.
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

// R(side, x, y): ReversableDot with the side's state, axis and line.
struct SidePoints {
    const EdgeStateArray& states;
    glm::vec2 operator()(int side, float x, float y) const {
        return ReversableDot(x, y, states[side], kSideLines[side].axis, kSideLines[side].line);
    }
};

Outline Scaled(Outline outline, int factor) {
    const float f = static_cast<float>(factor);
    for (PathSegment& segment : outline) {
        segment.p0 *= f;
        segment.p1 *= f;
        segment.p2 *= f;
    }
    return outline;
}

void Append(Outline& outline, const Outline& part) {
    outline.insert(outline.end(), part.begin(), part.end());
}

}  // namespace

glm::vec2 ReversableDot(float x, float y, int reverse, int axis, float axisFlatValue) {
    const float t = std::clamp(static_cast<float>(reverse), 0.0f, 1.0f);
    if (axis == 1) {
        if (reverse == 0) {
            return {x, axisFlatValue};
        }
        return {x, y * t + (2.0f * axisFlatValue - y) * (1.0f - t)};
    }
    if (reverse == 0) {
        return {axisFlatValue, y};
    }
    return glm::vec2(x * t + (2.0f * axisFlatValue - x) * (1.0f - t), y) *
           static_cast<float>(std::abs(reverse));
}

Outline CreateType1Shape(EdgeStateArray& states, int factor) {
    const SidePoints R{states};
    const glm::vec2 none(0.0f);
    return Scaled(
        {
            {{-15, -15}, R(0, -10, -13), {-5, -15}},
            {{-5, -15}, R(0, -5, -22), R(0, 5, -22)},
            {{5, -15}, R(0, 10, -13), {15, -15}},
            {{15, -15}, R(1, 13, -10), {15, -5}},
            {{15, -5}, R(1, 22, -5), R(1, 22, 5)},
            {{15, 5}, R(1, 13, 10), {15, 15}},
            {{15, 15}, R(2, 10, 13), {5, 15}},
            {{5, 15}, R(2, 5, 22), R(2, -5, 22)},
            {{-5, 15}, R(2, -10, 13), {-15, 15}},
            {{-15, 15}, R(3, -13, 10), {-15, 5}},
            {{-15, 5}, R(3, -22, 5), R(3, -22, -5)},
            // Only its start point counts: the fill closes from here to (-15, -15) straight.
            {{-15, -5}, none, none},
        },
        factor);
}

Outline CreateType2Shape(EdgeStateArray& states, int factor) {
    for (std::int32_t& state : states) {
        if (state != 0) {
            state = 1;
        }
    }
    const SidePoints R{states};
    // Each side's curve is followed by an entry at the corner it ends at; that entry's curve
    // stays on the corner (all three points equal) and adds nothing to the fill.
    const auto corner = [](glm::vec2 p) { return PathSegment{p, p, p}; };
    return Scaled(
        {
            {{-15, -15}, R(0, 0, -18), R(0, 0, -12)},
            corner({15, -15}),
            {{15, -15}, R(1, 18, 0), R(1, 12, 0)},
            corner({15, 15}),
            {{15, 15}, R(2, 0, 18), R(2, 0, 12)},
            corner({-15, 15}),
            {{-15, 15}, R(3, -18, 0), R(3, -12, 0)},
            corner({-15, -15}),
        },
        factor);
}

Outline CreateType3Shape(EdgeStateArray& states, int factor) {
    const SidePoints R{states};
    const std::vector<glm::vec2> p{
        {-15, -15}, {-4, -15}, R(0, -4, -22), R(0, 4, -22),  {4, -15},   //
        {15, -15},  {15, -4},  R(1, 22, -4),  R(1, 22, 4),   {15, 4},    //
        {15, 15},   {4, 15},   R(2, 4, 22),   R(2, -4, 22),  {-4, 15},   //
        {-15, 15},  {-15, 4},  R(3, -22, 4),  R(3, -22, -4), {-15, -4},  //
        {-15, -15},
    };
    // Straight segments: the controls sit on the segment's own ends.
    Outline outline;
    outline.reserve(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        const glm::vec2 next = i + 1 < p.size() ? p[i + 1] : p.front();
        outline.push_back({p[i], p[i], next});
    }
    return Scaled(std::move(outline), factor);
}

Outline CreateType4Shape(EdgeStateArray& states, int factor) {
    const SidePoints R{states};
    const float f = static_cast<float>(factor);
    // Every side uses the geometry of a tab or blank: neck points 8 apart, centre 3 units from
    // the side line, so radius 5 and an opening of 2 * asin(4 / 5) at the neck.
    const float radius = 5.0f * f;
    const float openingDeg = 2.0f * std::asin(0.8f) * kRadToDeg;
    const float sweepDeg = 360.0f - openingDeg;

    struct SideArc {
        glm::vec2 from, neck1, neck2, to;  // base units, in drawing order
        glm::vec2 tip;                     // the tab tip as drawn for state 1, 24 from the centre
    };
    const std::array<SideArc, kSideCount> sides{{
        {{-15, -15}, {-4, -15}, {4, -15}, {15, -15}, {0, -24}},
        {{15, -15}, {15, -4}, {15, 4}, {15, 15}, {24, 0}},
        {{15, 15}, {4, 15}, {-4, 15}, {-15, 15}, {0, 24}},
        {{-15, 15}, {-15, 4}, {-15, -4}, {-15, -15}, {-24, 0}},
    }};

    Outline outline;
    for (int side = 0; side < kSideCount; ++side) {
        const SideArc& a = sides[side];
        const std::int32_t s = states[side];
        if (s == 0) {
            Append(outline, BuildLine(a.from * f, a.to * f));
            continue;
        }
        const float state = static_cast<float>(s);
        const glm::vec2 neck1 = a.neck1 * f;
        const glm::vec2 neck2 = a.neck2 * f;
        const glm::vec2 centre = (neck1 + neck2 + R(side, a.tip.x, a.tip.y) * f) / 3.0f;
        // Start angles put the arc's first point on the first neck point for either state.
        float startDeg = 0.0f;
        switch (side) {
            case kSideUp:
                startDeg = (openingDeg / 2.0f + 90.0f) * state;
                break;
            case kSideRight:
                startDeg = state * (s >= 0 ? openingDeg / 2.0f + 180.0f : openingDeg / 2.0f);
                break;
            case kSideDown:
                startDeg = (openingDeg / 2.0f + 270.0f) * state;
                break;
            default:
                startDeg = state * (s < 1 ? openingDeg / 2.0f + 180.0f : openingDeg / 2.0f);
                break;
        }
        Append(outline, BuildLine(a.from * f, neck1));
        Append(outline, BuildArc(centre, startDeg * kDegToRad, sweepDeg * state * kDegToRad, radius));
        Append(outline, BuildLine(neck2, a.to * f));
    }
    return outline;
}

Outline CreatePuzzleShape(int variantIndex, EdgeStateArray& states, int factor) {
    switch (variantIndex) {
        case kType1Puzzle:
            return CreateType1Shape(states, factor);
        case kType2Puzzle:
            return CreateType2Shape(states, factor);
        case kType3Puzzle:
            return CreateType3Shape(states, factor);
        case kType4Puzzle:
            return CreateType4Shape(states, factor);
        default:
            assert(false && "puzzle variant out of range");
            return {};
    }
}

}  // namespace pm
