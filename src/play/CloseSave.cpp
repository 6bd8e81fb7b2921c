/*
 * Answers, frame by frame, whether the program may end. ReadyToClose gathers the game's state into
 * facts, NextCloseStep picks a step from those alone, and a Save step starts a routine that later
 * calls wait for. The two globals carry that save between calls, so a repeated call waits instead
 * of saving again.
 */
#include "play/CloseSave.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "play/GameManager.h"
#include "play/SortingHelps.h"

namespace pm {
namespace {

// The controller whose puzzle the close is saving, and that save's routine.
Ref<GameManager> g_savedBy;
RoutineHandle g_save;

}  // namespace

CloseStep NextCloseStep(const CloseFacts& facts) {
    if (!facts.inGame) {
        return CloseStep::Close;
    }
    // Comes before the other board checks: once the close's own save has ended, even in failure,
    // the program closes rather than starting another.
    if (facts.savedForClose) {
        return facts.saving ? CloseStep::Wait : CloseStep::Close;
    }
    if (facts.complete) {
        return CloseStep::Close;
    }
    // A save under way lands first; pieces in flight are saved where they come to rest.
    if (facts.saving || facts.moving) {
        return CloseStep::Wait;
    }
    if (facts.settling) {
        return CloseStep::Close;
    }
    return CloseStep::Save;
}

bool ReadyToClose() {
    GameManager* gm = GameManager::Instance();
    CloseFacts facts;
    if (gm) {
        const SortingHelps* helps = SortingHelps::Instance();
        const bool gathering = helps && helps->gathering();
        facts.inGame = true;
        facts.complete = gm->skipSave;
        facts.moving = gathering || gm->blockHintExecution;
        // A gathering slide counts as moving, so the close waits for it instead of leaving
        // unsaved.
        facts.settling = gm->blockInput && !gathering;
        facts.savedForClose = g_savedBy.get() == gm;
        facts.saving = gm->saving() || (facts.savedForClose && World::Current().IsRoutineRunning(g_save));
    }
    switch (NextCloseStep(facts)) {
        case CloseStep::Close:
            g_savedBy.reset();
            return true;
        case CloseStep::Wait:
            return false;
        case CloseStep::Save:
            Log::Info("Closing in the middle of a game: saving the puzzle first");
            g_savedBy = gm;
            g_save = gm->StartCoroutine(gm->Save(false));
            return false;
    }
    return true;
}

}  // namespace pm
