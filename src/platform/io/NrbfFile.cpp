/*
 * Saves through WriteFileAtomic and tells a full disk from other failures.
 */
#include "platform/io/NrbfFile.h"

#include <cerrno>

#include "platform/io/FileUtil.h"

namespace pm::nrbf {

FileWriteResult ReplaceFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    FileWriteResult result;
    int code = 0;
    // With an error string to fill, WriteFileAtomic does not log the failure itself.
    result.ok = WriteFileAtomic(path, bytes, &result.error, &code);
    result.diskFull = !result.ok && (code == ENOSPC || code == EDQUOT);
    if (result.ok) {
        result.error.clear();
    }
    return result;
}

}  // namespace pm::nrbf
