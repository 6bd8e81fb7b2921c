/*
 * Keeps the active state of objects in the transform tree and hands new components and state
 * changes to the World. An object counts as active when it and its ancestors are; that answer is
 * cached with a stamp, and a changed flag or parent moves the stamp on, so old answers lapse
 * without being cleared.
 */
#include "platform/core/GameObject.h"

#include "platform/core/World.h"

namespace pm {

GameObject::GameObject(std::string name, int scene)
    : name_(std::move(name)), transform_(*this), scene_(scene) {}

GameObject::~GameObject() = default;

GameObject& GameObject::Create(const std::string& name, Transform* parent) {
    return World::Current().CreateObject(name, parent);
}

// Read from the root, so an object moved under another parent takes the scene of that tree,
// whatever its own scene_ holds.
int GameObject::scene() const {
    return const_cast<Transform&>(transform_).root()->gameObject().scene_;
}

bool GameObject::activeInHierarchy() const {
    // Up to the first object that is inactive itself or has a current kept answer (or the top);
    // every object passed on the way shares that answer, and keeps it.
    const std::uint64_t now = activeChanges();
    const GameObject* o = this;
    bool active = true;
    for (;;) {
        if (o->activeStamp_ == now) {
            active = o->activeKept_;
            break;
        }
        if (!o->activeSelf_) {
            active = false;
            break;
        }
        const Transform* up = o->transform_.parent();
        if (!up) {
            break;
        }
        o = &up->gameObject();
    }
    // Second walk, from this object up to where the first one stopped. With A > B > C and B
    // inactive, asking C stops at B and stores false in C and B; A is left alone.
    for (const GameObject* u = this;; u = &u->transform_.parent()->gameObject()) {
        u->activeKept_ = active;
        u->activeStamp_ = now;
        if (u == o) {
            break;
        }
    }
    return active;
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) {
        return;
    }
    // Under an inactive parent the object is inactive before and after, so only the flag changes
    // and no step is run.
    const bool parentActive = !transform_.parent() || transform_.parent()->gameObject().activeInHierarchy();
    activeSelf_ = active;
    // Counted before propagating, so steps that ask activeInHierarchy get the new state and not a
    // kept one.
    ++s_activeFlagChanges;
    if (parentActive) {
        PropagateActive(active);
    }
}

void GameObject::PropagateActive(bool nowActive) {
    World::Current().OnActiveChanged(*this, nowActive);
    // Children copied: a step may re-parent while we walk.
    const std::vector<Transform*> children = transform_.children();
    for (Transform* child : children) {
        // A child switched off itself was inactive and stays so; its whole subtree is skipped.
        if (child->gameObject().activeSelf_) {
            child->gameObject().PropagateActive(nowActive);
        }
    }
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    component->owner_ = this;
    if (components_.capacity() == 0) {
        components_.reserve(4);
    }
    Component& ref = *component;
    components_.push_back(std::move(component));
    // Told last, when the component has its owner and is already in the list.
    World::Current().OnComponentAdded(ref);
}

std::string GameObject::Path() const {
    std::string path = name_;
    for (const Transform* t = transform_.parent(); t; t = t->parent()) {
        path = t->gameObject().name() + "/" + path;
    }
    return path;
}

}  // namespace pm
