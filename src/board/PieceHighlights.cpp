#include "board/PieceHighlights.h"

#include <array>
#include <cassert>

#include "board/BoardLayout.h"
#include "board/PieceShapes.h"

namespace pm {
namespace {

// Columns of the tables below, by edge state.
enum Kind { kTab = 0, kBlank = 1, kFlat = 2 };

// Angle of each side's highlight, degrees, by side then kind; the same for every variant.
constexpr std::array<std::array<float, 3>, kSideCount> kAngleDeg{{
    {270.0f, 90.0f, 90.0f},
    {0.0f, 180.0f, 180.0f},
    {90.0f, 270.0f, 270.0f},
    {180.0f, 0.0f, 0.0f},
}};

// Unit direction from the piece centre to each side in the local frame.
constexpr std::array<glm::vec2, kSideCount> kDirection{
    {{0.0f, -1.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}}};

struct VariantLook {
    std::array<float, 3> offset;                    // distance from the centre, by kind
    std::array<std::optional<glm::vec3>, 3> scale;  // by kind
    bool whiteFirst;                                // colour set to white, alpha 0.5, first
};

const std::array<VariantLook, 3>& Looks() {
    static const glm::vec3 kSmall2(0.28f, 0.2f, 0.19f);
    static const glm::vec3 kSmall3(0.34f, 0.33f, 0.31f);
    static const glm::vec3 kFlat(0.51f, 0.36f, 0.35f);
    static const std::array<VariantLook, 3> looks{{
        {{0.468f, 0.33f, 0.39f}, {std::nullopt, std::nullopt, std::nullopt}, false},
        {{0.41f, 0.41f, 0.39f}, {kSmall2, kSmall2, kFlat}, true},
        {{0.515f, 0.31f, 0.39f}, {kSmall3, kSmall3, kFlat}, true},
    }};
    return looks;
}

}  // namespace

HighlightChange HighlightForSide(int variantIndex, int side, std::int32_t state) {
    HighlightChange change;
    assert(side >= 0 && side < kSideCount);
    assert(variantIndex >= 0 && variantIndex < kPuzzleVariantCount);
    if (side < 0 || side >= kSideCount || variantIndex < kType1Puzzle || variantIndex > kType3Puzzle) {
        return change;  // variant 4 keeps the template's highlights
    }
    const VariantLook& look = Looks()[variantIndex];

    if (side == kSideRight || side == kSideDown) {
        change.colour = glm::vec4(0.0f, 0.0f, 0.0f, 0.5f);
    } else if (look.whiteFirst) {
        change.colour = glm::vec4(1.0f, 1.0f, 1.0f, 0.5f);
    }

    Kind kind;
    switch (state) {
        case 1:
            kind = kTab;
            change.sprite = HighlightSprite::Outer;
            break;
        case -1:
            kind = kBlank;
            change.sprite = HighlightSprite::Inner;
            break;
        case 0:
            kind = kFlat;
            change.sprite = HighlightSprite::Flat;
            break;
        default:
            return change;
    }
    change.localPosition = kDirection[side] * look.offset[kind];
    change.localAngleDeg = kAngleDeg[side][kind];
    change.localScale = look.scale[kind];
    return change;
}

}  // namespace pm
