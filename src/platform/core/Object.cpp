#include "platform/core/Object.h"

#include <vector>

namespace pm {
namespace {

// Ids only grow, so liveness is one bit per id ever handed out: constant time both ways, and no
// allocation per object (thousands are made for every board).
std::uint64_t g_nextId = 1;

std::vector<std::uint64_t>& liveBits() {
    static std::vector<std::uint64_t> bits;
    return bits;
}

}  // namespace

Object::Object() : instanceId_(g_nextId++) {
    auto& bits = liveBits();
    const std::size_t word = instanceId_ >> 6;
    if (word >= bits.size()) {
        bits.resize(word * 2 + 64, 0);
    }
    bits[word] |= std::uint64_t{1} << (instanceId_ & 63);
}

Object::~Object() {
    liveBits()[instanceId_ >> 6] &= ~(std::uint64_t{1} << (instanceId_ & 63));
}

bool Object::IsLive(std::uint64_t instanceId) {
    const auto& bits = liveBits();
    const std::size_t word = instanceId >> 6;
    return instanceId != 0 && word < bits.size() && (bits[word] >> (instanceId & 63) & 1) != 0;
}

}  // namespace pm
