// The input form of the bundle fuzz target's entries mode: the entries of an archive, one after
// another, each a line "<D|S><name>\n" (deflated or stored) and then its bytes, entries parted by
// kEntrySeparator. The fuzzer mutates names and contents; a valid zip is built from them, so the
// mutations reach the reader's rules, the picture decoders and the catalogue instead of dying at
// the archive's checksums.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/ZipWriter.h"

namespace pm::fuzz {

inline constexpr std::string_view kEntrySeparator = "\n@@entry@@\n";
inline constexpr std::size_t kMaxFuzzEntries = 64;

inline std::vector<net::ZipEntry> SplitEntries(std::string_view input) {
    std::vector<net::ZipEntry> entries;
    while (!input.empty() && entries.size() < kMaxFuzzEntries) {
        const std::size_t end = input.find(kEntrySeparator);
        std::string_view chunk = input.substr(0, end);
        input =
            end == std::string_view::npos ? std::string_view() : input.substr(end + kEntrySeparator.size());
        const std::size_t line = chunk.find('\n');
        if (line == std::string_view::npos || line == 0) {
            continue;
        }
        net::ZipEntry entry;
        entry.deflate = chunk[0] != 'S';
        entry.name = std::string(chunk.substr(1, line - 1));
        entry.bytes = std::string(chunk.substr(line + 1));
        entries.push_back(std::move(entry));
    }
    return entries;
}

inline std::string JoinEntries(const std::vector<net::ZipEntry>& entries) {
    std::string out;
    for (const net::ZipEntry& entry : entries) {
        if (!out.empty()) {
            out += kEntrySeparator;
        }
        out += (entry.deflate ? 'D' : 'S') + entry.name + '\n' + entry.bytes;
    }
    return out;
}

}  // namespace pm::fuzz
