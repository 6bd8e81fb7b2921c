// Every scene the game can load, by name.
#pragma once

namespace pm {

class World;

// Registers "Splash" (the first scene, which hands over to "MainMenu" at once) and "MainMenu".
void RegisterScenes(World& world);

}  // namespace pm
