// One piece of the board: its record (identity, edge states, joined sides) and what it does in
// play — picked up and dragged with its group, turned by a tap, kept in drawing order, and
// joined to each true neighbour that lies close enough at the same angle.
//
// A group is a tree of pieces held together by parenting; the piece without a parent is the
// group root and moves and turns the whole group. Groups only grow.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "saves/SaveStruct.h"

namespace pm {

class ConnectEffect;
class GameObject;
class PuzzleBoard;
class SpriteRenderer;
class Collider2D;
class Transform;

class PuzzlePiece : public Component {
public:
    // --- Record (set by the board builder and the piece template) ---------------------
    std::int32_t id = 0;
    // Joined sides as unit directions in the piece's own unturned frame.
    std::vector<glm::vec3> connectedDirections;
    float scaleFactor = 0.0f;
    // One per side; local position normalised = the side's direction in the grid frame.
    std::vector<GameObject*> connectorObjects;
    ConnectEffect* connectEffect = nullptr;
    SpriteRenderer* shadow = nullptr;
    SpriteRenderer* spriteRenderer = nullptr;
    // Exactly four, list index = side index (0 up, 1 right, 2 down, 3 left).
    std::vector<SpriteRenderer*> highlights;
    bool IsRotated = false;
    EdgeStates states;
    RoutineHandle moveRoutine;

    // --- Play -------------------------------------------------------------------------
    void Select();
    void Deselect();
    void Rotate();
    // While this piece's group is held: turns the group a quarter turn (+1 counter-clockwise,
    // -1 clockwise) about this piece, which stays under the pointer.
    void TurnWhileHeld(int quarterTurns);
    void Click() { Rotate(); }
    glm::vec3 GetWorldPost_NoZ(const glm::vec3& input) const;
    static GameObject& GetParent(GameObject& obj);
    void SetOnTop();
    static void SetOnTopChildren(GameObject& obj);
    void CheckConnections();
    void Connect(const glm::vec3& dir, int id_offset, GameObject& objToMove);
    bool CheckAllingment(GameObject& otherPiece, int axis) const;
    static void CheckChildren(GameObject& obj);
    static void Shadow(GameObject& obj, bool enable);
    static void PlayConnectEffectOnAllChildren(GameObject& parent);
    // The sparkle of a join with `other`: on every piece of the grown group, or on a board wider
    // than a phone's only on the two pieces that met.
    void PlayJoinEffect(PuzzlePiece& other);
    bool IsFullyConnected() const;
    GameObject* GetEmptyConnection() const;

    // Puts this piece's group down upright with this piece's centre at `position`, as a player
    // who carried it there and let go: the group goes on top of the drawing order, then the
    // drop's join check and the end-of-game check run. Scripted solves and benchmarks place
    // pieces with it.
    void DropGroupAt(glm::vec2 position);
    // Its two halves: the group carried there (on top, upright, this piece at `position`), then
    // the drop's join check of the group's every piece (`CheckChildren` of the root; joins
    // cascade) and the end-of-game check.
    void CarryGroupTo(glm::vec2 position);
    void LetGo();

    // The lift of a held group, in world units: the shadow's local x offset.
    float LiftDistance() const;
    // Sets this piece's sorting order and keeps its highlights one above.
    void SetSortingOrder(int order);
    int sortingOrder() const;
    // Touches that are down (not ending this frame).
    static int TouchesDown();
    // The piece's collider (found once).
    Collider2D* collider() const;

protected:
    void Start() override;

private:
    // A join made: counted on the board, and shown by a glow along the seam unless the restore
    // is rebuilding the board's groups.
    void ShowJoin(PuzzleBoard& board, PuzzlePiece& other);
    // The sound of a drop: the snap when the board's join count moved since `joinsBefore`.
    static void SoundOfDrop(const PuzzleBoard* board, std::uint64_t joinsBefore);
    mutable Ref<Collider2D> collider_;
    Routine Move();
    glm::vec3 dragOffset_{0.0f};  // the held group's root from the pointer, in world units
    Routine ClickCheck();
    // Marks of the one-pass raise (SetOnTopChildren): the last raise that found this piece in
    // the board's list, and the last that moved it.
    std::uint64_t listMark_ = 0;
    std::uint64_t movedMark_ = 0;
};

}  // namespace pm
