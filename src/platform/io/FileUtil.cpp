#include "platform/io/FileUtil.h"

#include "platform/core/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace pm {
namespace {

namespace fs = std::filesystem;

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// Closes the descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports the result: a failed close can be the first sign of a lost write.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Reads into out until end of file; false with errno set on a read error, or with
// errno = EFBIG once more than maxBytes arrive.
bool ReadAll(int fd, std::size_t maxBytes, std::size_t sizeHint, std::vector<std::uint8_t>& out) {
    out.clear();
    out.reserve(std::min(sizeHint, maxBytes));
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (static_cast<std::size_t>(got) > maxBytes - out.size()) {
            errno = EFBIG;
            return false;
        }
        out.insert(out.end(), chunk, chunk + got);
    }
}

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

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const fs::path& path, std::size_t maxBytes) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno != ENOENT && errno != ENOTDIR) {
            Log::Warning("cannot open " + path.string() + ": " + ErrnoText(errno));
        }
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        Log::Warning("cannot read " + path.string() + ": " + ErrnoText(errno));
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        Log::Warning("cannot read " + path.string() + ": not a regular file");
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        Log::Warning("refusing to read " + path.string() + ": " + std::to_string(info.st_size) +
                     " bytes, more than the limit of " + std::to_string(maxBytes));
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    if (!ReadAll(fd.get(), maxBytes, static_cast<std::size_t>(info.st_size), bytes)) {
        // EFBIG here means the file grew past the limit while it was being read.
        Log::Warning("cannot read " + path.string() + ": " + ErrnoText(errno));
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> ReadFileText(const fs::path& path, std::size_t maxBytes) {
    auto bytes = ReadFileBytes(path, maxBytes);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

bool WriteFileAtomic(const fs::path& path, std::span<const std::uint8_t> bytes) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const auto fail = [&path](const std::string& what, int error) {
        Log::Error("cannot save " + path.string() + ": " + what + ": " + ErrnoText(error));
        return false;
    };

    // A name no other writer in this or another process picks: the pid tells processes apart,
    // the counter tells calls apart, and O_EXCL refuses a leftover from a crashed run.
    static std::atomic<unsigned> counter{0};
    fs::path temp;
    int fdNumber = -1;
    for (int attempt = 0; attempt < 16 && fdNumber < 0; ++attempt) {
        temp = folder / (path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                         std::to_string(counter.fetch_add(1)));
        fdNumber = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fdNumber < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fdNumber < 0) {
        return fail("cannot create a temporary file in " + folder.string(), errno);
    }
    FileDescriptor fd(fdNumber);
    const auto failAndRemove = [&](const std::string& what) {
        const int error = errno;
        ::unlink(temp.c_str());
        return fail(what, error);
    };

    // Keep the permissions of the file being replaced, so a save does not widen or narrow them.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        (void)::fchmod(fd.get(), old.st_mode & 07777);
    }
    if (!WriteAll(fd.get(), bytes.data(), bytes.size())) {
        return failAndRemove("write failed");
    }
    if (::fsync(fd.get()) != 0) {
        return failAndRemove("flush to disk failed");
    }
    if (fd.Close() != 0) {
        return failAndRemove("close failed");
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        return failAndRemove("rename into place failed");
    }
    // Make the rename itself durable. Best effort: the new content is complete either way.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) {
        (void)::fsync(dir.get());
    }
    return true;
}

bool WriteFileAtomic(const fs::path& path, std::string_view text) {
    return WriteFileAtomic(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace pm
