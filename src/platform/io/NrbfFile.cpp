#include "platform/io/NrbfFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace pm::nrbf {
namespace {

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

FileWriteResult ReplaceFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    FileWriteResult result;
    const auto fail = [&](const std::string& what, int error) {
        result.ok = false;
        result.diskFull = error == ENOSPC || error == EDQUOT;
        result.error = "cannot save " + path.string() + ": " + what + ": " + std::strerror(error);
        return result;
    };

    // The pid tells processes apart, the counter calls; O_EXCL refuses a leftover of a crash.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = folder / (path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                         std::to_string(counter.fetch_add(1)));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        return fail("cannot create a temporary file in " + folder.string(), errno);
    }
    const auto failAndRemove = [&](const std::string& what, bool open) {
        const int error = errno;
        if (open) {
            ::close(fd);
        }
        ::unlink(temp.c_str());
        return fail(what, error);
    };
    // A replaced record keeps its permissions.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        (void)::fchmod(fd, old.st_mode & 07777);
    }
    if (!WriteAll(fd, bytes.data(), bytes.size())) {
        return failAndRemove("write failed", true);
    }
    if (::fsync(fd) != 0) {
        return failAndRemove("flush to disk failed", true);
    }
    if (::close(fd) != 0) {
        return failAndRemove("close failed", false);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        return failAndRemove("rename into place failed", false);
    }
    // Make the rename durable too; best effort, the new content is complete either way.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    result.ok = true;
    return result;
}

}  // namespace pm::nrbf
