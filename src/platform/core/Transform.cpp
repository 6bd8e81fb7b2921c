/*
 * Keeps local values and parent links, and works out the world matrix and rotation only when
 * asked. A local setter stores its value and calls MarkDirty, which flags the subtree and tells
 * the watchers; localToWorld later recomputes up the parent chain and clears the flag. A clean
 * transform therefore has only clean ancestors, and MarkDirty relies on that to stop early. The
 * world setters convert their argument through the parent and go on through the local ones.
 * SetParent also keeps the World's root list in step and outdates the answers kept by root().
 */
#include "platform/core/Transform.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace pm {

void Transform::MarkDirty() {
    if (dirty_) {
        // Descendants of a dirty transform are dirty already.
        return;
    }
    dirty_ = true;
    ++changeCount_;
    // Watchers run after this transform is flagged but before its children are, so a descendant
    // read from inside one may still give its old matrix. They must not add or remove watchers
    // here, since the loop walks the vector itself.
    for (TransformWatcher* watcher : watchers_) {
        watcher->TransformMayHaveMoved();
    }
    for (Transform* child : children_) {
        child->MarkDirty();
    }
}

void Transform::AddWatcher(TransformWatcher* watcher) {
    watchers_.push_back(watcher);
}

// Drops every entry of this watcher, so one that was added twice needs a single removal.
void Transform::RemoveWatcher(TransformWatcher* watcher) {
    std::erase(watchers_, watcher);
}

void Transform::SetLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    // Clearing the flag gets past the early return in MarkDirty, so a second change made before
    // anyone asked for the matrix is still counted and told to the watchers.
    dirty_ = false;
    MarkDirty();
}

void Transform::SetLocalRotation(const glm::quat& q) {
    localRotation_ = glm::normalize(q);
    dirty_ = false;
    MarkDirty();
}

void Transform::SetLocalScale(const glm::vec3& s) {
    localScale_ = s;
    dirty_ = false;
    MarkDirty();
}

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    SetLocalRotation(Euler(degrees));
}

const glm::mat4& Transform::localToWorld() const {
    if (dirty_) {
        // A point is scaled, then rotated, then moved: with scale 2, 90 degrees about z and
        // position (5, 0, 0), the point (1, 0, 0) goes to (2, 0, 0), (0, 2, 0) and (5, 2, 0).
        glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                          glm::scale(glm::mat4(1.0f), localScale_);
        if (parent_) {
            worldCache_ = parent_->localToWorld() * local;
            // The parent's kept rotation can be read directly only because the line above has just
            // brought the parent up to date.
            worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
        } else {
            worldCache_ = local;
            worldRotation_ = localRotation_;
        }
        dirty_ = false;
    }
    return worldCache_;
}

glm::mat4 Transform::worldToLocal() const {
    return glm::inverse(localToWorld());
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(localToWorld() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(worldToLocal() * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::position() const {
    return glm::vec3(localToWorld()[3]);
}

glm::quat Transform::rotation() const {
    // Kept with the world matrix: a deep group's pieces ask for it on every check.
    localToWorld();
    return worldRotation_;
}

glm::vec3 Transform::lossyScale() const {
    const glm::mat3 m(localToWorld());
    const glm::mat3 r = glm::mat3_cast(rotation());
    // Undoing the rotation leaves the scale on the diagonal: for 90 degrees about z and scale (2,
    // 3, 1), the columns (0, 2, 0) and (-3, 0, 0) turn back into (2, 0, 0) and (0, 3, 0). Shear
    // lands off the diagonal and is dropped.
    const glm::mat3 s = glm::transpose(r) * m;
    return {s[0][0], s[1][1], s[2][2]};
}

void Transform::SetPosition(const glm::vec3& p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const glm::quat& q) {
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::SetEulerAngles(const glm::vec3& degrees) {
    SetRotation(Euler(degrees));
}

float Transform::angleZDeg() const {
    return AngleZOf(rotation());
}

glm::vec3 Transform::right() const {
    return rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
}

glm::vec3 Transform::up() const {
    return rotation() * glm::vec3(0.0f, 1.0f, 0.0f);
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    if (newParent == parent_) {
        return;
    }
    // Meeting this transform on the way up would close a loop, and the walks up the chain would
    // never end. With assertions off, the call changes nothing.
    for (Transform* p = newParent; p; p = p->parent_) {
        if (p == this) {
            assert(!"a transform cannot become its own descendant");
            return;
        }
    }
    // Read while the old links stand; they cannot be worked out afterwards.
    const glm::mat4 world = localToWorld();
    const glm::quat worldRotation = rotation();

    World& world_ = World::Current();
    if (parent_) {
        std::erase(parent_->children_, this);
    } else {
        world_.RemoveRoot(owner_);
    }
    parent_ = newParent;
    ++s_parentChanges;
    if (parent_) {
        parent_->children_.push_back(this);
    } else {
        world_.AddRoot(owner_);
    }

    // Without keepWorld the local values stay as they are, so the object moves to the same place
    // relative to its new parent.
    if (keepWorld) {
        glm::mat4 local = parent_ ? glm::inverse(parent_->localToWorld()) * world : world;
        glm::quat localRot =
            parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * worldRotation) : worldRotation;
        localPosition_ = glm::vec3(local[3]);
        localRotation_ = localRot;
        const glm::mat3 s = glm::transpose(glm::mat3_cast(localRot)) * glm::mat3(local);
        localScale_ = {s[0][0], s[1][1], s[2][2]};
    }
    dirty_ = false;
    MarkDirty();
}

Transform* Transform::root() {
    // Up to the first transform whose kept root is current (or the top), then the answer is kept
    // on the way there, so the next ask from anywhere on this chain stops at once.
    const std::uint64_t now = s_parentChanges;
    Transform* t = this;
    // If C hangs under B and B under A, the first call on C walks to A and stamps all three. A
    // later call on C stops at C itself, until some SetParent changes the count.
    while (t->rootStamp_ != now && t->parent_) {
        t = t->parent_;
    }
    Transform* const top = t->rootStamp_ == now ? t->rootKept_ : t;
    for (Transform* u = this;; u = u->parent_) {
        u->rootKept_ = top;
        u->rootStamp_ = now;
        if (u == t) {
            break;
        }
    }
    return top;
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == &ancestor) {
            return true;
        }
    }
    return false;
}

Transform* Transform::Find(const std::string& name) const {
    for (Transform* child : children_) {
        if (child->gameObject().name() == name) {
            return child;
        }
    }
    return nullptr;
}

glm::quat Transform::AngleZ(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f));
}

glm::quat Transform::Euler(const glm::vec3& degrees) {
    const glm::quat qx = glm::angleAxis(glm::radians(degrees.x), glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(glm::radians(degrees.y), glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(glm::radians(degrees.z), glm::vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

float Transform::AngleZOf(const glm::quat& q) {
    // The z angle of the rotated x axis, projected on the plane.
    const glm::vec3 x = q * glm::vec3(1.0f, 0.0f, 0.0f);
    // atan2 gives -180 to 180, so a downward x axis reads -90 and leaves as 270.
    float deg = glm::degrees(std::atan2(x.y, x.x));
    // Quarter turns come back exact, so repeated turns by 90 degrees do not drift.
    if (const float whole = std::round(deg); std::fabs(deg - whole) < 1e-3f) {
        deg = whole;
    }
    if (deg < 0.0f) {
        deg += 360.0f;
    }
    if (deg >= 360.0f) {
        deg -= 360.0f;
    }
    return deg;
}

}  // namespace pm
