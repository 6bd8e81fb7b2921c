/*
 * Numbers objects from 1 upwards and remembers which numbers are alive, so an id can be checked
 * without touching the object; 0 is never live.
 */
#include "platform/Object.h"

#include <unordered_set>

namespace pm {
namespace {

std::uint64_t g_nextId = 1;

std::unordered_set<std::uint64_t>& liveIds() {
    static std::unordered_set<std::uint64_t> ids;
    return ids;
}

}  // namespace

Object::Object() : instanceId_(g_nextId++) { liveIds().insert(instanceId_); }

Object::~Object() { liveIds().erase(instanceId_); }

bool Object::IsLive(std::uint64_t instanceId) { return instanceId != 0 && liveIds().count(instanceId) != 0; }

}  // namespace pm
