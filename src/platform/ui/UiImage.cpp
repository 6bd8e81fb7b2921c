/*
 * Builds the triangles for sprites, shadows and raw textures in the rect's local space. An image
 * first becomes a list of textured rectangles, one for a plain sprite or up to nine for a sliced
 * one, and the fill then cuts that list, by cropping for linear fills or by clipping polygons for
 * radial ones. Positions and texture fractions are cut together, so a partial fill reveals the
 * picture instead of squeezing it. Sizes in canvas units come from sprite pixels times the
 * reference pixels per unit over the sprite's own.
 */
#include "platform/ui/UiImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiRect.h"

namespace pm::ui {

namespace {

// An axis-aligned piece with its texture fractions. Linear fills keep this form; radial fills turn
// it into a polygon.
struct Quad {
    RectF pos;
    glm::vec2 uvMin;  // at pos's lower-left
    glm::vec2 uvMax;  // at pos's upper-right
};

// Falls back to 100, the same default as DrawContext, when the object has no rect or is not on a
// canvas.
float ReferencePpu(const Component& c) {
    const UiRect* r = c.gameObject().GetComponent<UiRect>();
    const Canvas* canvas = r ? r->canvas() : nullptr;
    return canvas ? canvas->referencePixelsPerUnit : 100.0f;
}

// Keeps the part of `q` between lo and hi along `axis`.
bool Crop(Quad& q, int axis, float lo, float hi) {
    const float p0 = q.pos.min()[axis];
    const float p1 = q.pos.max()[axis];
    const float a = std::max(p0, lo);
    const float b = std::min(p1, hi);
    // Nothing is left, and q is unchanged. Past this point p1 is greater than p0, so the divisions
    // by span are sound.
    if (b <= a) {
        return false;
    }
    const float span = p1 - p0;
    const float u0 = q.uvMin[axis];
    const float u1 = q.uvMax[axis];
    glm::vec2 lo2 = q.pos.min();
    glm::vec2 hi2 = q.pos.max();
    lo2[axis] = a;
    hi2[axis] = b;
    // Moves the texture fractions in proportion to the cut. A piece from 0 to 100 with fractions 0
    // to 0.5, cropped to start at 25, starts at fraction 0.125.
    q.uvMin[axis] = u0 + (a - p0) / span * (u1 - u0);
    q.uvMax[axis] = u0 + (b - p0) / span * (u1 - u0);
    q.pos = RectF::FromMinMax(lo2, hi2);
    return true;
}

// Corners run counter-clockwise from the lower-left with y up, in the outline order that clipping
// and the fan in AddConvex need.
std::vector<UiVertex> QuadPolygon(const Quad& q) {
    const RectF& r = q.pos;
    return {{{r.x, r.y}, {q.uvMin.x, q.uvMin.y}, Color::white},
            {{r.x + r.w, r.y}, {q.uvMax.x, q.uvMin.y}, Color::white},
            {{r.x + r.w, r.y + r.h}, {q.uvMax.x, q.uvMax.y}, Color::white},
            {{r.x, r.y + r.h}, {q.uvMin.x, q.uvMax.y}, Color::white}};
}

// Sutherland–Hodgman against the half-plane dot(p - origin, normal) >= 0.
std::vector<UiVertex> ClipHalfPlane(const std::vector<UiVertex>& poly, glm::vec2 origin, glm::vec2 normal) {
    std::vector<UiVertex> out;
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const UiVertex& a = poly[i];
        const UiVertex& b = poly[(i + 1) % n];
        const float da = glm::dot(a.position - origin, normal);
        const float db = glm::dot(b.position - origin, normal);
        if (da >= 0.0f) {
            out.push_back(a);
        }
        // The edge crosses the line, so the crossing point is added. The two distances lie on
        // different sides, so da - db cannot be zero: with da 3 and db -1, t is 0.75. Taking a's
        // colour is enough because the polygons here are all white.
        if ((da >= 0.0f) != (db >= 0.0f)) {
            const float t = da / (da - db);
            UiVertex v;
            v.position = a.position + (b.position - a.position) * t;
            v.uv = a.uv + (b.uv - a.uv) * t;
            v.color = a.color;
            out.push_back(v);
        }
    }
    return out;
}

// The nine pieces of a sliced sprite over `area`; `perPixel` is canvas units per border pixel.
std::vector<Quad> SlicedQuads(const Sprite& sprite, const Texture& tex, const RectF& area, float perPixel,
                              bool fillCenter) {
    const float tw = static_cast<float>(tex.width());
    const float th = static_cast<float>(tex.height());
    const PixelRect& sr = sprite.rect;
    const glm::vec4& b = sprite.border;
    // The border is stored as left, bottom, right, top in sprite pixels.
    float left = b.x * perPixel, bottom = b.y * perPixel, right = b.z * perPixel, top = b.w * perPixel;
    // A rect smaller than its corners shrinks them evenly.
    if (left + right > area.w && left + right > 0.0f) {
        // Borders of 30 and 30 in a width of 40 give k = 2/3 and become 20 each, leaving the
        // middle column without width.
        const float k = area.w / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top > area.h && bottom + top > 0.0f) {
        const float k = area.h / (bottom + top);
        bottom *= k;
        top *= k;
    }
    const float xs[4] = {area.x, area.x + left, area.x + area.w - right, area.x + area.w};
    const float ys[4] = {area.y, area.y + bottom, area.y + area.h - top, area.y + area.h};
    // Texture cuts use the unscaled border, so a shrunk corner still shows its whole corner of the
    // sprite.
    const float us[4] = {sr.x / tw, (sr.x + b.x) / tw, (sr.x + sr.w - b.z) / tw, (sr.x + sr.w) / tw};
    const float vs[4] = {sr.y / th, (sr.y + b.y) / th, (sr.y + sr.h - b.w) / th, (sr.y + sr.h) / th};
    std::vector<Quad> quads;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // Skips columns and rows without extent, such as those of a zero border, as well as
            // the centre when it is not wanted.
            if ((!fillCenter && i == 1 && j == 1) || xs[i + 1] - xs[i] <= 0.0f || ys[j + 1] - ys[j] <= 0.0f) {
                continue;
            }
            quads.push_back({RectF::FromMinMax({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}),
                             {us[i], vs[j]},
                             {us[i + 1], vs[j + 1]}});
        }
    }
    return quads;
}

// Cuts the pieces to a pie slice around the centre of the whole area, so the nine pieces of a
// sliced sprite share one pivot. Origins 0 to 3 start at the bottom, right, top and left; other
// values are clamped into that range. An amount of 0.6 sweeps 216 degrees, made of sectors of 90,
// 90 and 36.
void EmitRadial(UiMesh& mesh, const std::vector<Quad>& quads, const RectF& area, float amount, int origin,
                bool clockwise) {
    static constexpr float kStartDeg[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
    const float start = glm::radians(kStartDeg[std::clamp(origin, 0, 3)]);
    const float dir = clockwise ? -1.0f : 1.0f;
    const float sweep = glm::radians(360.0f) * amount;
    const glm::vec2 c = area.center();
    const float quarter = glm::radians(90.0f);
    // Each sector spans at most a quarter turn, so it is the overlap of two half-planes.
    for (int k = 0; k < 4; ++k) {
        const float from = quarter * static_cast<float>(k);
        if (from >= sweep) {
            break;
        }
        const float to = std::min(sweep, quarter * static_cast<float>(k + 1));
        const float a0 = start + dir * from;
        const float a1 = start + dir * to;
        // Both normals point into the sector: n0 along the sweep at its first edge, n1 back
        // against it at its last. Multiplying by dir keeps this true for clockwise fills.
        const glm::vec2 n0 = dir * glm::vec2(-std::sin(a0), std::cos(a0));
        const glm::vec2 n1 = -dir * glm::vec2(-std::sin(a1), std::cos(a1));
        for (const Quad& q : quads) {
            auto poly = ClipHalfPlane(QuadPolygon(q), c, n0);
            poly = ClipHalfPlane(poly, c, n1);
            mesh.AddConvex(poly);
        }
    }
}

}  // namespace

glm::vec2 Image::nativeSize() const {
    if (!sprite) {
        return {0.0f, 0.0f};
    }
    // A 200 pixel wide sprite at 200 pixels per unit is 100 canvas units wide under a reference of
    // 100. The lower bound avoids dividing by zero.
    const float perPixel = ReferencePpu(*this) / std::max(sprite->pixelsPerUnit, 1e-4f);
    return glm::vec2(static_cast<float>(sprite->rect.w), static_cast<float>(sprite->rect.h)) * perPixel;
}

void Image::SetNativeSize() {
    UiRect& r = EnsureRect(gameObject());
    const glm::vec2 size = nativeSize();
    r.SetSizeWithCurrentAnchors(0, size.x);
    r.SetSizeWithCurrentAnchors(1, size.y);
}

LayoutSizes Image::layoutSizes(int axis) const {
    if (!sprite) {
        return {0.0f, 0.0f, -1.0f};
    }
    // A sliced image asks just for the room its two opposite borders take, since the middle
    // stretches. Borders of 12 and 12 at one unit per pixel give 24. The scale must match the one
    // in BuildMesh, multiplier included.
    if (type == Type::Sliced) {
        const float perPixel =
            ReferencePpu(*this) / std::max(sprite->pixelsPerUnit * pixelsPerUnitMultiplier, 1e-4f);
        const float border =
            axis == 0 ? sprite->border.x + sprite->border.z : sprite->border.y + sprite->border.w;
        return {0.0f, border * perPixel, -1.0f};
    }
    return {0.0f, nativeSize()[axis], -1.0f};
}

void Image::Populate(UiMesh& mesh, const RectF& rect, const DrawContext& context) {
    BuildMesh(mesh, rect, context.referencePixelsPerUnit);
}

void Image::BuildMesh(UiMesh& mesh, const RectF& drawRect, float referencePixelsPerUnit) const {
    if (drawRect.w <= 0.0f || drawRect.h <= 0.0f) {
        return;
    }
    const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    if (fillMethod != FillMethod::None && amount <= 0.0f) {
        return;
    }
    std::vector<Quad> quads;
    RectF area = drawRect;
    const Texture* tex = texture();
    // Without a usable texture the rectangle is still emitted, and the fill below still applies to
    // it, so a plain bar can show progress.
    if (!sprite || !tex || tex->empty()) {
        quads.push_back({area, {0.0f, 0.0f}, {1.0f, 1.0f}});
    } else {
        const float tw = static_cast<float>(tex->width());
        const float th = static_cast<float>(tex->height());
        const PixelRect& sr = sprite->rect;
        const glm::vec2 uv0(sr.x / tw, sr.y / th);
        const glm::vec2 uv1((sr.x + sr.w) / tw, (sr.y + sr.h) / th);
        const glm::vec4& b = sprite->border;
        // A sliced image whose sprite has no border is drawn as a plain one, and then honours
        // preserveAspect too.
        const bool sliced = type == Type::Sliced && (b.x > 0 || b.y > 0 || b.z > 0 || b.w > 0);
        if (!sliced) {
            if (preserveAspect && sr.w > 0 && sr.h > 0) {
                const float aspect = static_cast<float>(sr.w) / static_cast<float>(sr.h);
                // Shrinks the longer side and centres the result. A square sprite in a 300 by 100
                // rect becomes 100 by 100 with 100 spare on each side. The fill then measures from
                // this smaller area, not from the rect.
                if (area.w / area.h > aspect) {
                    const float w = area.h * aspect;
                    area = {area.x + (area.w - w) * 0.5f, area.y, w, area.h};
                } else {
                    const float h = area.w / aspect;
                    area = {area.x, area.y + (area.h - h) * 0.5f, area.w, h};
                }
            }
            quads.push_back({area, uv0, uv1});
        } else {
            const float perPixel =
                referencePixelsPerUnit / std::max(sprite->pixelsPerUnit * pixelsPerUnitMultiplier, 1e-4f);
            quads = SlicedQuads(*sprite, *tex, area, perPixel, fillCenter);
        }
    }

    // A full fill needs no cutting, so it takes the same path as no fill.
    if (fillMethod == FillMethod::None || amount >= 1.0f) {
        for (const Quad& q : quads) {
            mesh.AddQuad(q.pos, q.uvMin, q.uvMax);
        }
        return;
    }
    if (fillMethod == FillMethod::Radial360) {
        EmitRadial(mesh, quads, area, amount, fillOrigin, fillClockwise);
        return;
    }
    const int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
    const float lo = area.min()[axis];
    const float span = area.size()[axis];
    const bool fromMax = fillOrigin == 1;
    // The kept range is a to c. For an area from 10 to 110 with amount 0.25, origin 1 keeps 85 to
    // 110, and another origin keeps 10 to 35.
    const float a = fromMax ? lo + span * (1.0f - amount) : lo;
    const float c = fromMax ? lo + span : lo + span * amount;
    // Copied because Crop edits its argument. Pieces wholly outside the range drop out; the
    // borders of a sliced sprite are cut off rather than rescaled.
    for (Quad q : quads) {
        if (Crop(q, axis, a, c)) {
            mesh.AddQuad(q.pos, q.uvMin, q.uvMax);
        }
    }
}

// Shadows start out ignoring the pointer, so their enlarged area does not catch hits around a
// widget.
Shadow::Shadow() {
    color = {0.0f, 0.0f, 0.0f, 0.28f};
    raycastTarget = false;
}

void Shadow::Populate(UiMesh& mesh, const RectF& rect, const DrawContext& context) {
    const Texture* tex = texture();
    if (!tex || tex->empty() || rect.w <= 0.0f || rect.h <= 0.0f) {
        return;
    }
    // Grows by spread on all four sides, then shifts by offset: a width of 100 with spread 8
    // becomes 116. The sprite's border keeps its scale while the middle stretches.
    const RectF grown{rect.x - spread + offset.x, rect.y - spread + offset.y, rect.w + 2.0f * spread,
                      rect.h + 2.0f * spread};
    const float perPixel = context.referencePixelsPerUnit / std::max(sprite->pixelsPerUnit, 1e-4f);
    for (const Quad& q : SlicedQuads(*sprite, *tex, grown, perPixel, true)) {
        mesh.AddQuad(q.pos, q.uvMin, q.uvMax);
    }
}

// Unlike Image, draws nothing without a texture. uvRect selects the part shown, in texture
// fractions: x 0.5 with width 0.5 is the right half.
void RawImage::Populate(UiMesh& mesh, const RectF& rect, const DrawContext&) {
    if (!textureRef || rect.w <= 0.0f || rect.h <= 0.0f) {
        return;
    }
    mesh.AddQuad(rect, uvRect.min(), uvRect.max());
}

}  // namespace pm::ui
