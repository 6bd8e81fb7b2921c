// Helps for sorting the pieces, each off until the player asks for it: only the edge pieces shown
// (loose inner pieces hidden and out of reach, groups always whole), the loose pieces gathered
// back into the two bands in a new order, and a faint ghost of the picture on the board's area,
// below the pieces. The two toggles are kept with the saved puzzle in the preferences, under
// the record's identity, since the record has no place for them.
#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace pm {

class GameObject;
class PuzzlePiece;
class ViewAnchor;
namespace ui {
class Image;
}

// A piece with a straight side: on the picture's border.
bool IsEdgePiece(const PuzzlePiece& piece);
// A piece in no group: no piece above it and none below.
bool IsLoosePiece(const PuzzlePiece& piece);

class SortingHelps : public Component {
public:
    // The band markers of the scatter: gathering puts the pieces where the scatter did.
    ViewAnchor* topBand = nullptr;
    ViewAnchor* bottomBand = nullptr;
    GameObject* controls = nullptr;     // the helps' buttons, hidden once the picture is whole
    GameObject* ghostObject = nullptr;  // a sprite under the pieces, hidden until the ghost is on
    float ghostAlpha = 0.3f;
    float gatherSpeed = 2.5f;  // progress of the slide per second: 0.4 s
    // The toggles' buttons, coloured while their help is on.
    ui::Image* edgesOnlyImage = nullptr;
    ui::Image* ghostImage = nullptr;

    static SortingHelps* Instance();

    bool edgesOnly() const { return edgesOnly_; }
    bool ghost() const { return ghost_; }
    void SetEdgesOnly(bool on);
    void SetGhost(bool on);
    void ToggleEdgesOnly() { SetEdgesOnly(!edgesOnly_); }
    void ToggleGhost() { SetGhost(!ghost_); }
    // Starts the gathering slide; refused (false) while input is blocked (the scatter, another
    // gathering, the end of the game) or a hint is flying.
    bool Gather();
    bool gathering() const { return gathering_; }

    // Keeps a hidden piece on view (a hint flies it to its neighbour) until it joins a group.
    void KeepShown(PuzzlePiece& piece);
    // Whether the piece is drawn and can be picked up now.
    bool Shown(const PuzzlePiece& piece) const;
    // Shows and hides the pieces by the edge filter (run every frame after the routines, so a
    // piece that joined a group this frame is drawn with it).
    void Apply();

    // The preference that keeps the toggles of the saved puzzle `id`.
    static std::string PreferenceKey(const std::string& id);
    // Stores the toggles under `id` (removes the key when both are off); takes them back.
    void StoreFor(const std::string& id) const;
    void RestoreFrom(const std::string& id);
    static void Forget(const std::string& id);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void LateUpdate() override { Apply(); }

private:
    Routine RestoreAfterJoins(std::string id);
    Routine Slide(std::vector<PuzzlePiece*> pieces, std::vector<glm::vec3> targets);
    void ShowGhost();
    std::vector<Ref<PuzzlePiece>> keptShown_;
    bool edgesOnly_ = false;
    bool ghost_ = false;
    bool gathering_ = false;
};

}  // namespace pm
