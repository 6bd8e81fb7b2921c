// The world: every object and scene, the clocks, the input state and the routine scheduler,
// and the fixed order of one frame.
//
// A frame, as the app's loop and the tests drive it:
//   1. input is polled (the platform layer feeds Input, then Input::BeginFrame)
//   2. BeginFrame(dt): the clocks advance
//   3. Update(): pending Start steps, then every component's Update in creation order,
//      then the stepped routines resume (in start order), then every LateUpdate
//   4. the app draws
//   5. EndFrame(): routines waiting for the end of the frame resume, objects marked by Destroy
//      are freed, and a queued scene load happens
// Frame() runs 2 to 5 with an optional drawing callback.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/input/Input.h"

namespace pm {

using SceneBuilder = std::function<void()>;

// A template builds a fresh object tree and returns its root; Instantiate places it.
using ObjectTemplate = std::function<GameObject&()>;

class World {
public:
    static constexpr int kSurvivingScene = -1;

    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world game code runs in. A new World becomes current; destroying it clears it.
    static World& Current();
    static bool HasCurrent();

    // --- Time ---------------------------------------------------------------------------
    float deltaTime() const { return deltaTime_; }
    double time() const { return time_; }
    std::uint64_t frameCount() const { return frameCount_; }
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // --- Screen (window pixels) and input -----------------------------------------------
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void SetScreenSize(int width, int height);
    Input& input() { return input_; }

    // --- Objects ------------------------------------------------------------------------
    GameObject& CreateObject(const std::string& name, Transform* parent = nullptr);
    GameObject& Instantiate(const ObjectTemplate& tpl, const glm::vec3& position, const glm::quat& rotation,
                            Transform* parent = nullptr);
    GameObject& Instantiate(const ObjectTemplate& tpl, Transform* parent = nullptr);
    // Marks the object and its subtree; they are freed at the end of the frame.
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    // Moves the object's root out of the scenes that loads replace.
    void DontDestroyOnLoad(GameObject& object);

    // While a build is open, new components wait with their Awake until it closes, so a
    // builder can set their fields first. Builds nest.
    void BeginBuild() { ++buildDepth_; }
    void EndBuild();

    // Root objects of a scene, in order (the active scene by default).
    std::vector<GameObject*> SceneRoots(int scene) const;
    std::vector<GameObject*> SceneRoots() const { return SceneRoots(activeScene_); }
    const std::vector<std::unique_ptr<GameObject>>& allObjects() const { return objects_; }
    // Every T on a loaded object; inactive objects only when asked.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& obj : objects_) {
            if (obj->destroyMarked() || (!includeInactive && !obj->activeInHierarchy())) {
                continue;
            }
            for (T* t : obj->GetComponents<T>()) {
                out.push_back(t);
            }
        }
        return out;
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        auto all = FindObjectsOfType<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }
    // The object at a path of names from a root ("Canvas/TopBar/Exit"), active or not.
    GameObject* FindByPath(const std::string& path) const;

    // --- Scenes -------------------------------------------------------------------------
    void RegisterScene(const std::string& name, SceneBuilder builder);
    bool HasScene(const std::string& name) const { return scenes_.count(name) != 0; }
    // Queued: happens at the end of the frame.
    void LoadScene(const std::string& name);
    // At once; for the first scene, before the first frame.
    void LoadSceneNow(const std::string& name);
    const std::string& activeSceneName() const { return activeSceneName_; }
    int activeScene() const { return activeScene_; }
    int AddSceneLoadedListener(std::function<void(const std::string&)> listener);
    void RemoveSceneLoadedListener(int token);
    // Runs once, after the first scene's creation steps and before its start steps.
    void AddStartupHook(std::function<void()> hook);

    // --- Frames -------------------------------------------------------------------------
    void BeginFrame(float dt);
    void Update();
    void EndFrame();
    void Frame(float dt, const std::function<void()>& draw = {});

    // --- Routines (used through Component) ----------------------------------------------
    RoutineHandle StartRoutine(Component& host, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutinesOf(const Component& host);
    bool IsRoutineRunning(RoutineHandle handle) const;
    std::size_t routineCount() const;
    // The host of the routine being resumed right now (for nested starts).
    Component* currentRoutineHost() const { return currentHost_; }

    // Engine internals used by GameObject and Transform.
    void AddRoot(GameObject& object);
    void RemoveRoot(GameObject& object);
    void OnComponentAdded(Component& component);
    void OnActiveChanged(GameObject& object, bool nowActive);

private:
    struct RoutineEntry {
        std::uint64_t id = 0;
        Component* host = nullptr;
        Routine::Handle handle;
        bool running = false;
        bool stopped = false;
    };

    void RunAwake(Component& c);
    void RunStarts();
    void ResumeRoutines(bool endOfFrame);
    bool WaitSatisfied(const RoutineWait& wait, bool endOfFrame) const;
    void Resume(RoutineEntry& entry);
    void FinishRoutine(RoutineEntry& entry);
    void CompactRoutines();
    void Sweep();
    void FreeMarked();
    void MarkForDestroy(GameObject& object);
    void DoLoadScene(const std::string& name);

    float deltaTime_ = 0.0f;
    double time_ = 0.0;
    std::uint64_t frameCount_ = 0;
    int targetFrameRate_ = 60;
    int screenWidth_ = 540;
    int screenHeight_ = 960;
    Input input_;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    std::vector<Component*> components_;  // creation order, for the update steps
    std::vector<Ref<Component>> pendingAwake_;
    std::vector<Ref<Component>> pendingStart_;
    int buildDepth_ = 0;
    bool anyMarked_ = false;

    std::map<std::string, SceneBuilder> scenes_;
    std::string activeSceneName_;
    int activeScene_ = 0;
    int nextScene_ = 1;
    std::string queuedScene_;
    bool firstSceneLoaded_ = false;
    std::vector<std::pair<int, std::function<void(const std::string&)>>> sceneLoaded_;
    int nextListener_ = 1;
    std::vector<std::function<void()>> startupHooks_;

    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::uint64_t nextRoutine_ = 1;
    Component* currentHost_ = nullptr;
    int routineDepth_ = 0;
};

// Frame time, read by game code (never the wall clock).
namespace Time {
inline float deltaTime() {
    return World::Current().deltaTime();
}
inline double time() {
    return World::Current().time();
}
inline std::uint64_t frameCount() {
    return World::Current().frameCount();
}
}  // namespace Time

}  // namespace pm
