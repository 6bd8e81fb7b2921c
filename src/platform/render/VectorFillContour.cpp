/*
 * Turns an outline into plain cubic curves, measures them and places them in a pixel frame.
 * CollectContour comes first, CurvesBounds takes its curves, MakeFrame turns the box into a
 * texture size and origin, and SpriteFor allocates a matching sprite. Coordinates stay in outline
 * units until SpriteFrame::ToPixels converts them. Nothing here is shared between calls.
 */
#include "platform/render/VectorFillContour.h"

#include <algorithm>
#include <cassert>
#include <memory>

#include <glm/common.hpp>

namespace pm {
namespace vector_fill {

using glm::vec2;

void CollectContour(const Outline& outline, bool closed, std::vector<Cubic>& out) {
    out.clear();
    const std::size_t n = outline.size();
    // Each curve ends at the next entry's start, so the last entry gives only its p0, and fewer
    // than two entries give no curves.
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const PathSegment& s = outline[k];
        const vec2 next = outline[k + 1].p0;
        if (SamePoint(s.p0, next)) {
            continue;  // an end entry; see VectorFill.h
        }
        out.push_back({s.p0, s.p1, s.p2, next});
    }
    if (closed && n >= 2 && !SamePoint(outline[n - 1].p0, outline[0].p0)) {
        const vec2 a = outline[n - 1].p0;
        const vec2 b = outline[0].p0;
        // Controls at one and two thirds make the straight edge run at constant speed: from 0 to 3
        // they sit at 1 and 2.
        out.push_back({a, a + (b - a) / 3.0f, a + (b - a) * (2.0f / 3.0f), b});
    }
}

bool AllFinite(const Outline& outline) {
    for (const PathSegment& s : outline) {
        for (vec2 p : {s.p0, s.p1, s.p2}) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                return false;
            }
        }
    }
    return true;
}

namespace {
void Include(OutlineBox& box, vec2 p) {
    box.min = glm::min(box.min, p);
    box.max = glm::max(box.max, p);
}
}  // namespace

OutlineBox CurvesBounds(const std::vector<Cubic>& curves) {
    OutlineBox box;
    if (curves.empty()) {
        return box;
    }
    box.min = box.max = curves.front().p0;
    for (const Cubic& c : curves) {
        Include(box, c.p0);
        Include(box, c.p3);
        // Extremes where one coordinate's derivative vanishes: a t² + b t + c = 0 with the
        // derivative's Bernstein coefficients (divided by 3).
        for (int axis = 0; axis < 2; ++axis) {
            const float d0 = c.p1[axis] - c.p0[axis];
            const float d1 = c.p2[axis] - c.p1[axis];
            const float d2 = c.p3[axis] - c.p2[axis];
            const float a = d0 - 2.0f * d1 + d2;
            const float b = 2.0f * (d1 - d0);
            const float k = d0;
            float roots[2];
            int count = 0;
            // Without a square term the equation is linear. Coordinates 0, 1, 1, 0 give a = 0, b =
            // -2, k = 1, so the root is 0.5 and the extreme 0.75.
            if (std::abs(a) < 1e-12f) {
                if (std::abs(b) > 1e-12f) {
                    roots[count++] = -k / b;
                }
            } else {
                const float disc = b * b - 4.0f * a * k;
                if (disc >= 0.0f) {
                    const float r = std::sqrt(disc);
                    roots[count++] = (-b + r) / (2.0f * a);
                    roots[count++] = (-b - r) / (2.0f * a);
                }
            }
            for (int i = 0; i < count; ++i) {
                // The end points are already in the box, and roots outside the range lie off the
                // curve.
                if (roots[i] > 0.0f && roots[i] < 1.0f) {
                    Include(box, CubicAt(c, roots[i]));
                }
            }
        }
    }
    return box;
}

bool MakeFrame(const OutlineBox& box, float grow, float pixelsPerOutlineUnit, SpriteFrame& frame) {
    const bool scaleOk = std::isfinite(pixelsPerOutlineUnit) && pixelsPerOutlineUnit > 0.0f;
    assert(scaleOk && "pixelsPerOutlineUnit must be positive");
    if (!scaleOk) {
        return false;
    }
    frame.box = box;
    frame.scale = pixelsPerOutlineUnit;
    // The growth moves the origin and size only; frame.box keeps the ungrown bounds.
    frame.origin = box.min - vec2(grow);
    const vec2 size = (box.size() + vec2(2.0f * grow)) * pixelsPerOutlineUnit;
    // A hair of tolerance so that float noise in an exact size does not add a column.
    const double w = std::ceil(static_cast<double>(size.x) - 1e-3) + 2.0 * kVectorSpritePadding;
    const double h = std::ceil(static_cast<double>(size.y) - 1e-3) + 2.0 * kVectorSpritePadding;
    // Compared as doubles, before the casts: a huge size would overflow int, and a NaN fails the
    // comparison too.
    const bool sizeOk = w <= kMaxVectorSpriteSide && h <= kMaxVectorSpriteSide;
    assert(sizeOk && "vector sprite too large: check pixelsPerOutlineUnit");
    if (!sizeOk) {
        return false;
    }
    frame.width = static_cast<int>(std::max(w, 1.0));
    frame.height = static_cast<int>(std::max(h, 1.0));
    return true;
}

VectorSprite EmptySprite() {
    return {std::make_shared<Texture>(0, 0, TextureFormat::RGBA32), {}, {}};
}

VectorSprite SpriteFor(const SpriteFrame& frame) {
    VectorSprite sprite;
    sprite.texture = std::make_shared<Texture>(frame.width, frame.height, TextureFormat::RGBA32);
    // The pivot is the pixel where the outline's own (0, 0) lands, which may lie outside the
    // texture.
    sprite.pivotPixels = frame.ToPixels(vec2(0.0f));
    sprite.minCorner = frame.origin;
    return sprite;
}

}  // namespace vector_fill

OutlineBox OutlineBounds(const Outline& outline) {
    std::vector<vector_fill::Cubic> curves;
    vector_fill::CollectContour(outline, true, curves);
    return vector_fill::CurvesBounds(curves);
}

}  // namespace pm
