/*
 * Files each piece twice, in drawing order and by id; a negative id joins the drawing list only.
 */
#include "board/PuzzleBoard.h"

#include "board/PuzzlePiece.h"

namespace pm {

void PuzzleBoard::AddPiece(PuzzlePiece* piece, int id) {
    puzzlePieces.push_back(piece);
    if (id < 0) {
        return;
    }
    const auto at = static_cast<std::size_t>(id);
    // Ids may come in any order: id 5 first makes six slots, 0 to 4 null.
    if (piecesById.size() <= at) {
        piecesById.resize(at + 1);
    }
    piecesById[at] = piece;
}

PuzzlePiece* PuzzleBoard::PieceById(int id) const {
    return id >= 0 && static_cast<std::size_t>(id) < piecesById.size()
               ? piecesById[static_cast<std::size_t>(id)].get()
               : nullptr;
}

}  // namespace pm
