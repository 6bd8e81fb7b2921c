#include "board/PuzzlePiece.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "board/BoardWidths.h"
#include "board/ConnectEffect.h"
#include "board/JoinGlow.h"
#include "board/PuzzleBoard.h"
#include "platform/audio/SoundEffects.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

// Two directions are the same side when they differ by less than this, squared.
constexpr float kSameSideSq = 1e-10f;
// Two rotations are the same when their unit quaternions' dot product exceeds this.
constexpr float kSameRotationDot = 0.999999f;
// How far two centres may differ across a side and still join, in world units.
constexpr float kAlignmentTolerance = 0.2f;

bool SameVector(const glm::vec3& a, const glm::vec3& b, float toleranceSq) {
    const glm::vec3 d = a - b;
    return glm::dot(d, d) < toleranceSq;
}

bool UseRotation() {
    PersistantData* data = PersistantData::Instance();
    return data && data->useRotation;
}

PuzzlePiece* PieceOf(Transform* t) {
    return t ? t->gameObject().GetComponent<PuzzlePiece>() : nullptr;
}

// Whether `child` is one of the piece's own parts (highlights, shadow, connectors, effect), which
// are never pieces: a group's walk skips them without looking through their components.
bool IsPartOf(const PuzzlePiece& piece, const Transform* child) {
    const GameObject* o = &child->gameObject();
    if ((piece.shadow && &piece.shadow->gameObject() == o) ||
        (piece.connectEffect && &piece.connectEffect->gameObject() == o)) {
        return true;
    }
    for (const SpriteRenderer* h : piece.highlights) {
        if (h && &h->gameObject() == o) {
            return true;
        }
    }
    return std::find(piece.connectorObjects.begin(), piece.connectorObjects.end(), o) !=
           piece.connectorObjects.end();
}

// Appends the child pieces of an object, in child order, as they stand now; `self` is the
// object's own piece, if it is one.
void AppendChildPieces(GameObject& obj, const PuzzlePiece* self, std::vector<PuzzlePiece*>& out) {
    for (Transform* child : obj.transform().children()) {
        if (self && IsPartOf(*self, child)) {
            continue;
        }
        if (PuzzlePiece* p = PieceOf(child)) {
            out.push_back(p);
        }
    }
}

// Calls `fn` on a piece, then on the pieces below it, parents before their children. Each
// piece's child pieces are taken as they stand when the walk reaches them. `stack` holds the
// pieces still to visit; a walk leaves it as it found it, and one vector serves a whole walk
// however deep the group's chains are.
template <class Fn>
void WalkPieces(PuzzlePiece& piece, std::vector<PuzzlePiece*>& stack, Fn& fn) {
    fn(piece);
    const std::size_t from = stack.size();
    AppendChildPieces(piece.gameObject(), &piece, stack);
    const std::size_t to = stack.size();
    for (std::size_t i = from; i < to; ++i) {
        WalkPieces(*stack[i], stack, fn);
    }
    stack.resize(from);
}

// The same from any object: its own piece, or else the pieces hanging under it.
template <class Fn>
void WalkPiecesBelow(GameObject& obj, std::vector<PuzzlePiece*>& stack, Fn& fn) {
    if (PuzzlePiece* p = obj.GetComponent<PuzzlePiece>()) {
        WalkPieces(*p, stack, fn);
        return;
    }
    const std::size_t from = stack.size();
    AppendChildPieces(obj, nullptr, stack);
    const std::size_t to = stack.size();
    for (std::size_t i = from; i < to; ++i) {
        WalkPieces(*stack[i], stack, fn);
    }
    stack.resize(from);
}

template <class Fn>
void ForEachPieceBelow(GameObject& obj, Fn fn) {
    std::vector<PuzzlePiece*> stack;
    stack.reserve(64);
    WalkPiecesBelow(obj, stack, fn);
}

}  // namespace

int PuzzlePiece::TouchesDown() {
    int n = 0;
    for (const Touch& t : World::Current().input().touches()) {
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) {
            ++n;
        }
    }
    return n;
}

Collider2D* PuzzlePiece::collider() const {
    if (Collider2D* kept = collider_.get()) {
        return kept;
    }
    collider_ = gameObject().GetComponent<Collider2D>();
    return collider_.get();
}

float PuzzlePiece::LiftDistance() const {
    return shadow ? std::fabs(shadow->transform().localPosition().x) : 0.0f;
}

int PuzzlePiece::sortingOrder() const {
    return spriteRenderer ? spriteRenderer->sortingOrder : 0;
}

void PuzzlePiece::SetSortingOrder(int order) {
    if (spriteRenderer) {
        spriteRenderer->sortingOrder = order;
    }
    for (SpriteRenderer* h : highlights) {
        h->sortingOrder = order + 1;
    }
}

void PuzzlePiece::Start() {
    PersistantData* data = PersistantData::Instance();
    if (data && data->devision > 10) {
        for (SpriteRenderer* h : highlights) {
            h->gameObject().SetActive(false);
        }
    }
    scaleFactor = 1.0f - transform().localScale().x;
    connectedDirections.clear();
    spriteRenderer = gameObject().GetComponent<SpriteRenderer>();
    if (shadow && spriteRenderer) {
        shadow->sprite = spriteRenderer->sprite;
    }
    SetSortingOrder(sortingOrder());
}

// --- Pick-up, drag and tap ---------------------------------------------------------------

void PuzzlePiece::Select() {
    PuzzleBoard* board = PuzzleBoard::Current();
    if (board) {
        board->blockCamera = true;
    }
    SetOnTopChildren(GetParent(gameObject()));
    if (shadow) {
        shadow->SetEnabled(true);
    }
    SoundEffects::Instance().Play(Sound::PickUp);
    moveRoutine = StartCoroutine(Move());
}

glm::vec3 PuzzlePiece::GetWorldPost_NoZ(const glm::vec3& input) const {
    Camera* cam = Camera::main();
    glm::vec3 world = cam ? cam->ScreenToWorldPoint(input) : input;
    world.z = transform().position().z;
    return world;
}

namespace {
glm::vec3 FirstTouchPosition() {
    const Input& input = World::Current().input();
    if (input.touchCount() > 0) {
        const glm::vec2 p = input.GetTouch(0).position;
        return {p.x, p.y, 0.0f};
    }
    const glm::vec2 m = input.mousePosition();
    return {m.x, m.y, 0.0f};
}
}  // namespace

Routine PuzzlePiece::Move() {
    GameObject& root = GetParent(gameObject());
    Ref<GameObject> rootRef(&root);
    const float lift = LiftDistance();
    root.transform().SetPosition(root.transform().position() + glm::vec3(-1.0f, 1.0f, 0.0f) * lift);
    Shadow(root, true);
    dragOffset_ = root.transform().position() - GetWorldPost_NoZ(FirstTouchPosition());
    StartCoroutine(ClickCheck());
    for (;;) {
        const glm::vec3 touch = FirstTouchPosition();
        if (TouchesDown() > 1) {
            co_return;
        }
        if (GameObject* r = rootRef.get()) {
            r->transform().SetPosition(GetWorldPost_NoZ(touch) + dragOffset_);
        }
        co_await NextFrame{};
    }
}

Routine PuzzlePiece::ClickCheck() {
    float time = 0.2f;
    for (;;) {
        if (TouchesDown() == 0) {
            Rotate();
            co_return;
        }
        time -= Time::deltaTime();
        co_await NextFrame{};
        if (time <= 0.0f) {
            co_return;
        }
    }
}

void PuzzlePiece::Rotate() {
    if (!UseRotation()) {
        return;
    }
    GameObject& root = GetParent(gameObject());
    const float a = std::fmod(root.transform().angleZDeg() + 90.0f, 360.0f);
    root.transform().SetRotation(Transform::AngleZ(a));
    IsRotated = a != 0.0f;
    SoundEffects::Instance().Play(Sound::Turn);
}

void PuzzlePiece::TurnWhileHeld(int quarterTurns) {
    if (!UseRotation() || quarterTurns % 4 == 0) {
        return;
    }
    GameObject& root = GetParent(gameObject());
    const float turn = 90.0f * static_cast<float>(quarterTurns % 4);
    const float a = std::fmod(root.transform().angleZDeg() + turn + 360.0f, 360.0f);
    // The group swings about the point under the pointer, so that point stays under it: the
    // root's offset from the pointer turns with the group.
    const glm::vec3 here = root.transform().position();
    const glm::vec3 arm = Transform::AngleZ(turn) * glm::vec3(dragOffset_.x, dragOffset_.y, 0.0f);
    root.transform().SetRotation(Transform::AngleZ(a));
    root.transform().SetPosition({here.x - dragOffset_.x + arm.x, here.y - dragOffset_.y + arm.y, here.z});
    dragOffset_ = {arm.x, arm.y, dragOffset_.z};
    IsRotated = a != 0.0f;
    SoundEffects::Instance().Play(Sound::Turn);
}

void PuzzlePiece::Deselect() {
    PuzzleBoard* board = PuzzleBoard::Current();
    if (board) {
        board->blockCamera = false;
    }
    if (shadow) {
        shadow->SetEnabled(false);
    }
    if (moveRoutine) {
        StopCoroutine(moveRoutine);
    }
    GameObject& root = GetParent(gameObject());
    root.transform().SetPosition(root.transform().position() + glm::vec3(1.0f, -1.0f, 0.0f) * LiftDistance());
    Shadow(root, false);
    const std::uint64_t joinsBefore = board ? board->joinsMade : 0;
    CheckChildren(root);
    SoundOfDrop(board, joinsBefore);
    if (board) {
        board->CheckForEndGame();
    }
}

void PuzzlePiece::SoundOfDrop(const PuzzleBoard* board, std::uint64_t joinsBefore) {
    // One sound a drop, however many seams its cascade closed: the snap when any did.
    const bool joined = board && board->joinsMade != joinsBefore;
    SoundEffects::Instance().Play(joined ? Sound::Join : Sound::Drop);
}

void PuzzlePiece::DropGroupAt(glm::vec2 position) {
    const PuzzleBoard* board = PuzzleBoard::Current();
    const std::uint64_t joinsBefore = board ? board->joinsMade : 0;
    CarryGroupTo(position);
    LetGo();
    SoundOfDrop(board, joinsBefore);
}

void PuzzlePiece::CarryGroupTo(glm::vec2 position) {
    GameObject& root = GetParent(gameObject());
    SetOnTopChildren(root);
    Transform& t = root.transform();
    t.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    ForEachPieceBelow(root, [](PuzzlePiece& p) { p.IsRotated = false; });
    const glm::vec3 here = transform().position();
    t.SetPosition(t.position() + glm::vec3(position.x - here.x, position.y - here.y, 0.0f));
}

void PuzzlePiece::LetGo() {
    CheckChildren(GetParent(gameObject()));
    if (PuzzleBoard* board = PuzzleBoard::Current()) {
        board->CheckForEndGame();
    }
}

// --- Drawing order -----------------------------------------------------------------------

void PuzzlePiece::SetOnTop() {
    PuzzleBoard* board = PuzzleBoard::Current();
    if (!board || board->puzzlePieces.empty()) {
        return;
    }
    auto& list = board->puzzlePieces;
    PuzzlePiece* top = list.back();
    if (top == this) {
        return;
    }
    const auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) {
        return;
    }
    const std::size_t k = static_cast<std::size_t>(it - list.begin());
    list.erase(it);
    SetSortingOrder(top->sortingOrder());
    // The pieces that were above this one each step down by one place.
    for (std::size_t i = list.size(); i-- > k;) {
        list[i]->SetSortingOrder(list[i]->sortingOrder() - 2);
    }
    list.push_back(this);
}

void PuzzlePiece::SetOnTopChildren(GameObject& obj) {
    // The pieces go on top one after another, parents first, as SetOnTop would put them, in one
    // pass over the list: a moved piece takes the top's order less two for each one moved after
    // it, a piece left in place steps down two for each moved piece that was below it.
    PuzzleBoard* board = PuzzleBoard::Current();
    if (!board || board->puzzlePieces.empty()) {
        return;
    }
    std::vector<PuzzlePiece*> moved;
    moved.reserve(64);
    ForEachPieceBelow(obj, [&](PuzzlePiece& p) { moved.push_back(&p); });
    auto& list = board->puzzlePieces;
    // Membership by marks on the pieces, a fresh pair of marks for each raise: which pieces are
    // in the list, which of them move, and whether either holds a piece twice.
    static std::uint64_t s_marks = 0;
    const std::uint64_t inList = ++s_marks;
    const std::uint64_t moving = ++s_marks;
    bool listTwice = false;
    for (PuzzlePiece* p : list) {
        listTwice = listTwice || p->listMark_ == inList;
        p->listMark_ = inList;
    }
    std::erase_if(moved, [&](PuzzlePiece* p) { return p->listMark_ != inList; });
    bool movedTwice = false;
    for (PuzzlePiece* p : moved) {
        movedTwice = movedTwice || p->movedMark_ == moving;
        p->movedMark_ = moving;
    }
    const auto isMoved = [&](const PuzzlePiece* p) { return p->movedMark_ == moving; };
    const bool plain = !movedTwice && !listTwice && std::all_of(list.begin(), list.end(), [](PuzzlePiece* p) {
        return p->spriteRenderer;
    });
    if (!plain || moved.size() <= 1) {
        // A piece twice, a piece without its sprite (whose order reads 0): one at a time.
        for (PuzzlePiece* p : moved) {
            p->SetOnTop();
        }
        return;
    }
    const int top = list.back()->sortingOrder();
    // The top piece first in line stays where it is: it is not a move.
    const std::size_t moves = moved.size() - (moved.front() == list.back() ? 1 : 0);
    std::vector<PuzzlePiece*> order;
    order.reserve(list.size());
    int below = 0;
    for (PuzzlePiece* p : list) {
        if (isMoved(p)) {
            below += p == list.back() && p == moved.front() ? 0 : 1;
            continue;
        }
        if (below > 0) {
            p->SetSortingOrder(p->sortingOrder() - 2 * below);
        }
        order.push_back(p);
    }
    for (std::size_t j = 0; j < moved.size(); ++j) {
        const std::size_t after = moved.size() - 1 - j;
        moved[j]->SetSortingOrder(top - 2 * static_cast<int>(std::min(after, moves)));
        order.push_back(moved[j]);
    }
    list = std::move(order);
}

GameObject& PuzzlePiece::GetParent(GameObject& obj) {
    return obj.transform().root()->gameObject();
}

// --- Joining -----------------------------------------------------------------------------

void PuzzlePiece::CheckConnections() {
    if (IsFullyConnected()) {
        // Every side has joined: nothing to look for. A drop of a big group passes here for each
        // of its pieces, and only those at its edges go on to look.
        return;
    }
    Collider2D* own = collider();
    if (own) {
        own->SetEnabled(false);
    }
    GameObject& objToMove = GetParent(gameObject());
    const EdgeStateArray s = states ? *states : EdgeStateArray{0, 0, 0, 0};
    const int w = PuzzleBoard::Current() ? PuzzleBoard::Current()->width : 0;
    const glm::vec3 right = transform().right();
    const glm::vec3 up = transform().up();
    if (s[3] != 0) {
        Connect(-right, +1, objToMove);
    }
    if (s[1] != 0) {
        Connect(right, -1, objToMove);
    }
    if (s[0] != 0) {
        Connect(up, -w, objToMove);
    }
    if (s[2] != 0) {
        Connect(-up, +w, objToMove);
    }
    if (own) {
        own->SetEnabled(true);
    }
}

void PuzzlePiece::Connect(const glm::vec3& dir, int id_offset, GameObject& objToMove) {
    const glm::quat inv = Transform::AngleZ(-transform().angleZDeg());
    const glm::vec3 side = inv * dir;
    for (const glm::vec3& joined : connectedDirections) {
        if (SameVector(joined, side, kSameSideSq)) {
            return;
        }
    }
    // Only one piece may join on this side, the one whose id is `id_offset` below ours: the
    // ray is tested against that piece alone, and the others' places are not looked at.
    PuzzleBoard* board = PuzzleBoard::Current();
    PuzzlePiece* other = board ? board->PieceById(id - id_offset) : nullptr;
    Collider2D* otherCollider = other && other != this ? other->collider() : nullptr;
    const glm::vec3 origin = transform().position();
    const float length = 0.5f * transform().localScale().x + 0.2f;
    const int axis = static_cast<int>(std::lround(dir.y));
    if (!otherCollider || !Physics2D::Raycast(*otherCollider, {origin.x, origin.y}, {dir.x, dir.y}, length) ||
        !CheckAllingment(other->gameObject(), axis)) {
        return;
    }
    GameObject* target = nullptr;
    for (GameObject* connector : other->connectorObjects) {
        if (SameVector(connector->transform().right(), -dir, 1e-4f)) {
            target = connector;
            break;
        }
    }
    if (!target) {
        Log::Error("piece " + std::to_string(other->id) + " has no connector facing its neighbour");
        return;
    }
    if (&GetParent(other->gameObject()) == &GetParent(gameObject())) {
        // Already one group (joined around a corner): the side is recorded on both pieces,
        // and nothing is re-parented, which would hang the group below itself.
        connectedDirections.push_back(side);
        other->connectedDirections.push_back(inv * -dir);
        ShowJoin(*board, *other);
        return;
    }
    Ref<GameObject> objToMoveRef(&objToMove);
    transform().SetParent(nullptr);
    if (GameObject* mover = objToMoveRef.get(); mover && mover != &gameObject()) {
        mover->transform().SetParent(&transform());
    }
    transform().SetPosition(target->transform().position());
    transform().SetParent(&other->transform());
    connectedDirections.push_back(side);
    other->connectedDirections.push_back(inv * -dir);
    PlayJoinEffect(*other);
    ShowJoin(*board, *other);
    SetOnTopChildren(other->gameObject());
    CheckConnections();
}

bool PuzzlePiece::CheckAllingment(GameObject& otherPiece, int axis) const {
    const glm::quat a = otherPiece.transform().rotation();
    const glm::quat b = GetParent(gameObject()).transform().rotation();
    if (std::fabs(glm::dot(a, b)) <= kSameRotationDot) {
        return false;
    }
    const glm::vec3 mine = transform().position();
    const glm::vec3 theirs = otherPiece.transform().position();
    if (axis != 0) {
        return std::fabs(mine.x - theirs.x) < kAlignmentTolerance;
    }
    return std::fabs(mine.y - theirs.y) < kAlignmentTolerance;
}

void PuzzlePiece::CheckChildren(GameObject& obj) {
    // Each piece checks once: a check looks again from where a join put it, so a second check
    // straight after finds nothing more.
    ForEachPieceBelow(obj, [](PuzzlePiece& p) { p.CheckConnections(); });
}

void PuzzlePiece::Shadow(GameObject& obj, bool enable) {
    // Shadows of a group lie just below the group's lowest piece, so none covers its own group.
    int lowest = INT32_MAX;
    ForEachPieceBelow(obj, [&](PuzzlePiece& p) { lowest = std::min(lowest, p.sortingOrder()); });
    ForEachPieceBelow(obj, [&](PuzzlePiece& p) {
        if (p.shadow) {
            p.shadow->SetEnabled(enable);
            p.shadow->sortingOrder = lowest - 1;
        }
    });
}

void PuzzlePiece::PlayJoinEffect(PuzzlePiece& other) {
    const PuzzleBoard* board = PuzzleBoard::Current();
    if (board && board->width > kMaxDevision) {
        // A big board's groups run to a thousand pieces: a sparkle on each of them at every join
        // would draw thousands of dots for half a second after each drop. The two pieces that met
        // sparkle, which shows the seam that closed.
        for (PuzzlePiece* p : {this, &other}) {
            if (p->connectEffect) {
                p->connectEffect->Play();
            }
        }
        return;
    }
    PlayConnectEffectOnAllChildren(GetParent(gameObject()));
}

void PuzzlePiece::ShowJoin(PuzzleBoard& board, PuzzlePiece& other) {
    ++board.joinsMade;
    if (!board.restoringJoins) {
        JoinGlow::Play(transform().position(), other.transform().position());
    }
}

void PuzzlePiece::PlayConnectEffectOnAllChildren(GameObject& parent) {
    ForEachPieceBelow(parent, [](PuzzlePiece& p) {
        if (p.connectEffect) {
            p.connectEffect->Play();
        }
    });
}

bool PuzzlePiece::IsFullyConnected() const {
    if (!states) {
        return connectedDirections.empty();
    }
    const auto nonZero = std::count_if(states->begin(), states->end(), [](std::int32_t v) { return v != 0; });
    return static_cast<std::size_t>(nonZero) == connectedDirections.size();
}

GameObject* PuzzlePiece::GetEmptyConnection() const {
    if (!states) {
        return nullptr;
    }
    const EdgeStateArray& s = *states;
    for (GameObject* connector : connectorObjects) {
        const glm::vec3 n = glm::normalize(connector->transform().localPosition());
        const bool joined = std::any_of(connectedDirections.begin(), connectedDirections.end(),
                                        [&](const glm::vec3& d) { return SameVector(d, n, kSameSideSq); });
        if (joined) {
            continue;
        }
        if ((SameVector(n, {-1, 0, 0}, 1e-6f) && s[3] != 0) ||
            (SameVector(n, {1, 0, 0}, 1e-6f) && s[1] != 0) ||
            (SameVector(n, {0, 1, 0}, 1e-6f) && s[0] != 0) ||
            (SameVector(n, {0, -1, 0}, 1e-6f) && s[2] != 0)) {
            return connector;
        }
    }
    return nullptr;
}

}  // namespace pm
