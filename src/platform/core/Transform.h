// Position, rotation and scale of an object relative to its parent, and the parent/child
// links of the scene graph. A negative scale on one axis mirrors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace pm {

class GameObject;

// Told each time a watched transform's change count grows, that is when its world matrix may
// have changed: its own values, an ancestor's or its parent changed.
class TransformWatcher {
public:
    virtual void TransformMayHaveMoved() = 0;

protected:
    ~TransformWatcher() = default;
};

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }

    // Local values, relative to the parent.
    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    void SetLocalPosition(const glm::vec3& p);
    void SetLocalRotation(const glm::quat& q);
    void SetLocalScale(const glm::vec3& s);
    void SetLocalEulerAngles(const glm::vec3& degrees);

    // World values.
    glm::vec3 position() const;
    glm::quat rotation() const;
    // Scale in world space as far as a rotation-and-scale matrix allows (mirrors show as a
    // negative component).
    glm::vec3 lossyScale() const;
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& q);
    // Euler angles in degrees, applied about z, then x, then y.
    void SetEulerAngles(const glm::vec3& degrees);
    // World angle about z in degrees, in [0, 360).
    float angleZDeg() const;

    // The object's local axes in world space, from its rotation only (scale left out).
    glm::vec3 right() const;
    glm::vec3 up() const;

    const glm::mat4& localToWorld() const;
    // Grows each time the world matrix may have changed since it was last computed: the
    // object's own local values, an ancestor's, or a new parent. Equal counts, read after
    // localToWorld(), mean the same world matrix.
    std::uint64_t changeCount() const { return changeCount_; }
    // A watcher stays until removed; it must be removed before the transform goes.
    void AddWatcher(TransformWatcher* watcher);
    void RemoveWatcher(TransformWatcher* watcher);
    glm::mat4 worldToLocal() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;

    // Hierarchy. Re-parenting keeps the world position, rotation and scale by default.
    Transform* parent() const { return parent_; }
    void SetParent(Transform* newParent, bool keepWorld = true);
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const { return children_.at(static_cast<std::size_t>(index)); }
    // The top of this transform's parent chain. Kept between calls: a group's pieces hang in
    // chains hundreds deep, and the root is asked for on every check.
    Transform* root();
    bool IsChildOf(const Transform& ancestor) const;
    Transform* Find(const std::string& name) const;

    // Euler helpers shared by game code: a rotation by `degrees` about z.
    static glm::quat AngleZ(float degrees);
    static glm::quat Euler(const glm::vec3& degrees);
    static float AngleZOf(const glm::quat& q);

    // Grows with every change of any transform's parent, in any world; what is kept from a walk
    // up a parent chain is good while it stays the same.
    static std::uint64_t parentChanges() { return s_parentChanges; }

private:
    friend class World;
    friend class GameObject;
    void MarkDirty();

    static inline std::uint64_t s_parentChanges = 1;

    GameObject& owner_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;

    mutable glm::mat4 worldCache_{1.0f};
    // The world rotation, made with the world matrix: the parent's times the local, normalised.
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable bool dirty_ = true;
    std::uint64_t changeCount_ = 0;
    std::vector<TransformWatcher*> watchers_;
    // root() as found when parentChanges() read `rootStamp_` (0: never).
    Transform* rootKept_ = nullptr;
    std::uint64_t rootStamp_ = 0;
};

}  // namespace pm
