// Every scene the game can load, by name.
#pragma once

namespace pm {

class World;

// Registers "Splash" (the first scene: the shared services, then the hand-over), "MainMenu" and
// "GameScene".
void RegisterScenes(World& world);

}  // namespace pm
