/*
 * Spends a stored hint by flying two piece groups together, and refills the balance through a
 * rewarded ad. Hint picks an unfinished piece and its free connector, works out the neighbour's id
 * from the connector's direction, then starts two routines side by side: one carries the piece's
 * group to the origin, the other brings the neighbour's group to the connector and drops it there.
 * blockHintExecution keeps a second hint out until that drop. A changed balance is stored first
 * and then shown, because the counters read it from the preferences.
 */
#include "play/Hint.h"

#include <algorithm>
#include <string>

#include <glm/geometric.hpp>

#include "ads/AdManager.h"
#include "board/PuzzlePiece.h"
#include "framework/PersonalUtility.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/Preferences.h"
#include "platform/ui/UiText.h"
#include "play/GameManager.h"
#include "play/SortingHelps.h"

namespace pm {

// --- Counters ------------------------------------------------------------------------------

void HintNumberUpdate::UpdateHints() {
    if (!text) {
        text = gameObject().GetComponent<ui::Text>();
    }
    if (text) {
        text->text = std::to_string(Preferences::Instance().GetInt(kHintsKey, 0));
    }
}

void HintNumberUpdate::OnEnable() {
    UpdateHints();
}

void HintNumberUpdate::UpdateAllHints() {
    for (HintNumberUpdate* counter : PersonalUtility::FindComponentsInScene<HintNumberUpdate>()) {
        counter->UpdateHints();
    }
}

// --- The hint --------------------------------------------------------------------------------

void GameManager::Hint() {
    Preferences& prefs = Preferences::Instance();
    const int n = prefs.GetInt(kHintsKey, 0);
    // Tested before blockHintExecution, so an empty balance offers the popup even during a flight.
    if (n <= 0) {
        if (GetHintsPopup* popup = GetHintsPopup::Instance()) {
            popup->ShowPopup();
        }
        return;
    }
    if (blockHintExecution) {
        return;
    }
    // With the edge filter on, the hint starts from a piece on view; the neighbour it flies in
    // shows from the start of its flight and stays, joined.
    SortingHelps* helps = SortingHelps::Instance();
    auto unfinished = std::find_if(puzzlePieces.begin(), puzzlePieces.end(), [helps](PuzzlePiece* p) {
        return !p->IsFullyConnected() && (!helps || helps->Shown(*p));
    });
    if (unfinished == puzzlePieces.end()) {
        return;  // the picture is whole: nothing to hint, nothing spent
    }
    PuzzlePiece* piece = *unfinished;
    GameObject* connector = piece->GetEmptyConnection();
    if (!connector) {
        return;
    }
    const glm::vec3 d = glm::normalize(connector->transform().localPosition());
    // A step in y is worth a whole row of ids. On a board 10 wide, d of (1, 0) gives 1 and (0, -1)
    // gives -10, so piece 23 looks for 24 or 13. The direction must be read before the flip below,
    // which would reverse the sign of y.
    const int idOffset = static_cast<int>(d.x + d.y * static_cast<float>(width));
    Log::Info(std::to_string(piece->id) + "|" + std::to_string(idOffset));
    auto target = std::find_if(puzzlePieces.begin(), puzzlePieces.end(),
                               [&](PuzzlePiece* p) { return p->id == piece->id + idOffset; });
    if (target == puzzlePieces.end()) {
        // A free side with a neighbour always has that neighbour on the board; a board that
        // says otherwise is not flown about, and the hint is not spent.
        Log::Error("Hint: no piece " + std::to_string(piece->id + idOffset));
        return;
    }
    // Pieces are mirrored vertically, so the mirrored connector lies where the neighbour's
    // centre belongs.
    glm::vec3 local = connector->transform().localPosition();
    local.y = -local.y;
    connector->transform().SetLocalPosition(local);
    if (helps) {
        helps->KeepShown(**target);
    }
    StartCoroutine(ConnectPieces(*target, connector));
    StartCoroutine(MovePieceCloserToConnect(piece));
    // Spent only once both flights are started; the returns above leave the balance as it was.
    prefs.SetInt(kHintsKey, std::max(n - 1, 0));
    prefs.Save();
    HintNumberUpdate::UpdateAllHints();
}

Routine GameManager::MovePieceCloserToConnect(PuzzlePiece* pp) {
    Ref<PuzzlePiece> piece(pp);
    Ref<GameObject> root(&PuzzlePiece::GetParent(pp->gameObject()));
    const glm::vec3 start = root->transform().position();
    const glm::vec3 origin(0.0f);
    float lerp = 0.0f;
    // Takes about a quarter of a second against a third for ConnectPieces, so this group is
    // normally at rest before the neighbour arrives.
    do {
        if (!root) {
            co_return;
        }
        root->transform().SetPosition(start + (origin - start) * lerp);
        lerp += 4.0f * Time::deltaTime();
        co_await NextFrame{};
    } while (lerp <= 1.0f);
    if (root) {
        root->transform().SetPosition(origin);
    }
}

Routine GameManager::ConnectPieces(PuzzlePiece* pp, GameObject* connectorObject) {
    blockHintExecution = true;
    Ref<PuzzlePiece> piece(pp);
    Ref<GameObject> connector(connectorObject);
    Ref<GameObject> root(&PuzzlePiece::GetParent(pp->gameObject()));
    // Moving the root must land the neighbour itself on the connector, not the root. With the root
    // at (5, 0) and the piece at (6, 1), the offset is (-1, -1); for a connector at (2, 2) the
    // root goes to (1, 1).
    const glm::vec3 offset = root->transform().position() - pp->transform().position();
    const glm::vec3 start = root->transform().position();
    float lerp = 0.0f;
    while (lerp <= 1.0f) {
        if (!root || !connector) {
            blockHintExecution = false;
            co_return;
        }
        // The connector's position is read anew each frame because the other flight may still be
        // moving it.
        root->transform().SetPosition(start + ((connector->transform().position() + offset) - start) * lerp);
        lerp += 3.0f * Time::deltaTime();
        co_await NextFrame{};
    }
    if (!root || !connector || !piece) {
        blockHintExecution = false;
        co_return;
    }
    root->transform().SetPosition(connector->transform().position() + offset);
    // Undoes the flip made in Hint, now that the neighbour is in place.
    glm::vec3 local = connector->transform().localPosition();
    local.y = -local.y;
    connector->transform().SetLocalPosition(local);
    co_await NextFrame{};
    // The flight ends through the same call as a player's release. The block is lifted only
    // afterwards, so the next hint starts from the board as the drop left it.
    if (piece) {
        piece->Deselect();
    }
    blockHintExecution = false;
}

// --- The reward ------------------------------------------------------------------------------

void GameManager::WatchFreeHintAd() {
    AdManager* ads = AdManager::Instance();
    if (!ads) {
        return;
    }
    ads->ShowAdMobRewarded([] {
        Preferences& prefs = Preferences::Instance();
        // The balance is read inside the callback, not when the ad is requested, so a change in
        // between is kept; 0 becomes 5. Nothing is captured, so the callback does not need the
        // controller to be alive.
        prefs.SetInt(kHintsKey, prefs.GetInt(kHintsKey, 0) + kHintsPerAd);
        prefs.Save();
        HintNumberUpdate::UpdateAllHints();
        if (GetHintsPopup* popup = GetHintsPopup::Instance()) {
            popup->HidePopup();
        }
    });
}

}  // namespace pm
