// The shared game state that lives through every scene change: the player's choices for the
// next game, a continued record, the coin count in memory and the result of the last game.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/render/Texture.h"
#include "saves/SaveStruct.h"

namespace pm {

class PersistantData : public Component {
public:
    // The single instance, registered when its object is created; a second copy destroys its
    // own object.
    static PersistantData* Instance() { return instance_.get(); }

    std::int32_t devision = 8;
    std::shared_ptr<Texture> texutre;
    Ref<GameObject> loading;  // the loading overlay; the game scene hides it
    std::string selectedImageID;
    std::int32_t coinsCount = 0;
    std::int32_t assignStarsNum = 0;
    std::int32_t selectedCateogryIndex = -1;
    bool useRotation = false;
    bool useLoadedData = false;
    SaveStruct saveStruct;
    SavedCategory savedCategory = SavedCategory::None;
    std::int32_t puzzleType = 0;
    // Why the last game could not start, in words for the player; the menu shows it and clears
    // it. Empty: nothing to tell.
    std::string menuNotice;

    std::int32_t CoinsCount() const { return coinsCount; }
    void SetCoinsCount(std::int32_t coins) { coinsCount = coins; }

protected:
    void Awake() override;
    void Start() override;

private:
    static inline Ref<PersistantData> instance_;
};

}  // namespace pm
