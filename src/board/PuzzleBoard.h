// What the board's pieces and builder share with the game's controller: the piece list in
// drawing order, the grid size, the picture, the input and camera blocks and the game's record.
// The game scene's controller derives from this and registers itself as the current board, so
// the board code needs nothing from the play code above it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/render/Texture.h"
#include "saves/SaveStruct.h"

namespace pm {

class PuzzlePiece;

class PuzzleBoard : public Component {
public:
    // Bottom first: list position k is drawn at sorting order 2k, its highlights at 2k + 1.
    std::vector<PuzzlePiece*> puzzlePieces;
    // The same pieces by id, as the builder made them.
    std::vector<Ref<PuzzlePiece>> piecesById;
    std::int32_t width = 0;   // pieces across
    std::int32_t height = 0;  // rows of pieces
    std::shared_ptr<Texture> tex;
    bool blockInput = false;   // the board ignores touches (scatter, completion)
    bool blockCamera = false;  // a group is held: the camera ignores one-finger pans
    // The restore is rebuilding a saved board's groups: those joins are not the player's, so
    // they make no sound and no glow.
    bool restoringJoins = false;
    // Joins made on this board (a drop compares it before and after to tell a join).
    std::uint64_t joinsMade = 0;
    SaveStruct saveStruct;

    // Run after every drop of a piece.
    virtual void CheckForEndGame() {}

    // A new piece on top of the drawing list; `id` is its place in piecesById.
    void AddPiece(PuzzlePiece* piece, int id);
    // The piece with this id; null when there is none, or it has gone.
    PuzzlePiece* PieceById(int id) const;

    // The board of the running game scene, or null.
    static PuzzleBoard* Current() { return current_.get(); }

protected:
    static void SetCurrent(PuzzleBoard* board) { current_ = board; }

private:
    static inline Ref<PuzzleBoard> current_;
};

}  // namespace pm
