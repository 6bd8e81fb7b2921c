#include "platform/io/FileUtil.h"

#include "platform/core/Log.h"
#include "platform/io/DataFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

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

const char* KindName(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFDIR:
            return "a folder";
        case S_IFIFO:
            return "a FIFO";
        case S_IFCHR:
            return "a character device";
        case S_IFBLK:
            return "a block device";
        case S_IFLNK:
            return "a symbolic link";
        case S_IFSOCK:
            return "a socket";
        default:
            return "not a regular file";
    }
}

// True for "<name>.tmp-<digits>-<digits>": the temporaries this file's writers make. An empty
// name stands for any (non-empty) name.
bool IsTemporaryOf(std::string_view entry, std::string_view name) {
    const std::string_view mark = ".tmp-";
    if (name.empty()) {
        const std::size_t at = entry.rfind(mark);
        if (at == std::string_view::npos || at == 0) {
            return false;
        }
        name = entry.substr(0, at);
    }
    if (entry.size() <= name.size() + mark.size() || entry.substr(0, name.size()) != name ||
        entry.substr(name.size(), mark.size()) != mark) {
        return false;
    }
    const std::string_view rest = entry.substr(name.size() + mark.size());
    const std::size_t dash = rest.find('-');
    const auto digits = [](std::string_view d) {
        return !d.empty() && d.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return dash != std::string_view::npos && digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

}  // namespace

// Removes temporaries of `name` (of any name when empty) in `folder` that no writer has touched
// for kStaleTemporarySec. Only regular files go: a link or anything else with such a name stays.
std::size_t RemoveStaleTemporaries(const fs::path& folder, const std::string& name) {
    std::size_t removed = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return removed;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryOf(entry->d_name, name)) {
            continue;
        }
        struct stat info {};
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || now - info.st_mtime < kStaleTemporarySec) {
            continue;
        }
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) {
            ++removed;
            Log::Info("removed " + (folder / entry->d_name).string() + ", left by an interrupted save");
        }
    }
    ::closedir(dir);
    return removed;
}

std::string DescribeNonRegular(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return {};
    }
    return S_ISREG(info.st_mode) ? std::string() : KindName(info.st_mode);
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const fs::path& path, std::size_t maxBytes,
                                                       LinkPolicy links) {
    // Looked at before it is opened: opening a FIFO waits for a writer, opening a device may do
    // anything.
    struct stat info {};
    const int looked =
        links == LinkPolicy::Refuse ? ::lstat(path.c_str(), &info) : ::stat(path.c_str(), &info);
    if (looked != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            Log::Warning("cannot read " + path.string() + ": " + ErrnoText(errno));
        }
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        Log::Warning("cannot read " + path.string() + ": " + KindName(info.st_mode) + ", not a regular file");
        return std::nullopt;
    }
    // O_NONBLOCK in case a FIFO took the file's place since: regular files ignore it.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == LinkPolicy::Refuse ? O_NOFOLLOW : 0);
    FileDescriptor fd(::open(path.c_str(), flags));
    if (!fd.valid()) {
        if (errno != ENOENT) {
            Log::Warning("cannot open " + path.string() + ": " + ErrnoText(errno));
        }
        return std::nullopt;
    }
    if (::fstat(fd.get(), &info) != 0) {
        Log::Warning("cannot read " + path.string() + ": " + ErrnoText(errno));
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        Log::Warning("cannot read " + path.string() + ": " + KindName(info.st_mode) + ", not a regular file");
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

std::optional<std::string> ReadFileText(const fs::path& path, std::size_t maxBytes, LinkPolicy links) {
    auto bytes = ReadFileBytes(path, maxBytes, links);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

bool WriteFileAtomic(const fs::path& path, std::span<const std::uint8_t> bytes, std::string* error,
                     int* errorCode) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const auto setCode = [errorCode](int code) {
        if (errorCode) {
            *errorCode = code;
        }
    };
    setCode(0);
    const auto fail = [&path, error](const std::string& what) {
        const std::string text = "cannot save " + path.string() + ": " + what;
        if (error) {
            *error = text;
        } else {
            Log::Error(text);
        }
        return false;
    };
    // Only a regular file is ever replaced: a rename would swap a device node, a FIFO or a
    // symbolic link for a plain file, which is never what the player meant.
    const auto refuseNonRegular = [&]() -> std::optional<bool> {
        const std::string kind = DescribeNonRegular(path);
        if (kind.empty()) {
            return std::nullopt;
        }
        return fail(kind + " stands there, not a regular file; it is left as it is");
    };
    if (auto refused = refuseNonRegular()) {
        return *refused;
    }
#ifdef PIECEMERE_TEST_SEAMS
    if (TestDiskFull(path)) {
        setCode(ENOSPC);
        return fail("write failed: " + ErrnoText(ENOSPC));
    }
#endif

    // A name no other writer in this or another process picks: the pid tells processes apart,
    // the counter tells calls apart. O_EXCL refuses whatever already has the name, a planted
    // link included (O_CREAT | O_EXCL never follows one).
    static std::atomic<unsigned> counter{0};
    fs::path temp;
    int fdNumber = -1;
    for (int attempt = 0; attempt < 16 && fdNumber < 0; ++attempt) {
        temp = folder / (path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                         std::to_string(counter.fetch_add(1)));
        fdNumber = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fdNumber < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fdNumber < 0) {
        const int code = errno;
        setCode(code);
        return fail("cannot create a temporary file in " + folder.string() + ": " + ErrnoText(code));
    }
    FileDescriptor fd(fdNumber);
    const auto failAndRemove = [&](const std::string& what) {
        const int code = errno;
        setCode(code);
        ::unlink(temp.c_str());
        return fail(what + ": " + ErrnoText(code));
    };

    // Keep the permissions of the file being replaced, so a save does not widen or narrow them.
    struct stat old {};
    if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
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
    // Once more right before the rename, which would replace whatever is there by then.
    if (refuseNonRegular()) {
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        return failAndRemove("rename into place failed");
    }
    // Make the rename itself durable. Best effort: the new content is complete either way.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) {
        (void)::fsync(dir.get());
    }
    (void)RemoveStaleTemporaries(folder, path.filename().string());
    return true;
}

bool WriteFileAtomic(const fs::path& path, std::string_view text, std::string* error) {
    return WriteFileAtomic(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                           error);
}

#ifdef PIECEMERE_TEST_SEAMS
bool TestDiskFull(const fs::path& path) {
    const char* full = std::getenv(kTestDiskFullVariable);
    if (full == nullptr || *full == '\0') {
        return false;
    }
    // Only the data folder's disk fills up: a test's own files (dumps, screenshots) still write.
    const fs::path folder = DataFolder::Resolve().lexically_normal();
    const fs::path file = fs::absolute(path).lexically_normal();
    const auto [end, ignored] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    if (end != folder.end() && !(std::next(end) == folder.end() && end->empty())) {
        return false;
    }
    const fs::path marker(full);
    struct stat info {};
    return !marker.is_absolute() || ::lstat(marker.c_str(), &info) == 0;
}
#endif

bool RenameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;  // EEXIST among them
    }
#endif
    // A file system without the flag: a hard link is made only when the name is free.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    return false;
}

}  // namespace pm
