// The registration step of the single instances, and where it sits in the app's start-up.
//
// Start-up, as the world runs it:
//   1. the first scene is built and every object's creation step runs; the creation-time
//      single instances (AwakeSingleton and the classes that do the same by hand) register
//   2. OnRuntimeInitialization: every SingletonBase of that scene registers, in scene order,
//      and the scene-loaded subscription is made
//   3. the scene's start steps run, so they can rely on every Instance of step 1 and 2
//   4. one frame later the SurvivingSingleton objects become scene-surviving
// Every later scene load: creation steps, then the registration step for the new scene, then
// the start steps. SceneSingletons of the old scene released their Instance when destroyed.
#pragma once

namespace pm {

class World;

class SingletonExecutionManager {
public:
    SingletonExecutionManager() = delete;

    // Hooks OnRuntimeInitialization to the world's start-up. Called once, before the first
    // scene loads.
    static void Install(World& world);

    // Registers the first scene's single instances, then subscribes the registration step to
    // every later scene load of the current world.
    static void OnRuntimeInitialization();

    // Calls Initialize on every SingletonBase of the active scene, inactive objects included,
    // in scene order (roots in order, each depth-first).
    static void Initialize();
};

}  // namespace pm
