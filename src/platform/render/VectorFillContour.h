// The vector fill's contour (private to the fill's files): the curves an outline stands for, their
// exact bounds, and the sprite frame that places them in pixels.
#pragma once

#include <cmath>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/render/VectorFill.h"

namespace pm::vector_fill {

struct Cubic {
    glm::vec2 p0, p1, p2, p3;
};

// Start points closer than this (outline units, on both axes) are one point: the end entry of a
// path builder's part sits there and draws nothing.
inline constexpr float kSamePointEpsilon = 1e-4f;

inline bool SamePoint(glm::vec2 a, glm::vec2 b) {
    return std::abs(a.x - b.x) <= kSamePointEpsilon && std::abs(a.y - b.y) <= kSamePointEpsilon;
}

inline glm::vec2 CubicAt(const Cubic& c, float t) {
    const float u = 1.0f - t;
    return c.p0 * (u * u * u) + c.p1 * (3.0f * u * u * t) + c.p2 * (3.0f * u * t * t) + c.p3 * (t * t * t);
}

// The curves the fill draws, in outline units. A straight edge becomes a cubic with its controls
// on the line, so one code path handles both. `closed` adds the edge from the last start point
// back to the first.
void CollectContour(const Outline& outline, bool closed, std::vector<Cubic>& out);

bool AllFinite(const Outline& outline);

// Exact bounds: end points and the curves' extreme points, not their controls.
OutlineBox CurvesBounds(const std::vector<Cubic>& curves);

// Where a contour lands in its sprite: the box it fills, the texture size, the scale and the
// outline point drawn at pixel (kVectorSpritePadding, kVectorSpritePadding).
struct SpriteFrame {
    OutlineBox box;
    int width = 0;
    int height = 0;
    float scale = 1.0f;      // pixels per outline unit
    glm::vec2 origin{0.0f};  // outline point at pixel (padding, padding)

    glm::vec2 ToPixels(glm::vec2 p) const {
        return (p - origin) * scale + glm::vec2(static_cast<float>(kVectorSpritePadding));
    }
};

// The frame of `box` grown by `grow` outline units on every side. False (an assertion in debug
// builds) for a scale that is not positive or a texture beyond kMaxVectorSpriteSide.
bool MakeFrame(const OutlineBox& box, float grow, float pixelsPerOutlineUnit, SpriteFrame& frame);

// The 0 × 0 sprite returned on bad input.
VectorSprite EmptySprite();

// A transparent sprite of the frame's size with its pivot and corner set.
VectorSprite SpriteFor(const SpriteFrame& frame);

}  // namespace pm::vector_fill
