/*
 * Ties three scene names to their builder functions, so the world can build a scene by name.
 */
#include "data/Scenes.h"

#include "data/AppScenes.h"
#include "data/GameScene.h"
#include "platform/core/World.h"

namespace pm {

void RegisterScenes(World& world) {
    world.RegisterScene("Splash", BuildSplashScene);
    world.RegisterScene("MainMenu", BuildMenuScene);
    world.RegisterScene("GameScene", BuildGameScene);
}

}  // namespace pm
