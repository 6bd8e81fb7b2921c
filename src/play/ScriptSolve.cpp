/*
 * Registers the `solve` action, which finishes the board in play by dropping its pieces at their
 * cells. The start callback checks the argument and the board, sorts the pieces by id into a Solve
 * and returns a step that works on it. Solve::Step is called repeatedly, goes on from where the
 * last call stopped, and checks the joins once the final piece is handled.
 */
#include "play/ScriptSolve.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "board/BoardLayout.h"
#include "board/PuzzlePiece.h"
#include "platform/app/ScriptRunner.h"
#include "platform/core/GameObject.h"
#include "platform/core/NumberParse.h"
#include "platform/core/Object.h"
#include "play/GameManager.h"

namespace pm {
namespace {

constexpr float kAtHome = 1e-3f;  // world units: a piece this close to its cell is in place

// Whole turns count as upright: 360.005 leaves 0.005, and −359.995 gives 359.995. The z position
// is not compared.
bool InPlace(const PuzzlePiece& piece, int columns, int rows) {
    const glm::vec2 home = PieceHome(columns, rows, piece.id);
    const glm::vec3 p = piece.transform().position();
    const float angle = std::fmod(std::fabs(piece.transform().angleZDeg()), 360.0f);
    const bool upright = angle < 0.01f || angle > 359.99f;
    return upright && std::fabs(p.x - home.x) < kAtHome && std::fabs(p.y - home.y) < kAtHome;
}

// Progress of one run, kept between steps. Pieces and board are held by Ref, because either may be
// destroyed from one step to the next.
struct Solve {
    Ref<GameManager> board;
    std::vector<Ref<PuzzlePiece>> byId;
    int columns = 0;
    int rows = 0;
    std::size_t next = 0;
    int perFrame = 1;

    // Returns false while pieces remain and true when the run is over; a failure also returns
    // true, with the reason in `error`.
    bool Step(std::string* error) {
        GameManager* gm = board.get();
        if (!gm) {
            *error = "the board went away before it was solved";
            return true;
        }
        // Only real drops use up the allowance. With perFrame 2 and piece 1 already in place, the
        // first call drops 0 and 2 and leaves `next` at 3.
        for (int drops = 0; drops < perFrame && next < byId.size(); ++next) {
            PuzzlePiece* piece = byId[next].get();
            if (!piece) {
                *error = "piece " + std::to_string(next) + " went away";
                return true;
            }
            if (InPlace(*piece, columns, rows)) {
                continue;
            }
            piece->DropGroupAt(PieceHome(columns, rows, piece->id));
            ++drops;
        }
        if (next < byId.size()) {
            return false;
        }
        // This runs in the same call as the last drop, so the joins have to be made by the time
        // DropGroupAt returns.
        for (std::size_t id = 0; id < byId.size(); ++id) {
            const PuzzlePiece* piece = byId[id].get();
            if (!piece || !piece->IsFullyConnected()) {
                *error = "piece " + std::to_string(id) + " is not joined on every side after the last drop";
                return true;
            }
        }
        return true;
    }
};

}  // namespace

void AddSolveScriptAction() {
    GameScriptAction action;
    action.usage = "solve [DROPS_PER_FRAME]";
    action.start = [](std::string_view words, std::string* error) -> GameScriptAction::Step {
        auto solve = std::make_shared<Solve>();
        if (!words.empty()) {
            const std::optional<std::uint64_t> n = ParseUint64(words);
            // The upper bound also keeps the value within int for the cast below.
            if (!n || *n < 1 || *n > 100000) {
                *error = "wants a whole number of drops per frame from 1 to 100000";
                return {};
            }
            solve->perFrame = static_cast<int>(*n);
        }
        GameManager* gm = GameManager::Instance();
        if (!gm || gm->puzzlePieces.empty()) {
            *error = "there is no board in play";
            return {};
        }
        if (gm->blockInput) {
            *error = "the board does not take drops now (still scattering, or finished)";
            return {};
        }
        solve->board = gm;
        solve->columns = gm->width;
        solve->rows = gm->height;
        // Ids have to fill 0 to count − 1. Two pieces sharing an id leave another slot empty,
        // which Step reports as a piece that went away.
        solve->byId.resize(gm->puzzlePieces.size());
        for (PuzzlePiece* piece : gm->puzzlePieces) {
            if (piece->id < 0 || static_cast<std::size_t>(piece->id) >= solve->byId.size()) {
                *error = "piece id " + std::to_string(piece->id) + " is outside the board";
                return {};
            }
            solve->byId[static_cast<std::size_t>(piece->id)] = piece;
        }
        // The lambda shares ownership of the Solve, so the state lives as long as the step does,
        // and copies of the step share one progress.
        return [solve](std::string* why) { return solve->Step(why); };
    };
    (void)AddScriptAction("solve", std::move(action));
}

}  // namespace pm
