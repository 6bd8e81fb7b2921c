// The piece shapes the player can choose: each variant draws a piece's outline from its edge
// states and dresses its sides with highlight sprites. The variants sit, in menu order, in a
// PuzzleTypeData list; a board asks the entry at the chosen `puzzleType` index.
#pragma once

#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Component.h"
#include "platform/render/Sprite.h"
#include "platform/render/VectorPath.h"
#include "saves/SaveStruct.h"

namespace pm {

class PuzzlePiece;

class PuzzleType : public Component {
public:
    // Picture margin factors for a side with a blank (−1) and with a tab (1).
    float innerFactor = 1.0f;
    float outerFactor = 1.0f;
    std::shared_ptr<Sprite> innerHighlight;
    std::shared_ptr<Sprite> outerHightlight;
    std::shared_ptr<Sprite> flatHighlight;

    // The outline with every coordinate multiplied by `factor`; some variants rewrite `states`.
    virtual Outline CreatePuzzleShape(EdgeStateArray& states, int factor) = 0;
    virtual void ApplyHighlights(const EdgeStateArray& states, PuzzlePiece& pp);

    static glm::vec2 ReversableDot(float x, float y, int reverse, int axis, float axisFlatValue);

    // Position of this variant in the shape list (0 to 3), which picks its outline rules.
    virtual int variantIndex() const = 0;
};

class Type1Puzzle : public PuzzleType {
public:
    Outline CreatePuzzleShape(EdgeStateArray& states, int factor) override;
    int variantIndex() const override { return 0; }
};

class Type2Puzzle : public PuzzleType {
public:
    Outline CreatePuzzleShape(EdgeStateArray& states, int factor) override;
    int variantIndex() const override { return 1; }
};

class Type3Puzzle : public PuzzleType {
public:
    Outline CreatePuzzleShape(EdgeStateArray& states, int factor) override;
    int variantIndex() const override { return 2; }
};

// Circular tabs. Keeps the generated edge states and gives every side the same 5-unit circle,
// so its tabs interlock with their neighbours' blanks like the other shapes. No highlights.
class Type4Puzzle : public PuzzleType {
public:
    Outline CreatePuzzleShape(EdgeStateArray& states, int factor) override;
    void ApplyHighlights(const EdgeStateArray&, PuzzlePiece&) override {}
    int variantIndex() const override { return 3; }
};

class PuzzleTypeData : public Component {
public:
    std::vector<PuzzleType*> puzzleTypes;
};

// Highlight sprites for one variant, drawn along the side curves: {outer (tab), inner (blank),
// flat}. Made with the vector stroke, so they follow the variant's own outline exactly. Drawn the
// first time a variant asks and shared from then on (every game scene of the run gets the same
// sprites; nothing may change them).
struct HighlightSprites {
    std::shared_ptr<Sprite> outer;
    std::shared_ptr<Sprite> inner;
    std::shared_ptr<Sprite> flat;
};
HighlightSprites MakeHighlightSprites(int variantIndex);

}  // namespace pm
