// The vector fill done by cairo: the reference fill the tests compare the fast fill with, and
// the soft strokes of highlight sprites (few, small and made once, where cairo's cost is no
// matter).
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

#include <cairo.h>

#include "platform/render/VectorFill.h"
#include "platform/render/VectorFillContour.h"
#include "platform/render/VectorFillRaster.h"
#include "platform/render/VectorFillSampler.h"

namespace pm {

using glm::vec2;
using namespace vector_fill;

namespace {

// Owns one cairo surface. On failure cairo hands back a surface in an error state rather than
// null, so destroying it is still correct, but its pixels may be touched only after ok() has
// returned true. Copying is barred because two owners would each drop the same reference.
struct CairoSurface {
    cairo_surface_t* surface = nullptr;
    explicit CairoSurface(cairo_surface_t* s) : surface(s) {}
    ~CairoSurface() { cairo_surface_destroy(surface); }
    CairoSurface(const CairoSurface&) = delete;
    CairoSurface& operator=(const CairoSurface&) = delete;
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
};

// Owns a drawing context. The callers below keep it in an inner block, so that it is gone before
// the surface's pixels are read.
struct CairoContext {
    cairo_t* cr;
    explicit CairoContext(cairo_surface_t* s) : cr(cairo_create(s)) {}
    ~CairoContext() { cairo_destroy(cr); }
    CairoContext(const CairoContext&) = delete;
    CairoContext& operator=(const CairoContext&) = delete;
};

// Replaces the context's current path with the curves in pixels. A new subpath starts only where a
// curve does not begin at the previous one's end; otherwise the pen carries on, so a stroke gets a
// join there instead of two caps. Closing joins the last subpath's end to its start.
void AddCurves(cairo_t* cr, const SpriteFrame& frame, const std::vector<Cubic>& curves, bool closed) {
    cairo_new_path(cr);
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const Cubic& c = curves[i];
        const vec2 p0 = frame.ToPixels(c.p0);
        if (i == 0 || !SamePoint(curves[i - 1].p3, c.p0)) {
            cairo_move_to(cr, p0.x, p0.y);
        }
        const vec2 p1 = frame.ToPixels(c.p1);
        const vec2 p2 = frame.ToPixels(c.p2);
        const vec2 p3 = frame.ToPixels(c.p3);
        cairo_curve_to(cr, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    }
    if (closed && !curves.empty()) {
        cairo_close_path(cr);
    }
}

}  // namespace

// Builds the contour and its frame, copies the fill into a cairo surface, paints it through the
// path, then converts the result back to straight alpha. An empty fill, a non-finite outline, a
// refused frame or a failed surface all give the empty sprite.
VectorSprite FillOutlineWithCairo(const Outline& outline, const Texture& fill, const FillTransform& m,
                                  float pixelsPerOutlineUnit) {
    if (fill.empty() || !AllFinite(outline)) {
        return EmptySprite();
    }
    std::vector<Cubic> curves;
    CollectContour(outline, true, curves);
    SpriteFrame frame;
    if (!MakeFrame(CurvesBounds(curves), 0.0f, pixelsPerOutlineUnit, frame)) {
        return EmptySprite();
    }
    VectorSprite sprite = SpriteFor(frame);

    // The fill in cairo's premultiplied native-endian ARGB; rows keep their order (bottom-up), so
    // cairo's y is the fill's pixel row, as the sample map expects.
    CairoSurface source(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, fill.width(), fill.height()));
    // cairo clears a new image surface to zero, so pixels the path does not reach keep alpha 0.
    CairoSurface target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame.width, frame.height));
    if (!source.ok() || !target.ok()) {
        return EmptySprite();
    }
    {
        std::uint8_t* data = cairo_image_surface_get_data(source.surface);
        // The stride is in bytes and may exceed four times the width, so each row is addressed
        // through it.
        const int stride = cairo_image_surface_get_stride(source.surface);
        for (int y = 0; y < fill.height(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
            for (int x = 0; x < fill.width(); ++x) {
                const Color32 c = fill.GetPixel(x, y);
                row[x] = (static_cast<std::uint32_t>(c.a) << 24) | (MulDiv255(c.r, c.a) << 16) |
                         (MulDiv255(c.g, c.a) << 8) | MulDiv255(c.b, c.a);
            }
        }
        // cairo must be told that its pixels were written behind its back, or it may draw from
        // stale data.
        cairo_surface_mark_dirty(source.surface);
    }
    {
        CairoContext context(target.surface);
        cairo_t* cr = context.cr;
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source.surface);
        // cairo's pattern matrix maps device space to pattern space: the sample map without its
        // pixel-centre shifts.
        const SampleMap s = MakeSampleMap(frame, m, fill.width(), fill.height());
        cairo_matrix_t matrix;
        // The sample map counts pixel centres as whole numbers, cairo as halves: hence half a
        // pixel off the device position and half a pixel onto the result. With xx = 2, xy = 0 and
        // x0 = 0 the shift is 0.5 - 1 = -0.5, and device centre 0.5 maps to 2 * 0.5 - 0.5 = 0.5,
        // the centre of fill pixel 0.
        cairo_matrix_init(&matrix, s.xx, s.yx, s.xy, s.yy, s.x0 + 0.5 - 0.5 * (s.xx + s.xy),
                          s.y0 + 0.5 - 0.5 * (s.yx + s.yy));
        cairo_pattern_set_matrix(pattern, &matrix);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
        // Samples beyond the fill repeat its edge pixels; cairo's default would fade them to
        // transparent.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, pattern);
        // The context holds its own reference by now, so this drops only ours.
        cairo_pattern_destroy(pattern);
        cairo_set_tolerance(cr, kReferenceTolerancePx);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        AddCurves(cr, frame, curves, true);
        cairo_fill(cr);
    }
    // Pending drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(target.surface);

    const std::uint8_t* data = cairo_image_surface_get_data(target.surface);
    const int stride = cairo_image_surface_get_stride(target.surface);
    // The sprite's rows are written back to back, four bytes a pixel, so out runs on across rows
    // while cairo's rows go by stride.
    std::uint8_t* out = sprite.texture->mutableData();
    for (int y = 0; y < frame.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < frame.width; ++x, out += 4) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            // Besides clearing the pixel, this keeps the division below from meeting a zero alpha.
            if (a == 0) {
                StorePixel(out, 0, 0, 0, 0);
                continue;
            }
            // Undoes the premultiplication, rounding to nearest: c = 100 at a = 128 gives (25500 +
            // 64) / 128 = 199. The cap holds a colour that rounding left just above its alpha
            // within a byte.
            auto straight = [a](std::uint32_t c) {
                return std::min<std::uint32_t>(255u, (c * 255u + a / 2) / a);
            };
            StorePixel(out, straight((p >> 16) & 255u), straight((p >> 8) & 255u), straight(p & 255u), a);
        }
    }
    sprite.texture->MarkChanged();
    return sprite;
}

// Draws a white sprite whose alpha is the stroke's soft coverage. Bad arguments give the empty
// sprite, whereas a contour without curves or a failed mask gives a transparent sprite that still
// has its frame's size and pivot.
VectorSprite StrokeOutline(const Outline& outline, float pixelsPerOutlineUnit, float lineWidthUnits,
                           float softnessUnits, bool closed) {
    const bool argsOk = AllFinite(outline) && std::isfinite(lineWidthUnits) && std::isfinite(softnessUnits) &&
                        lineWidthUnits >= 0.0f && softnessUnits >= 0.0f;
    assert(argsOk && "StrokeOutline: bad outline or width");
    if (!argsOk) {
        return EmptySprite();
    }
    std::vector<Cubic> curves;
    CollectContour(outline, closed, curves);
    // Half the widest line the strokes can approach, so the round caps and joins stay inside the
    // frame.
    const float outerHalf = 0.5f * (lineWidthUnits + softnessUnits);
    SpriteFrame frame;
    if (!MakeFrame(CurvesBounds(curves), outerHalf, pixelsPerOutlineUnit, frame)) {
        return EmptySprite();
    }
    VectorSprite sprite = SpriteFor(frame);
    if (curves.empty()) {
        return sprite;
    }

    CairoSurface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, frame.width, frame.height));
    if (!mask.ok()) {
        return sprite;
    }
    {
        CairoContext context(mask.surface);
        cairo_t* cr = context.cr;
        cairo_set_tolerance(cr, kFlatteningTolerancePx);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        AddCurves(cr, frame, curves, closed);
        // The soft edge is a stack of strokes, each adding 1/k of the alpha, their widths spread
        // evenly over lineWidth ± softness: alpha falls in k steps (smoothed by anti-aliasing)
        // from 1 inside lineWidth − softness to 0 outside lineWidth + softness.
        const float softPx = softnessUnits * frame.scale;
        // One step per pixel of softness, rounded up: 2.3 pixels give 3 steps. Zero softness gives
        // a single stroke of full alpha at exactly the line width.
        const int k = std::clamp(static_cast<int>(std::ceil(softPx)), 1, 16);
        // Plain blending would not sum the steps: two strokes of alpha 0.5 would reach 0.75
        // instead of 1.
        cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
        cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 1.0 / k);
        for (int i = 0; i < k; ++i) {
            // Widest first. With width 4, softness 4 and k = 4 the widths are 7, 5, 3 and 1.
            const float widthUnits = lineWidthUnits + softnessUnits * (1.0f - (2.0f * i + 1.0f) / k);
            // A softness above the line width makes the inner widths zero or negative. Width 1
            // with softness 4 and k = 4 gives 4, 2, 0 and -2: two strokes are left out and alpha
            // peaks at 2/4.
            if (widthUnits <= 0.0f) {
                continue;
            }
            cairo_set_line_width(cr, widthUnits * frame.scale);
            // The path has to survive for the next, narrower stroke.
            cairo_stroke_preserve(cr);
        }
    }
    cairo_surface_flush(mask.surface);
    const std::uint8_t* data = cairo_image_surface_get_data(mask.surface);
    const int stride = cairo_image_surface_get_stride(mask.surface);
    std::uint8_t* out = sprite.texture->mutableData();
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* row = data + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < frame.width; ++x, out += 4) {
            // Colour stays white even where alpha is 0, so filtering the sprite does not darken
            // its edge.
            StorePixel(out, 255, 255, 255, row[x]);
        }
    }
    sprite.texture->MarkChanged();
    return sprite;
}

}  // namespace pm
