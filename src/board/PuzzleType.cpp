#include "board/PuzzleType.h"

#include <array>
#include <cmath>
#include <mutex>
#include <optional>

#include <glm/trigonometric.hpp>

#include "board/PieceHighlights.h"
#include "board/PieceShapes.h"
#include "board/PuzzlePiece.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/VectorFill.h"

namespace pm {

glm::vec2 PuzzleType::ReversableDot(float x, float y, int reverse, int axis, float axisFlatValue) {
    return pm::ReversableDot(x, y, reverse, axis, axisFlatValue);
}

Outline Type1Puzzle::CreatePuzzleShape(EdgeStateArray& states, int factor) {
    return CreateType1Shape(states, factor);
}
Outline Type2Puzzle::CreatePuzzleShape(EdgeStateArray& states, int factor) {
    return CreateType2Shape(states, factor);
}
Outline Type3Puzzle::CreatePuzzleShape(EdgeStateArray& states, int factor) {
    return CreateType3Shape(states, factor);
}
Outline Type4Puzzle::CreatePuzzleShape(EdgeStateArray& states, int factor) {
    return CreateType4Shape(states, factor);
}

void PuzzleType::ApplyHighlights(const EdgeStateArray& states, PuzzlePiece& pp) {
    for (int i = 0; i < static_cast<int>(states.size()) && i < static_cast<int>(pp.highlights.size()); ++i) {
        SpriteRenderer* h = pp.highlights[static_cast<std::size_t>(i)];
        const HighlightChange change =
            HighlightForSide(variantIndex(), i, states[static_cast<std::size_t>(i)]);
        switch (change.sprite) {
            case HighlightSprite::Outer:
                h->sprite = outerHightlight;
                break;
            case HighlightSprite::Inner:
                h->sprite = innerHighlight;
                break;
            case HighlightSprite::Flat:
                h->sprite = flatHighlight;
                break;
            case HighlightSprite::Unchanged:
                break;
        }
        Transform& t = h->transform();
        if (change.localPosition) {
            t.SetLocalPosition({change.localPosition->x, change.localPosition->y, 0.0f});
        }
        if (change.localAngleDeg) {
            t.SetLocalRotation(Transform::AngleZ(*change.localAngleDeg));
        }
        if (change.localScale) {
            t.SetLocalScale(*change.localScale);
        }
        if (change.colour) {
            h->color = {change.colour->r, change.colour->g, change.colour->b, change.colour->a};
        }
    }
}

namespace {

// Highlight art is drawn at this density: outline units (100 per sprite unit) to pixels.
constexpr float kHighlightPixelsPerUnit = 2.0f;
constexpr float kHighlightWidth = 2.6f;     // outline units
constexpr float kHighlightSoftness = 2.2f;  // outline units
constexpr float kHighlightInset = 1.4f;     // toward the piece's inside, outline units

// The segments of one side of a variant's outline, as a piece with `states` draws it, ending
// with an entry that holds the side's end point. A point belongs to a side when it lies in that
// side's quarter of the plane (corners belong to both of their sides).
Outline SideCurve(int variant, int side, int state) {
    EdgeStateArray states{0, 0, 0, 0};
    states[static_cast<std::size_t>(side)] = state;
    const Outline whole = CreatePuzzleShape(variant, states, 3);
    auto onSide = [side](glm::vec2 p) {
        constexpr float kEps = 1e-3f;
        switch (side) {
            case 0:
                return -p.y >= std::fabs(p.x) - kEps;
            case 1:
                return p.x >= std::fabs(p.y) - kEps;
            case 2:
                return p.y >= std::fabs(p.x) - kEps;
            default:
                return -p.x >= std::fabs(p.y) - kEps;
        }
    };
    Outline out;
    const std::size_t n = whole.size();
    for (std::size_t i = 0; i < n; ++i) {
        PathSegment seg = whole[i];
        const glm::vec2 next = whole[(i + 1) % n].p0;
        if (glm::length(next - seg.p0) < 1e-4f || !onSide(seg.p0) || !onSide(next)) {
            continue;
        }
        if (i + 1 == n) {
            // The closing edge of the outline is straight.
            seg.p1 = seg.p0;
            seg.p2 = next;
        }
        if (!out.empty() && glm::length(out.back().p0 - seg.p0) < 1e-4f) {
            out.back() = seg;
        } else {
            out.push_back(seg);
        }
        out.push_back({next, next, next});
    }
    // Drop the end entries that the next curve starts from, keeping only the last one.
    Outline joined;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool endEntry = out[i].p1 == out[i].p0 && out[i].p2 == out[i].p0;
        if (endEntry && i + 1 < out.size() && glm::length(out[i + 1].p0 - out[i].p0) < 1e-4f) {
            continue;
        }
        joined.push_back(out[i]);
    }
    return joined;
}

// Moves a curve into the frame of a highlight placed at `position` (sprite units) with local
// `scale`, so that placed there it lies on the piece's own side, `inset` units inside.
Outline IntoHighlightFrame(Outline curve, glm::vec2 position, glm::vec2 scale, glm::vec2 inward) {
    for (PathSegment& s : curve) {
        for (glm::vec2* p : {&s.p0, &s.p1, &s.p2}) {
            *p = (*p + inward * kHighlightInset - position * 100.0f) / scale;
        }
    }
    return curve;
}

std::shared_ptr<Sprite> StrokeSprite(const Outline& curve, float widthScale, const char* name) {
    VectorSprite vs = StrokeOutline(curve, kHighlightPixelsPerUnit, kHighlightWidth * widthScale,
                                    kHighlightSoftness * widthScale, false);
    if (!vs.texture || vs.texture->empty()) {
        return nullptr;
    }
    vs.texture->name = name;
    const glm::vec2 size(static_cast<float>(vs.texture->width()), static_cast<float>(vs.texture->height()));
    return Sprite::Create(vs.texture, {0, 0, vs.texture->width(), vs.texture->height()},
                          vs.pivotPixels / size, 100.0f * kHighlightPixelsPerUnit);
}

HighlightSprites DrawHighlightSprites(int variantIndex) {
    HighlightSprites out;
    if (variantIndex == kType4Puzzle) {
        return out;
    }
    // Each sprite is drawn for the side where it sits at angle 0: a tab on the right side, a
    // blank and a straight side on the left. The other sides use the same sprite turned.
    auto place = [&](int side, int state) {
        const HighlightChange c = HighlightForSide(variantIndex, side, state);
        const glm::vec2 pos = c.localPosition.value_or(glm::vec2(0.0f));
        const glm::vec2 scale = c.localScale ? glm::vec2(c.localScale->x, c.localScale->y) : glm::vec2(1.0f);
        const glm::vec2 inward = side == 1 ? glm::vec2(-1, 0) : glm::vec2(1, 0);
        return std::pair{IntoHighlightFrame(SideCurve(variantIndex, side, state), pos, scale, inward),
                         2.0f / (scale.x + scale.y)};
    };
    auto [tab, tabWidth] = place(1, 1);
    out.outer = StrokeSprite(tab, tabWidth, "HighlightTab");
    // Variant 2 never shows a blank: its outline turns every blank into a tab.
    if (variantIndex == kType2Puzzle) {
        out.inner = out.outer;
    } else {
        auto [blank, blankWidth] = place(3, -1);
        out.inner = StrokeSprite(blank, blankWidth, "HighlightBlank");
    }
    auto [flat, flatWidth] = place(3, 0);
    out.flat = StrokeSprite(flat, flatWidth, "HighlightFlat");
    return out;
}

}  // namespace

HighlightSprites MakeHighlightSprites(int variantIndex) {
    // The art depends on the variant alone, and nothing changes a sprite once made, so each is
    // drawn once per run and shared by every later game scene.
    static std::mutex lock;
    static std::array<std::optional<HighlightSprites>, kPuzzleVariantCount> made;
    if (variantIndex < 0 || variantIndex >= kPuzzleVariantCount) {
        return DrawHighlightSprites(variantIndex);
    }
    const std::lock_guard hold(lock);
    auto& slot = made[static_cast<std::size_t>(variantIndex)];
    if (!slot) {
        slot = DrawHighlightSprites(variantIndex);
    }
    return *slot;
}

}  // namespace pm
