// Stream files on disk: a record replaces its file only once the new bytes are safely down.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace pm::nrbf {

struct FileWriteResult {
    bool ok = false;
    // The disk or the user's quota is full (ENOSPC, EDQUOT): the player can free space and retry.
    bool diskFull = false;
    std::string error;  // names the file; empty when ok
};

// Replaces (or creates) `path` so that a full disk, a crash or a power loss at any moment leaves
// the previous file whole: the bytes go to a temporary file in the same folder, are flushed to
// disk (fsync), and the temporary is renamed over `path`; on failure the temporary is removed
// (io/FileUtil.h WriteFileAtomic, which also refuses a path that is not a regular file).
// Logs nothing: the caller decides what the player is told. The folder must exist.
[[nodiscard]] FileWriteResult ReplaceFile(const std::filesystem::path& path,
                                          std::span<const std::uint8_t> bytes);

}  // namespace pm::nrbf
