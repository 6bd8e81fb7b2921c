// Identity for everything the world owns, and checked references that can tell a
// destroyed object from a live one across frames.
#pragma once

#include <cstdint>

namespace pm {

class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    std::uint64_t instanceId() const { return instanceId_; }

    // True while the object exists. Destroy() only marks an object; it stays live until the
    // end-of-frame sweep frees it.
    static bool IsLive(std::uint64_t instanceId);

private:
    std::uint64_t instanceId_;
};

// A reference to an Object that reads as null once the object is gone. Safe to keep
// across frames, in routines and in callbacks.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : ptr_(object), id_(object ? object->instanceId() : 0) {}
    Ref(T& object) : Ref(&object) {}

    T* get() const { return ptr_ && Object::IsLive(id_) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const T* other) const { return get() == other; }

    // The raw pointer as stored, live or not; only for identity comparisons.
    T* stored() const { return ptr_; }
    void reset() {
        ptr_ = nullptr;
        id_ = 0;
    }

private:
    T* ptr_ = nullptr;
    std::uint64_t id_ = 0;
};

}  // namespace pm
