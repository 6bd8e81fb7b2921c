// The board builder of the game scene: turns the chosen picture into a board of pieces — the
// grid and the camera, every piece's edge states, outline, picture and highlights — then, for
// a fresh game, scatters the pieces into two bands and turns them, or, for a continued game,
// puts them back where the record left them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/World.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/render/VectorFill.h"
#include "saves/SaveStruct.h"

namespace pm {

class GameObject;
class PuzzleTypeData;
class PuzzleType;
class SpriteRenderer;
class VectorFiller;

class PuzzleCutter : public Component {
public:
    PuzzleCutter();
    ~PuzzleCutter() override;

    // --- Scene data -------------------------------------------------------------------
    ObjectTemplate testSpriteRend;  // the piece template, instantiated once per piece
    GameObject* startPoint = nullptr;
    float scrambleSpeed = 1.0f;  // progress of the scatter per second
    // Widgets showing the whole picture: each is handed the picture's sprite.
    std::vector<std::function<void(const std::shared_ptr<Sprite>&)>> previewImages;
    PuzzleTypeData* puzzleTypeData = nullptr;
    GameObject* upperRight = nullptr;  // world y of the top band's first row
    GameObject* lowerLeft = nullptr;   // world y of the bottom band's first row
    float rotationSpeed = 1.0f;        // progress of the initial turn per second

    // --- State ------------------------------------------------------------------------
    std::shared_ptr<Texture> texture;
    std::int32_t devision = 8;
    std::int32_t devisionHeight = 0;
    std::vector<std::int32_t> initialRotation;

    void CreateComponents();
    void CalculateDevisionsAndStartPoint();
    std::vector<EdgeStates> GenerateStates();
    void Init();
    void CreatePuzzlePiece(const Texture& tex, EdgeStates states, SpriteRenderer& spriteRenderer);
    void RotatePuzzles();

    Routine LoadConnections();
    Routine ScrambleAll();
    Routine RotatePieces();

protected:
    void Start() override;

private:
    // One piece between its set-up and its picture: its outline and its fill job.
    struct PieceFill {
        std::unique_ptr<Outline> outline;
        EdgeStates states;
        SpriteRenderer* spriteRenderer = nullptr;
        FillJob job;
    };
    PieceFill PreparePiece(PixelView source, TextureRegion block, EdgeStates states,
                           SpriteRenderer& spriteRenderer, PuzzleType& variant);
    void FinishPiece(const PieceFill& fill, VectorSprite sprite, PuzzleType& variant);
    PuzzleType* Variant() const;
    // A board that cannot be built leaves the scene: the reason goes to the log and the notice (a
    // key of the localization table) to the menu, which shows it in the player's language, so the
    // player is never left on a board without pieces.
    void ReturnToMenu(std::string_view notice, const std::string& reason);
    // What the pieces are cut from: the picture's bytes before its texture has come (`early_`,
    // held by `earlyKeep_`), else `texture`'s.
    PixelView Source() const;
    std::unique_ptr<VectorFiller> filler_;  // the one fill scene reused for every piece
    bool failed_ = false;
    PixelView early_;
    std::shared_ptr<const void> earlyKeep_;
    std::string pictureName_;  // the picture's name while only `early_` is there
};

}  // namespace pm
