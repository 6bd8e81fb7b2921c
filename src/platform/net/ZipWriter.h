// Writes zip archives in memory with libzip. The game only reads bundles; the tests and the bundle
// reader's fuzz target build archives with it, with any entry names (the reader's rules are what
// they test) and each entry stored or deflated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pm::net {

struct ZipEntry {
    std::string name;
    std::string bytes;
    bool deflate = true;
};

// The archive of `entries`, in order; nullopt (with libzip's reason in `error`) when libzip cannot
// write it, e.g. for an empty name or a name given twice.
std::optional<std::vector<std::uint8_t>> WriteZip(const std::vector<ZipEntry>& entries,
                                                  std::string* error = nullptr);

}  // namespace pm::net
