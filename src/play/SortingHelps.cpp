/*
 * Gives the player an edge-piece filter, a faint ghost of the picture, and a gather move that
 * slides loose pieces back into the scatter bands. Shown decides whether a piece is visible and
 * Apply carries that out over the whole board, so a change to the filter or the kept pieces ends
 * in Apply. Gather picks the targets and Slide moves the pieces with the board's input blocked.
 * The filter and ghost switches are stored in the preferences under the saved record's id.
 */
#include "play/SortingHelps.h"

#include <algorithm>

#include "board/BoardLayout.h"
#include "board/PuzzlePiece.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/io/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UiBuild.h"
#include "platform/ui/UiImage.h"
#include "play/BoardView.h"
#include "play/CameraController.h"
#include "play/GameManager.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

Ref<SortingHelps> g_helps;

// These bits are written to the preferences, so changing their values would make stored settings
// read wrongly.
constexpr int kEdgesOnlyBit = 1;
constexpr int kGhostBit = 2;

bool HasChildPiece(const PuzzlePiece& piece) {
    for (Transform* child : piece.transform().children()) {
        if (child->gameObject().GetComponent<PuzzlePiece>()) {
            return true;
        }
    }
    return false;
}

// Walks down from the end, swapping each place with one at or before it. Range has to exclude its
// upper end, or j could equal i and, on the first pass, index past the vector.
void Shuffle(std::vector<PuzzlePiece*>& pieces) {
    Random& random = Random::Global();
    for (std::size_t i = pieces.size(); i > 1; --i) {
        const auto j = static_cast<std::size_t>(random.Range(0, static_cast<int>(i)));
        std::swap(pieces[i - 1], pieces[j]);
    }
}

void ShowOn(ui::Image* image, bool on) {
    if (image) {
        image->color = on ? ui::Palette::kAccent : ui::Palette::kAccentSoft;
    }
}

}  // namespace

// A 0 among the states marks a side on the border. A piece without states does not count as an
// edge piece.
bool IsEdgePiece(const PuzzlePiece& piece) {
    return piece.states && std::find(piece.states->begin(), piece.states->end(), 0) != piece.states->end();
}

// Joined pieces are parented to one another, so a loose piece has no piece as its parent and none
// among its direct children.
bool IsLoosePiece(const PuzzlePiece& piece) {
    const Transform* parent = piece.transform().parent();
    const bool underPiece = parent && parent->gameObject().GetComponent<PuzzlePiece>();
    return !underPiece && !HasChildPiece(piece);
}

SortingHelps* SortingHelps::Instance() {
    return g_helps.get();
}

void SortingHelps::Awake() {
    g_helps = this;
}

void SortingHelps::Start() {
    PersistantData* data = PersistantData::Instance();
    if (data && data->useLoadedData) {
        // The id goes in by value, so the coroutine has its own copy across its waits.
        StartCoroutine(RestoreAfterJoins(data->saveStruct.ID));
    }
}

// A continued board joins its groups a frame after it is built, by ray casts that see only shown
// pieces: the filter waits until the groups stand.
Routine SortingHelps::RestoreAfterJoins(std::string id) {
    co_await NextFrame{};
    co_await NextFrame{};
    RestoreFrom(id);
}

void SortingHelps::OnDestroy() {
    // If another instance has registered itself in the meantime, its entry stays.
    if (g_helps.stored() == this) {
        g_helps.reset();
    }
}

// Exempts a piece from the edge filter until it joins a group or is destroyed, when Apply drops it
// from the list.
void SortingHelps::KeepShown(PuzzlePiece& piece) {
    keptShown_.emplace_back(&piece);
    Apply();
}

bool SortingHelps::Shown(const PuzzlePiece& piece) const {
    if (!edgesOnly_ || IsEdgePiece(piece) || !IsLoosePiece(piece)) {
        return true;
    }
    return std::any_of(keptShown_.begin(), keptShown_.end(),
                       [&](const Ref<PuzzlePiece>& kept) { return kept.get() == &piece; });
}

void SortingHelps::Apply() {
    PuzzleBoard* board = PuzzleBoard::Current();
    if (!board) {
        return;
    }
    // Joined pieces need no exemption, because Shown lets them through anyway. Clearing them out
    // first also rids the list of destroyed pieces.
    std::erase_if(keptShown_, [](const Ref<PuzzlePiece>& kept) { return !kept || !IsLoosePiece(*kept); });
    for (PuzzlePiece* piece : board->puzzlePieces) {
        const bool shown = Shown(*piece);
        if (piece->gameObject().activeSelf() != shown) {
            piece->gameObject().SetActive(shown);
        }
    }
    // The ghost waits for the picture, and goes when the whole picture shows.
    const GameManager* gm = GameManager::Instance();
    // skipSave is up once the puzzle is complete; from then on the controls and the ghost stay
    // away.
    const bool complete = gm && gm->skipSave;
    if (controls && complete && controls->activeSelf()) {
        controls->SetActive(false);
    }
    const bool wanted = ghost_ && !complete;
    // ShowGhost leaves the ghost hidden while the board has no picture, so this difference remains
    // and each later Apply tries again.
    if (ghostObject && ghostObject->activeSelf() != wanted) {
        ShowGhost();
    }
}

void SortingHelps::SetEdgesOnly(bool on) {
    edgesOnly_ = on;
    ShowOn(edgesOnlyImage, on);
    Apply();
}

void SortingHelps::SetGhost(bool on) {
    ghost_ = on;
    ShowOn(ghostImage, on);
    ShowGhost();
}

void SortingHelps::ShowGhost() {
    PuzzleBoard* board = PuzzleBoard::Current();
    if (!ghostObject) {
        return;
    }
    const GameManager* gm = GameManager::Instance();
    // The ghost is stretched to one unit per column and row, whatever the picture's pixel size, so
    // it covers the board's cells.
    if (ghost_ && !(gm && gm->skipSave) && board && board->tex && board->width > 0 && board->height > 0) {
        if (auto* sr = ghostObject->GetComponent<SpriteRenderer>()) {
            sr->sprite = Sprite::Whole(board->tex);
            sr->drawSize = glm::vec2(static_cast<float>(board->width), static_cast<float>(board->height));
            sr->color = {1.0f, 1.0f, 1.0f, ghostAlpha};
        }
        ghostObject->SetActive(true);
    } else {
        ghostObject->SetActive(false);
    }
}

bool SortingHelps::Gather() {
    GameManager* gm = GameManager::Instance();
    Camera* cam = Camera::main();
    CameraController* view = CameraController::Instance();
    // Returns false without moving anything while a slide, a hint, blocked input or a held piece
    // could clash with the move, or once the puzzle is complete.
    if (!gm || !cam || gathering_ || gm->blockInput || gm->blockHintExecution || gm->skipSave ||
        gm->selectedPiece) {
        return false;
    }
    std::vector<PuzzlePiece*> shown;
    std::vector<PuzzlePiece*> hidden;
    for (PuzzlePiece* piece : gm->puzzlePieces) {
        if (IsLoosePiece(*piece)) {
            (Shown(*piece) ? shown : hidden).push_back(piece);
        }
    }
    if (shown.empty() && hidden.empty()) {
        return false;
    }
    // A new order; with the edge filter on, the pieces on view take the bands' first slots.
    Shuffle(shown);
    Shuffle(hidden);
    shown.insert(shown.end(), hidden.begin(), hidden.end());
    // The bands of the board's first view, where the scatter put the pieces, whatever the
    // camera shows now.
    const float size = view && view->originalSize > 0.0f ? view->originalSize : cam->orthographicSize;
    // Without a band object the rows fall back to 80% of the half height: size 5 gives 4 and −4.
    const float yTop = topBand ? topBand->YFor(0.0f, size) : size * 0.8f;
    const float yBottom = bottomBand ? bottomBand->YFor(0.0f, size) : -size * 0.8f;
    // The loop below reads one slot per piece by index, so ScatterSlots has to return at least
    // that many.
    const std::vector<glm::vec2> slots =
        ScatterSlots(size, cam->aspect(), static_cast<int>(shown.size()), yTop, yBottom);
    std::vector<glm::vec3> targets;
    targets.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Each piece keeps its own z, so the move does not change its depth.
        targets.push_back({slots[i].x, slots[i].y, shown[i]->transform().position().z});
    }
    StartCoroutine(Slide(std::move(shown), std::move(targets)));
    return true;
}

// Takes both lists by value, since the coroutine outlives Gather's locals; entry i of one belongs
// to entry i of the other. Gather has already made sure there is a GameManager.
Routine SortingHelps::Slide(std::vector<PuzzlePiece*> list, std::vector<glm::vec3> targets) {
    GameManager* gm = GameManager::Instance();
    gathering_ = true;
    gm->blockInput = true;
    // The raw pointers are used only before the first wait. After that, Refs let a piece destroyed
    // during the slide be skipped.
    std::vector<Ref<PuzzlePiece>> pieces(list.begin(), list.end());
    std::vector<glm::vec3> starts;
    starts.reserve(list.size());
    for (PuzzlePiece* piece : list) {
        starts.push_back(piece->transform().position());
    }
    float lerp = 0.0f;
    while (lerp < 1.0f) {
        // Smooth step: lerp 0.25 gives 0.156, 0.5 gives 0.5, and the speed is zero at start and
        // end.
        const float t = lerp * lerp * (3.0f - 2.0f * lerp);  // eased at both ends
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (PuzzlePiece* piece = pieces[i].get()) {
                piece->transform().SetPosition(starts[i] + (targets[i] - starts[i]) * t);
            }
        }
        co_await NextFrame{};
        lerp += Time::deltaTime() * gatherSpeed;
    }
    // The loop stops once lerp reaches 1 without placing the pieces for that value, so they are
    // set exactly on their targets here.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (PuzzlePiece* piece = pieces[i].get()) {
            piece->transform().SetPosition(targets[i]);
        }
    }
    gathering_ = false;
    // Looked up again because the manager from the start may be gone after the waits.
    if (GameManager* now = GameManager::Instance()) {
        now->blockInput = false;
    }
}

std::string SortingHelps::PreferenceKey(const std::string& id) {
    return "SortingHelps." + id;
}

void SortingHelps::StoreFor(const std::string& id) const {
    if (id.empty()) {
        return;
    }
    Preferences& prefs = Preferences::Instance();
    // Both switches on store 3, the ghost alone 2.
    const int bits = (edgesOnly_ ? kEdgesOnlyBit : 0) | (ghost_ ? kGhostBit : 0);
    if (bits != 0) {
        prefs.SetInt(PreferenceKey(id), bits);
    } else if (prefs.HasKey(PreferenceKey(id))) {
        prefs.DeleteKey(PreferenceKey(id));
    } else {
        return;
    }
    prefs.Save();
}

void SortingHelps::RestoreFrom(const std::string& id) {
    if (id.empty()) {
        return;
    }
    // A record without stored settings reads 0, which turns both switches off; an empty id leaves
    // them as they are.
    const int bits = Preferences::Instance().GetInt(PreferenceKey(id), 0);
    SetEdgesOnly((bits & kEdgesOnlyBit) != 0);
    SetGhost((bits & kGhostBit) != 0);
}

// Needs no instance, so the menu's lists can call it where no board is in play. The preferences
// are saved only when a key was removed.
void SortingHelps::Forget(const std::string& id) {
    Preferences& prefs = Preferences::Instance();
    if (!id.empty() && prefs.HasKey(PreferenceKey(id))) {
        prefs.DeleteKey(PreferenceKey(id));
        prefs.Save();
    }
}

}  // namespace pm
