/*
 * Owns the game objects, runs their components' steps and routines, and switches scenes. Frame
 * drives it in a fixed order: starts, updates, routines, late updates, drawing, end-of-frame
 * routines, the sweep, then a queued scene. Destroy only marks; Sweep runs the closing steps and
 * frees the memory, so a marked object stays in place until then. New components wait in
 * pendingAwake_ while a build is open, and in pendingStart_ from their Awake to their Start. Each
 * coroutine frame belongs to its entry in routines_ and is destroyed when the routine finishes or
 * is stopped.
 */
#include "platform/core/World.h"

#include <algorithm>
#include <cassert>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/WorkerPool.h"

namespace pm {
namespace {
World* g_current = nullptr;
}

World::World() {
    g_current = this;
}

World::~World() {
    // Routines' asynchronous work may use what the world owns: let it finish before anything goes.
    // The threads stay for the next world (tests and benchmarks make many).
    WorkerPool::Shared().WaitForTasks();
    // Everything goes through its destroy steps, so registries that components keep are left clean.
    for (const auto& obj : objects_) {
        MarkForDestroy(*obj);
    }
    // MarkForDestroy does not set this flag itself, and Sweep returns at once without it.
    anyMarked_ = true;
    Sweep();
    // Free the remaining routines: their frames may refer to components.
    for (auto& entry : routines_) {
        if (entry->handle) {
            entry->handle.destroy();
        }
    }
    routines_.clear();
    // Children before parents, so no transform outlives its parent's bookkeeping.
    components_.clear();
    roots_.clear();
    objects_.clear();
    // Cleared last, so the components' closing steps can still call Current(). If a newer World
    // has taken the place meanwhile, it stays current.
    if (g_current == this) {
        g_current = nullptr;
    }
}

World& World::Current() {
    assert(g_current && "no World exists");
    return *g_current;
}

bool World::HasCurrent() {
    return g_current != nullptr;
}

void World::SetScreenSize(int width, int height) {
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

// --- Objects ------------------------------------------------------------------------------

GameObject& World::CreateObject(const std::string& name, Transform* parent) {
    // The object belongs to the scene that is active now, which matters to DoLoadScene only while
    // it is a root.
    auto object = std::make_unique<GameObject>(name, activeScene_);
    GameObject& ref = *object;
    objects_.push_back(std::move(object));
    if (parent) {
        // A new object has identity values: hanging it under its parent needs no conversion.
        ref.transform().parent_ = parent;
        if (parent->children_.capacity() == 0) {
            parent->children_.reserve(8);  // templates hang several children on one object
        }
        parent->children_.push_back(&ref.transform());
    } else {
        roots_.push_back(&ref);
    }
    return ref;
}

GameObject& World::Instantiate(const ObjectTemplate& tpl, const glm::vec3& position,
                               const glm::quat& rotation, Transform* parent) {
    BeginBuild();
    GameObject& root = tpl();
    if (parent) {
        // The parent comes first because SetPosition and SetRotation take world values and convert
        // them through it. The template's own scale stays, relative to the parent. All of this
        // happens inside the build, so Awake already sees the object in its final place.
        root.transform().SetParent(parent, false);
    }
    root.transform().SetPosition(position);
    root.transform().SetRotation(rotation);
    EndBuild();
    return root;
}

GameObject& World::Instantiate(const ObjectTemplate& tpl, Transform* parent) {
    BeginBuild();
    GameObject& root = tpl();
    if (parent) {
        root.transform().SetParent(parent, false);
    }
    EndBuild();
    return root;
}

// Takes the descendants along, so that no child is left hanging under a freed parent. Nothing is
// freed here, and the caller must set anyMarked_ for the next Sweep to act.
void World::MarkForDestroy(GameObject& object) {
    object.destroyMarked_ = true;
    for (auto& c : object.components_) {
        c->destroyMarked_ = true;
    }
    for (Transform* child : object.transform().children()) {
        MarkForDestroy(child->gameObject());
    }
}

void World::Destroy(GameObject& object) {
    MarkForDestroy(object);
    anyMarked_ = true;
}

void World::Destroy(Component& component) {
    component.destroyMarked_ = true;
    anyMarked_ = true;
}

void World::DontDestroyOnLoad(GameObject& object) {
    // The mark goes on the root, because DoLoadScene looks only at the root's scene. The whole
    // tree around the object survives with it.
    GameObject& root = object.transform().root()->gameObject();
    root.scene_ = kSurvivingScene;
}

void World::EndBuild() {
    assert(buildDepth_ > 0);
    if (--buildDepth_ > 0) {
        return;
    }
    // Awake in creation order; a component whose object is inactive waits for activation.
    for (std::size_t i = 0; i < pendingAwake_.size(); ++i) {
        Component* c = pendingAwake_[i].get();
        if (c && !c->awoken_ && !c->destroyMarked_ && c->owner_->activeInHierarchy()) {
            RunAwake(*c);
        }
    }
    // Components of inactive objects stay listed. If OnActiveChanged wakes one in the meantime,
    // its entry is dropped at the next outermost EndBuild.
    std::erase_if(pendingAwake_, [](const Ref<Component>& r) { return !r || r->awoken_; });
}

void World::OnComponentAdded(Component& component) {
    components_.push_back(&component);
    if (buildDepth_ > 0 || !component.owner_->activeInHierarchy()) {
        pendingAwake_.emplace_back(&component);
        return;
    }
    RunAwake(component);
}

void World::RunAwake(Component& c) {
    // Set before the call, so that an Awake which leads back here, for instance by building
    // objects, does not run twice.
    c.awoken_ = true;
    c.Awake();
    // Checked after Awake, which may have disabled, deactivated or destroyed the component.
    // enabledCalled_ pairs the two steps: OnDisable runs only after an OnEnable, and neither runs
    // twice in a row.
    if (!c.destroyMarked_ && c.enabled_ && c.owner_->activeInHierarchy() && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        c.OnEnable();
    }
    pendingStart_.emplace_back(&c);
}

void World::OnActiveChanged(GameObject& object, bool nowActive) {
    // Snapshot: a step may add components to this object.
    std::vector<Component*> comps;
    for (auto& c : object.components_) {
        comps.push_back(c.get());
    }
    for (Component* c : comps) {
        if (nowActive) {
            if (!c->awoken_) {
                // During a build nothing is woken here; EndBuild finds the component in
                // pendingAwake_ and does it.
                if (buildDepth_ == 0) {
                    RunAwake(*c);
                }
            } else if (c->enabled_ && !c->enabledCalled_) {
                c->enabledCalled_ = true;
                c->OnEnable();
            }
        } else {
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
            // Routines end with deactivation and are not taken up again when the object becomes
            // active.
            StopRoutinesOf(*c);
        }
    }
}

void World::AddRoot(GameObject& object) {
    roots_.push_back(&object);
}

void World::RemoveRoot(GameObject& object) {
    std::erase(roots_, &object);
}

std::vector<GameObject*> World::SceneRoots(int scene) const {
    std::vector<GameObject*> out;
    for (GameObject* root : roots_) {
        if (root->scene_ == scene && !root->destroyMarked_) {
            out.push_back(root);
        }
    }
    return out;
}

// The first part must name a root: "UI/Panel/Ok" looks for Ok under a Panel under a root called
// UI. An empty path finds nothing, and a leading slash makes an empty first name.
GameObject* World::FindByPath(const std::string& path) const {
    std::vector<std::string> names;
    std::stringstream ss(path);
    for (std::string part; std::getline(ss, part, '/');) {
        names.push_back(part);
    }
    if (names.empty()) {
        return nullptr;
    }
    // Depth-first over all candidates, since sibling names need not be unique.
    std::function<GameObject*(GameObject*, std::size_t)> walk = [&](GameObject* obj,
                                                                    std::size_t depth) -> GameObject* {
        if (obj->name() != names[depth] || obj->destroyMarked()) {
            return nullptr;
        }
        if (depth + 1 == names.size()) {
            return obj;
        }
        for (Transform* child : obj->transform().children()) {
            if (GameObject* hit = walk(&child->gameObject(), depth + 1)) {
                return hit;
            }
        }
        return nullptr;
    };
    // Active objects win over inactive ones of the same path.
    GameObject* inactiveHit = nullptr;
    for (GameObject* root : roots_) {
        // walk gives the first match under each root, so the choice between active and inactive is
        // made from one root to the next.
        if (GameObject* hit = walk(root, 0)) {
            if (hit->activeInHierarchy()) {
                return hit;
            }
            if (!inactiveHit) {
                inactiveHit = hit;
            }
        }
    }
    return inactiveHit;
}

// --- Scenes -------------------------------------------------------------------------------

void World::RegisterScene(const std::string& name, SceneBuilder builder) {
    scenes_[name] = std::move(builder);
}

// Only noted here and carried out by EndFrame. A second call in the same frame replaces the first.
void World::LoadScene(const std::string& name) {
    queuedScene_ = name;
}

// The old scene is freed before this returns, so a caller that lives in it must not touch its own
// members afterwards.
void World::LoadSceneNow(const std::string& name) {
    DoLoadScene(name);
}

int World::AddSceneLoadedListener(std::function<void(const std::string&)> listener) {
    const int token = nextListener_++;
    sceneLoaded_.emplace_back(token, std::move(listener));
    return token;
}

void World::RemoveSceneLoadedListener(int token) {
    std::erase_if(sceneLoaded_, [token](const auto& e) { return e.first == token; });
}

void World::AddStartupHook(std::function<void()> hook) {
    startupHooks_.push_back(std::move(hook));
}

void World::DoLoadScene(const std::string& name) {
    auto it = scenes_.find(name);
    if (it == scenes_.end()) {
        Log::Error("no scene named " + name);
        return;
    }
    // Everything of the old scene goes; scene-surviving objects stay.
    for (const auto& obj : objects_) {
        // The root decides, not the object: a child created in the old scene survives under a
        // surviving root.
        if (obj->transform().root()->gameObject().scene_ != kSurvivingScene) {
            MarkForDestroy(*obj);
        }
    }
    anyMarked_ = true;
    // The old scene's closing steps run while its number and name are still the active ones, and
    // before the builder makes anything new.
    Sweep();
    input_.CancelAll();

    activeScene_ = nextScene_++;
    activeSceneName_ = name;
    BeginBuild();
    it->second();
    EndBuild();

    // A copy, so a listener may add or remove listeners. One removed during this round is still
    // called in it. Awake has run by now, while Start waits for the next RunStarts.
    const auto listeners = sceneLoaded_;
    for (const auto& [token, listener] : listeners) {
        listener(name);
    }
    if (!firstSceneLoaded_) {
        // Set before the hooks run, so a hook that loads a scene at once does not start them all
        // again.
        firstSceneLoaded_ = true;
        for (auto& hook : startupHooks_) {
            hook();
        }
    }
}

// --- Frames -------------------------------------------------------------------------------

void World::BeginFrame(float dt) {
    deltaTime_ = dt;
    time_ += dt;
    ++frameCount_;
}

void World::RunStarts() {
    // A Start may create components, whose entries land at the end of this list and are started in
    // the same pass. Disabled or inactive ones stay listed until they can start.
    for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i].get();
        if (c && !c->started_ && !c->destroyMarked_ && c->isActiveAndEnabled()) {
            c->started_ = true;
            c->Start();
        }
    }
    std::erase_if(pendingStart_,
                  [](const Ref<Component>& r) { return !r || r->started_ || r->destroyMarked_; });
}

void World::Update() {
    RunStarts();
    // Components added by an Update are left for the next frame. The second bound covers a list
    // that shrinks during the pass, as when LoadSceneNow sweeps.
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count && i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c->started_ && !c->destroyMarked_ && c->isActiveAndEnabled()) {
            c->Update();
        }
    }
    ResumeRoutines(false);
    const std::size_t lateCount = components_.size();
    for (std::size_t i = 0; i < lateCount && i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c->started_ && !c->destroyMarked_ && c->isActiveAndEnabled()) {
            c->LateUpdate();
        }
    }
}

void World::EndFrame() {
    ResumeRoutines(true);
    Sweep();
    if (!queuedScene_.empty()) {
        // Taken out before loading, so a LoadScene called while the new scene is built is kept for
        // the next EndFrame.
        std::string name = std::move(queuedScene_);
        queuedScene_.clear();
        DoLoadScene(name);
    }
}

void World::Frame(float dt, const std::function<void()>& draw) {
    input_.BeginFrame();
    BeginFrame(dt);
    Update();
    if (draw) {
        draw();
    }
    EndFrame();
}

void World::Sweep() {
    if (!anyMarked_) {
        return;
    }
    anyMarked_ = false;
    // Steps first, for every marked object, then the memory.
    std::vector<Component*> dying;
    for (Component* c : components_) {
        if (c->destroyMarked_) {
            dying.push_back(c);
        }
    }
    // Every OnDisable runs before the first OnDestroy, so a component being disabled can still use
    // others that are going too.
    for (Component* c : dying) {
        StopRoutinesOf(*c);
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
        }
    }
    for (Component* c : dying) {
        // A component that never woke, such as one on an object that stayed inactive, gets no
        // OnDestroy.
        if (c->awoken_) {
            c->OnDestroy();
        }
        StopRoutinesOf(*c);
    }
    FreeMarked();
}

void World::FreeMarked() {
    // The plain pointers go first, since the test reads each component and must run before its
    // owner frees it.
    std::erase_if(components_, [](Component* c) { return c->destroyMarked_; });
    // Components destroyed on their own (object staying alive).
    for (const auto& obj : objects_) {
        if (!obj->destroyMarked_) {
            std::erase_if(obj->components_,
                          [](const std::unique_ptr<Component>& c) { return c->destroyMarked_; });
        }
    }
    // Detach marked objects from living parents; then free them all.
    for (const auto& obj : objects_) {
        if (!obj->destroyMarked_) {
            continue;
        }
        // Detaching reads the parent's object, so it has to finish before any object is freed
        // below.
        Transform* parent = obj->transform().parent();
        if (parent && !parent->gameObject().destroyMarked_) {
            std::erase(parent->children_, &obj->transform());
        }
    }
    std::erase_if(roots_, [](GameObject* o) { return o->destroyMarked_; });
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyMarked_; });
}

// --- Routines -----------------------------------------------------------------------------

RoutineHandle World::StartRoutine(Component& host, Routine routine) {
    if (!routine) {
        return {};
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = nextRoutine_++;
    entry->host = &host;
    entry->handle = routine.release();
    const RoutineHandle handle{entry->id};
    RoutineEntry* raw = entry.get();
    routines_.push_back(std::move(entry));
    // The caller still gets a handle, and IsRoutineRunning answers false for it.
    if (host.destroyMarked_ || !host.owner_->activeInHierarchy()) {
        // As on a deactivated object: the routine never runs.
        FinishRoutine(*raw);
        return handle;
    }
    // The first step runs before StartRoutine returns, up to the routine's first wait.
    Resume(*raw);
    return handle;
}

void World::Resume(RoutineEntry& entry) {
    // Saved and put back because a routine may start another one, which nests this call.
    Component* previousHost = currentHost_;
    currentHost_ = entry.host;
    entry.running = true;
    ++routineDepth_;
    entry.handle.resume();
    --routineDepth_;
    entry.running = false;
    currentHost_ = previousHost;
    if (entry.stopped || entry.handle.done()) {
        FinishRoutine(entry);
    }
}

void World::FinishRoutine(RoutineEntry& entry) {
    entry.stopped = true;
    // A frame cannot be destroyed while it runs. A routine that stops itself or destroys its host
    // is only flagged here, and Resume frees it once control comes back.
    if (entry.handle && !entry.running) {
        entry.handle.destroy();
        entry.handle = {};
    }
}

bool World::WaitSatisfied(const RoutineWait& wait, bool endOfFrame) const {
    using K = RoutineWait::Kind;
    if (endOfFrame) {
        return wait.kind == K::EndOfFrame && wait.frame <= frameCount_;
    }
    switch (wait.kind) {
        case K::Start:
            return false;
        case K::NextFrame:
            return frameCount_ > wait.frame;
        case K::EndOfFrame:
            return false;
        case K::Seconds:
            // With wait.frame 10, the earliest resume is frame 11, even if the time is already up.
            // The 1e-9 lets a clock that summed to just under the target count as there.
            return frameCount_ > wait.frame && time_ + 1e-9 >= wait.until;
        case K::Predicate:
            return frameCount_ > wait.frame && (!wait.predicate || wait.predicate());
        case K::Routine:
            // An id no longer listed counts as finished, so waiting for a routine that has been
            // removed does not hang.
            return !IsRoutineRunning(RoutineHandle{wait.routine});
        case K::Async:
            return wait.async && wait.async->done.load(std::memory_order_acquire);
    }
    return false;
}

void World::ResumeRoutines(bool endOfFrame) {
    // Routines started during this pass ran their first step already; they wait for the next.
    const std::size_t count = routines_.size();
    // Entries go in starting order. A routine that waits for one it started itself was checked
    // first, so it resumes a frame after the other ends; one that waits for an earlier routine can
    // resume in the same pass.
    for (std::size_t i = 0; i < count; ++i) {
        RoutineEntry& entry = *routines_[i];
        if (entry.stopped || !entry.handle || entry.running) {
            continue;
        }
        if (WaitSatisfied(entry.handle.promise().wait, endOfFrame)) {
            Resume(entry);
        }
    }
    CompactRoutines();
}

void World::CompactRoutines() {
    // While a routine is being resumed its entry is still in use further up the call stack, so
    // nothing may be removed.
    if (routineDepth_ > 0) {
        return;
    }
    std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& e) { return e->stopped && !e->handle; });
}

void World::StopRoutine(RoutineHandle handle) {
    for (auto& entry : routines_) {
        if (entry->id == handle.id && !entry->stopped) {
            FinishRoutine(*entry);
        }
    }
}

void World::StopRoutinesOf(const Component& host) {
    // Destroying a frame runs the destructors of its locals. These must not start routines, since
    // that would grow the vector being walked.
    for (auto& entry : routines_) {
        if (entry->host == &host && !entry->stopped) {
            FinishRoutine(*entry);
        }
    }
}

bool World::IsRoutineRunning(RoutineHandle handle) const {
    for (const auto& entry : routines_) {
        if (entry->id == handle.id) {
            return !entry->stopped;
        }
    }
    return false;
}

std::size_t World::routineCount() const {
    return static_cast<std::size_t>(
        std::count_if(routines_.begin(), routines_.end(), [](const auto& e) { return !e->stopped; }));
}

}  // namespace pm
