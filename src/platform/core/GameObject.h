// An object of the scene graph: a name, an active flag, a transform and owned components.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

namespace pm {

class GameObject : public Object {
public:
    // Objects are made through World::CreateObject (or GameObject::Create), never directly.
    GameObject(std::string name, int scene);
    ~GameObject() override;

    static GameObject& Create(const std::string& name, Transform* parent = nullptr);

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    // Active itself and every ancestor too. Kept between calls (a group's pieces hang in chains
    // hundreds deep); what is kept is good while no object changes its parent or active flag.
    bool activeInHierarchy() const;
    void SetActive(bool active);

    // The scene the object belongs to; World::kSurvivingScene for scene-surviving objects.
    int scene() const;
    bool destroyMarked() const { return destroyMarked_; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyMarked_) {
                return t;
            }
        }
        return nullptr;
    }

    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyMarked_) {
                out.push_back(t);
            }
        }
        return out;
    }

    // Depth-first, pre-order: this object first, then each child in order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) {
        if (!includeInactive && !activeInHierarchy()) {
            return nullptr;
        }
        if (T* own = GetComponent<T>()) {
            return own;
        }
        for (Transform* child : transform_.children()) {
            if (T* found = child->gameObject().GetComponentInChildren<T>(includeInactive)) {
                return found;
            }
        }
        return nullptr;
    }

    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) {
        if (!includeInactive && !activeInHierarchy()) {
            return;
        }
        for (T* t : GetComponents<T>()) {
            out.push_back(t);
        }
        for (Transform* child : transform_.children()) {
            child->gameObject().GetComponentsInChildren<T>(out, includeInactive);
        }
    }

    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // "a/b/c": names from the root down.
    std::string Path() const;

private:
    friend class World;
    friend class Transform;

    void Attach(std::unique_ptr<Component> component);
    void PropagateActive(bool nowActive);

    std::string name_;
    Transform transform_;
    bool activeSelf_ = true;
    int scene_ = 0;
    bool destroyMarked_ = false;
    std::vector<std::unique_ptr<Component>> components_;
    // activeInHierarchy() as found when activeChanges() read `activeStamp_` (0: never).
    mutable bool activeKept_ = false;
    mutable std::uint64_t activeStamp_ = 0;

    // Grows with every change of an active flag or a parent, in any world.
    static std::uint64_t activeChanges() { return s_activeFlagChanges + Transform::parentChanges(); }
    static inline std::uint64_t s_activeFlagChanges = 0;
};

}  // namespace pm
