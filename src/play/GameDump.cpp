/*
 * Registers three named sections with StateDump, each a function that builds JSON from the live
 * game. Each looks up its camera or controller when it is called, not when it is registered, so
 * registering needs no running game and no pointer is kept from a scene that has gone. What is
 * absent gives null, or an empty list for the pieces.
 */
#include "play/GameDump.h"

#include <algorithm>

#include "board/PuzzlePiece.h"
#include "platform/app/StateDump.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "play/CameraController.h"
#include "play/GameManager.h"
#include "play/SortingHelps.h"

namespace pm {

void AddGameDumpSections() {
    StateDump::AddSection("camera", []() -> nlohmann::json {
        Camera* cam = Camera::main();
        if (!cam) {
            return nullptr;
        }
        const glm::vec3 p = cam->transform().position();
        nlohmann::json out = {
            {"x", p.x}, {"y", p.y}, {"size", cam->orthographicSize}, {"aspect", cam->aspect()}};
        // Until limitsReady answers true the zoom limits may still be their initial zeros, so
        // these keys are left out; a reader must expect them to be missing.
        if (const CameraController* view = CameraController::Instance(); view && view->limitsReady()) {
            out["minSize"] = view->minZoom;
            out["maxSize"] = view->maxZoom;
            out["locked"] = view->BlockMovement;
        }
        return out;
    });
    StateDump::AddSection("board", []() -> nlohmann::json {
        GameManager* gm = GameManager::Instance();
        if (!gm) {
            return nullptr;
        }
        // The helps object may not exist, and its three flags then read false.
        const SortingHelps* helps = SortingHelps::Instance();
        return {{"columns", gm->width},
                {"rows", gm->height},
                {"blockInput", gm->blockInput},
                {"minutes", gm->minutes},
                {"seconds", gm->seconds},
                {"stars", gm->ratedStars()},
                {"secondsPlayed", gm->secondsPlayed()},
                {"picture", gm->cataloguePicture()},
                {"complete", gm->skipSave},
                {"paused", gm->paused()},
                {"playedTime", gm->playedTime()},
                {"edgesOnly", helps && helps->edgesOnly()},
                {"ghost", helps && helps->ghost()},
                {"gathering", helps && helps->gathering()}};
    });
    StateDump::AddSection("pieces", []() -> nlohmann::json {
        GameManager* gm = GameManager::Instance();
        nlohmann::json list = nlohmann::json::array();
        if (!gm) {
            return list;
        }
        // Sorts a copy: the manager's own list keeps its order, while dumps of the same board list
        // the pieces alike by id.
        std::vector<PuzzlePiece*> pieces = gm->puzzlePieces;
        std::sort(pieces.begin(), pieces.end(), [](auto* a, auto* b) { return a->id < b->id; });
        for (PuzzlePiece* p : pieces) {
            const Transform& t = p->transform();
            const glm::vec3 pos = t.position();
            // The root is the piece on the object GetParent returns, so pieces with the same
            // parent show the same root id. If that object has no piece, the piece counts as its
            // own root.
            const auto* root = PuzzlePiece::GetParent(p->gameObject()).GetComponent<PuzzlePiece>();
            nlohmann::json states = nlohmann::json::array();
            // A null `states` gives an empty array, so the key is there for every piece.
            if (p->states) {
                for (int s : *p->states) {
                    states.push_back(s);
                }
            }
            list.push_back({{"id", p->id},
                            {"x", pos.x},
                            {"y", pos.y},
                            {"z", pos.z},
                            {"angle", t.angleZDeg()},
                            {"root", root ? root->id : p->id},
                            {"sortingOrder", p->sortingOrder()},
                            {"states", states},
                            {"joined", p->connectedDirections.size()},
                            {"shown", p->gameObject().activeSelf()}});
        }
        return list;
    });
}

}  // namespace pm
