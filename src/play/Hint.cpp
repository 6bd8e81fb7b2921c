#include "play/Hint.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "ads/AdManager.h"
#include "board/PuzzlePiece.h"
#include "framework/PersonalUtility.h"
#include "platform/audio/SoundEffects.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/Preferences.h"
#include "platform/ui/UiText.h"
#include "play/CameraController.h"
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

namespace {

// Whether `piece` has joined on `side` (a direction of its unturned frame).
bool JoinedOn(const PuzzlePiece& piece, const glm::vec3& side) {
    return std::any_of(piece.connectedDirections.begin(), piece.connectedDirections.end(),
                       [&](const glm::vec3& d) { return glm::length(d - side) < 1e-3f; });
}

// The signed turn in degrees, within [-180, 180), that takes angle `from` to `to` the short way.
float ShortTurnDeg(float fromDeg, float toDeg) {
    return std::fmod(toDeg - fromDeg + 540.0f, 360.0f) - 180.0f;
}

}  // namespace

void GameManager::Hint() {
    Preferences& prefs = Preferences::Instance();
    const int n = prefs.GetInt(kHintsKey, 0);
    if (n <= 0) {
        if (GetHintsPopup* popup = GetHintsPopup::Instance()) {
            popup->ShowPopup();
        }
        return;
    }
    // A hint flying, the scatter or a gathering moving the pieces, a group in the player's hand:
    // the flight would fight them for the pieces and could join nothing. Nothing is spent.
    if (blockHintExecution || blockInput || selectedPiece) {
        return;
    }
    // With the edge filter on, the hint starts from a piece on view; the neighbour it flies in
    // shows from the start of its flight and stays, joined. Should every piece on view be
    // finished, the hint takes a hidden piece and shows it with its neighbour.
    SortingHelps* helps = SortingHelps::Instance();
    const auto unfinished = [](PuzzlePiece* p) { return !p->IsFullyConnected(); };
    auto first = std::find_if(puzzlePieces.begin(), puzzlePieces.end(),
                              [&](PuzzlePiece* p) { return unfinished(p) && (!helps || helps->Shown(*p)); });
    if (first == puzzlePieces.end()) {
        first = std::find_if(puzzlePieces.begin(), puzzlePieces.end(), unfinished);
    }
    if (first == puzzlePieces.end()) {
        return;  // the picture is whole: nothing to hint, nothing spent
    }
    PuzzlePiece* piece = *first;
    GameObject* connector = piece->GetEmptyConnection();
    if (!connector) {
        return;
    }
    const glm::vec3 d = glm::normalize(connector->transform().localPosition());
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
        helps->KeepShown(*piece);
        helps->KeepShown(**target);
    }
    // Where the pair will lie once the piece's group stands with its root at the board's
    // centre: an unlocked camera that does not show it glides there.
    if (CameraController* view = CameraController::Instance()) {
        const glm::vec3 root = PuzzlePiece::GetParent(piece->gameObject()).transform().position();
        const glm::vec3 pieceThen = piece->transform().position() - root;
        const glm::vec3 neighbourThen = connector->transform().position() - root;
        view->GlideToShow(glm::vec2(pieceThen + neighbourThen) * 0.5f, 1.0f);
    }
    StartCoroutine(ConnectPieces(*target, connector));
    StartCoroutine(MovePieceCloserToConnect(piece));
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

// The neighbour's group flies onto the connector and turns on the way to the angle of the
// hinted piece's group, about the neighbour itself, so that the neighbour lands on its side at
// that angle; joins need equal angles. The drop then joins the chosen pair first, and the hint
// is spent only when that side has joined.
Routine GameManager::ConnectPieces(PuzzlePiece* pp, GameObject* connectorObject) {
    blockHintExecution = true;
    Ref<PuzzlePiece> piece(pp);
    Ref<GameObject> connector(connectorObject);
    Transform* hintedAt = connectorObject->transform().parent();
    Ref<PuzzlePiece> hinted(hintedAt ? hintedAt->gameObject().GetComponent<PuzzlePiece>() : nullptr);
    Ref<GameObject> root(&PuzzlePiece::GetParent(pp->gameObject()));
    // The side of the hinted piece, in its unturned frame, and the id step from it to the
    // neighbour: the connector's place before the hint mirrored it.
    glm::vec3 side = glm::normalize(connectorObject->transform().localPosition());
    side.y = -side.y;
    const int idOffset = static_cast<int>(side.x + side.y * static_cast<float>(width));
    const glm::vec3 start = pp->transform().position();
    // The root's offset from the neighbour at the group's starting angle; it turns with it.
    const glm::vec3 arm = root->transform().position() - start;
    const float startDeg = root->transform().angleZDeg();
    const auto goalDeg = [&] {
        return hinted ? PuzzlePiece::GetParent(hinted->gameObject()).transform().angleZDeg() : startDeg;
    };
    const auto place = [&](float lerp, float angleDeg) {
        const glm::vec3 at = start + (connector->transform().position() - start) * lerp;
        root->transform().SetRotation(Transform::AngleZ(angleDeg));
        root->transform().SetPosition(at + Transform::AngleZ(angleDeg - startDeg) * arm);
    };
    float lerp = 0.0f;
    while (lerp <= 1.0f) {
        if (!root || !connector) {
            blockHintExecution = false;
            co_return;
        }
        place(lerp, startDeg + ShortTurnDeg(startDeg, goalDeg()) * lerp);
        lerp += 3.0f * Time::deltaTime();
        co_await NextFrame{};
    }
    if (!root || !connector || !piece || !hinted) {
        blockHintExecution = false;
        co_return;
    }
    place(1.0f, goalDeg());
    root->transform().SetRotation(PuzzlePiece::GetParent(hinted->gameObject()).transform().rotation());
    glm::vec3 local = connector->transform().localPosition();
    local.y = -local.y;
    connector->transform().SetLocalPosition(local);
    co_await NextFrame{};
    if (!piece || !hinted) {
        blockHintExecution = false;
        co_return;
    }
    // The neighbour joins the hinted piece across the side facing it before its group looks
    // for any other neighbour: a group lying at the board's centre from an earlier hint could
    // otherwise pull it aside first.
    const glm::vec3 towardHinted = -(piece->transform().right() * side.x + piece->transform().up() * side.y);
    piece->Connect(towardHinted, idOffset, PuzzlePiece::GetParent(piece->gameObject()));
    const bool joined = JoinedOn(*hinted, side);
    if (joined) {
        SoundEffects::Instance().Play(Sound::Join);
        Preferences& prefs = Preferences::Instance();
        prefs.SetInt(kHintsKey, std::max(prefs.GetInt(kHintsKey, 0) - 1, 0));
        prefs.Save();
        HintNumberUpdate::UpdateAllHints();
    } else {
        Log::Warning("Hint: " + std::to_string(hinted->id) + " and " + std::to_string(piece->id) +
                     " did not join; the hint is not spent");
    }
    piece->LetGo();  // the rest of the group's joins, and the end-of-game test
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
