// Small value types shared by the UI toolkit: rectangles in canvas units, the nine alignment
// positions and 2D affine helpers.
//
// Canvas units are the reference resolution's pixels (1080 × 1920 by default) with the origin at
// the canvas's bottom-left corner and y pointing up; the canvas's scale factor turns them into
// window pixels. Window pixels, as in ScreenRect and the pointer events, count y down from the
// top-left corner.
#pragma once

#include <algorithm>
#include <array>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace pm::ui {

struct RectF {
    float x = 0.0f;  // left edge
    float y = 0.0f;  // bottom edge
    float w = 0.0f;
    float h = 0.0f;

    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + w, y + h}; }
    glm::vec2 size() const { return {w, h}; }
    glm::vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + w && p.y <= y + h; }

    static RectF FromMinMax(glm::vec2 lo, glm::vec2 hi) { return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}; }
    // The overlap; an empty overlap has zero width or height.
    static RectF Intersect(const RectF& a, const RectF& b) {
        const glm::vec2 lo = glm::max(a.min(), b.min());
        const glm::vec2 hi = glm::max(lo, glm::min(a.max(), b.max()));
        return FromMinMax(lo, hi);
    }

    friend bool operator==(const RectF&, const RectF&) = default;
};

// Where content sits inside a rectangle (text, layout children). Values are stable: rows from
// the top, columns from the left.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// 0, 0.5 or 1: the fraction of spare width left of the content.
inline float AnchorFractionX(TextAnchor a) {
    return static_cast<float>(static_cast<int>(a) % 3) * 0.5f;
}
// 0, 0.5 or 1: the fraction of spare height above the content.
inline float AnchorFractionFromTop(TextAnchor a) {
    return static_cast<float>(static_cast<int>(a) / 3) * 0.5f;
}

inline glm::vec2 Apply(const glm::mat3& m, glm::vec2 p) {
    return glm::vec2(m * glm::vec3(p, 1.0f));
}

inline std::array<glm::vec2, 4> Corners(const RectF& r) {
    return {glm::vec2{r.x, r.y}, glm::vec2{r.x + r.w, r.y}, glm::vec2{r.x + r.w, r.y + r.h},
            glm::vec2{r.x, r.y + r.h}};
}

// The axis-aligned bounds of a rectangle carried through `m`.
inline RectF TransformBounds(const glm::mat3& m, const RectF& r) {
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const glm::vec2& c : Corners(r)) {
        const glm::vec2 p = Apply(m, c);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return RectF::FromMinMax(lo, hi);
}

}  // namespace pm::ui
