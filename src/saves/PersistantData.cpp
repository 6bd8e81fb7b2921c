#include "saves/PersistantData.h"

#include "platform/core/World.h"
#include "platform/io/Preferences.h"

namespace pm {

void PersistantData::Awake() {
    if (instance_ && instance_.get() != this) {
        World::Current().Destroy(gameObject());
        return;
    }
    instance_ = this;
    World::Current().DontDestroyOnLoad(gameObject());
}

void PersistantData::Start() {
    coinsCount = Preferences::Instance().GetInt("Coins", 0);
}

}  // namespace pm
