/*
 * Builds GUID text from two 64-bit draws of a per-thread generator: the draws fill 16 bytes, the
 * version and variant bits are stamped over them, and the bytes are written out as hex.
 */
#include "platform/core/Guid.h"

#include <array>
#include <cstdint>
#include <random>

namespace pm {
namespace {

std::mt19937_64& Generator() {
    // One generator a thread, so no lock; 256 bits of seed from the system's entropy source.
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::array<std::uint32_t, 8> words{};
        for (auto& word : words) {
            word = device();
        }
        std::seed_seq seed(words.begin(), words.end());
        return std::mt19937_64(seed);
    }();
    return generator;
}

}  // namespace

std::string NewGuid() {
    std::array<std::uint8_t, 16> bytes{};
    auto& generator = Generator();
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        std::uint64_t word = generator();
        for (std::size_t k = 0; k < 8; ++k) {
            // Lowest byte first, by shifting, so the result does not depend on the machine's byte
            // order.
            bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
        }
    }
    // Keeps the low four bits and fixes the high ones: 0xab becomes 0x4b.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4: random
    // Fixes only the top two bits: 0xff becomes 0xbf, so this digit is 8, 9, a or b.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // variant 1 (RFC 4122)

    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes go before these bytes, which gives 32 digits and 4 dashes, the 36 reserved.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 0x0f]);
    }
    return text;
}

}  // namespace pm
