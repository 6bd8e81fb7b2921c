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

// Whether a read goes through a symbolic link at the path itself (links higher up always count).
enum class LinkPolicy { Follow, Refuse };

// The whole content of a regular file. nullopt when the file is missing (silently: that is often
// the normal case), and with one Log::Warning naming the file when it exists but is not a regular
// file (a folder, a FIFO, a device; a symbolic link under LinkPolicy::Refuse), cannot be read, or
// is larger than maxBytes. What is not a regular file is never opened, so a FIFO cannot block the
// game and a device node is not touched.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadFileBytes(
    const std::filesystem::path& path, std::size_t maxBytes = kDefaultMaxFileBytes,
    LinkPolicy links = LinkPolicy::Follow);
[[nodiscard]] std::optional<std::string> ReadFileText(const std::filesystem::path& path,
                                                      std::size_t maxBytes = kDefaultMaxFileBytes,
                                                      LinkPolicy links = LinkPolicy::Follow);

// What stands at a path when it is not a regular file, for messages: "a folder", "a FIFO",
// "a symbolic link", ... Empty for a regular file and when nothing (visible) is there. Does not
// follow a link at the path.
std::string DescribeNonRegular(const std::filesystem::path& path);

// Replaces (or creates) path so that a crash or power loss at any moment leaves either the old
// content or the new, never a mixture: the bytes go to a temporary file in the same folder
// ("<name>.tmp-<pid>-<n>", created exclusively, so a link planted at that name is never
// followed), are flushed to disk, and the temporary is renamed over path.
// Only a regular file is replaced: a folder, FIFO, device node or symbolic link at path is refused
// and left as it is. Temporaries of the same file that a crashed run left behind (untouched for
// kStaleTemporarySec) are removed after a successful write.
// On failure it returns false with the reason (naming the file) in *error, or, when error is
// null, after one Log::Error with it; the old file is untouched and the temporary removed. The
// folder must exist. `errorCode`, when given, receives the errno of the failed step (0 when the
// path was refused), so a caller can tell a full disk (ENOSPC, EDQUOT) from other failures.
[[nodiscard]] bool WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                   std::string* error = nullptr, int* errorCode = nullptr);
[[nodiscard]] bool WriteFileAtomic(const std::filesystem::path& path, std::string_view text,
                                   std::string* error = nullptr);

#ifdef PIECEMERE_TEST_SEAMS
// Test builds only: while the environment variable PIECEMERE_TEST_DISK_FULL is set (non-empty),
// WriteFileAtomic writes nothing into the data folder and fails there as a full disk does
// (ENOSPC). Set to an absolute path, the disk counts as full only while something stands at that
// path, so a run can get its space back halfway (the game deleting that file, say) where the
// test may not mount a small disk.
inline constexpr const char* kTestDiskFullVariable = "PIECEMERE_TEST_DISK_FULL";
[[nodiscard]] bool TestDiskFull(const std::filesystem::path& path);
#endif

// A temporary no writer has touched for this long belongs to a run that died mid-write: a save
// writes and renames its temporary within one call.
inline constexpr int kStaleTemporarySec = 10 * 60;

// Removes the temporaries of `name` in `folder` (of every file when `name` is empty) that no writer
// has touched for kStaleTemporarySec: what runs killed mid-write left behind. Age, not a lock,
// tells them from the temporary of a write running now in another copy of the game on the same
// folder, whose file is written as it goes. Only regular files go. The count removed.
std::size_t RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& name = {});

// Renames from to to unless something already stands at to; false with errno set otherwise
// (EEXIST when the name is taken). Never replaces: used to keep damaged files aside.
[[nodiscard]] bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace pm
