// Whole-file reads and crash-safe replacement of stored files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// Files larger than this are refused unless the caller asks for more: everything the game reads
// whole (records, JSON, pictures) is far smaller, and a hostile file must not exhaust memory.
inline constexpr std::size_t kDefaultMaxFileBytes = std::size_t{256} << 20;

// The whole content of a regular file. nullopt when the file is missing (silently: that is often
// the normal case), and with one Log::Warning naming the file when it exists but is not a regular
// file, cannot be read, or is larger than maxBytes.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadFileBytes(
    const std::filesystem::path& path, std::size_t maxBytes = kDefaultMaxFileBytes);
[[nodiscard]] std::optional<std::string> ReadFileText(const std::filesystem::path& path,
                                                      std::size_t maxBytes = kDefaultMaxFileBytes);

// Replaces (or creates) path so that a crash or power loss at any moment leaves either the old
// content or the new, never a mixture: the bytes go to a temporary file in the same folder
// ("<name>.tmp-…"), are flushed to disk, and the temporary is renamed over path. On failure it
// returns false after one Log::Error naming the file; the old file is untouched and the temporary
// removed. The folder must exist.
[[nodiscard]] bool WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
[[nodiscard]] bool WriteFileAtomic(const std::filesystem::path& path, std::string_view text);

}  // namespace pm
