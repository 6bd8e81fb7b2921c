// Whole-file reads and atomic replacement: content survives byte for byte, failures leave the old
// file and no temporary behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fstream>
#include <future>
#include <iterator>

#include "FileTestSupport.h"
#include "platform/io/FileUtil.h"

namespace pm {
namespace {

namespace fs = std::filesystem;
using test::ReadWithStream;
using test::WriteWithStream;

// Every byte value, NULs and a missing final newline included.
std::string AllBytes() {
    // 768 bytes: the values 0 to 255 three times over. The last byte is 0xFF, so the content ends
    // without a newline, and NUL, CR and LF all occur in the middle of it.
    std::string bytes;
    for (int i = 0; i < 256 * 3; ++i) {
        bytes.push_back(static_cast<char>(i % 256));
    }
    return bytes;
}

// The file is made with the stream helper and not with WriteFileAtomic, so a mistake that writer
// and reader might share cannot cancel itself out here.
TEST(FileUtil, ReadsWhatWasWrittenByteForByte) {
    test::TempFolder folder;
    const fs::path file = folder.path() / "blob.bin";
    const std::string bytes = AllBytes();
    WriteWithStream(file, bytes);

    auto asBytes = ReadFileBytes(file);
    ASSERT_TRUE(asBytes.has_value());
    EXPECT_EQ(std::string(asBytes->begin(), asBytes->end()), bytes);
    EXPECT_EQ(ReadFileText(file), bytes);

    WriteWithStream(file, "");
    EXPECT_EQ(ReadFileText(file), std::string());  // empty is a value, not a failure
}

TEST(FileUtil, ReadRefusesWhatIsNotAReadableFile) {
    test::TempFolder folder;
    // One file serves both sides of the limit: its 101 bytes are refused with a limit of 100 and
    // read with a limit of 101.
    WriteWithStream(folder.path() / "big.bin", std::string(101, 'x'));
    fs::create_directory(folder.path() / "dir");
    struct Case {
        const char* name;
        std::size_t maxBytes;
        int warnings;  // a missing file is normal and stays quiet
    } cases[] = {
        {"missing.json", kDefaultMaxFileBytes, 0},
        {"missing-folder/x.json", kDefaultMaxFileBytes, 0},
        {"dir", kDefaultMaxFileBytes, 1},
        {"big.bin", 100, 1},
    };
    for (const Case& c : cases) {
        // A recorder of its own for each case, so the warnings of one are not counted in the next.
        test::LogRecorder log;
        EXPECT_FALSE(ReadFileBytes(folder.path() / c.name, c.maxBytes).has_value()) << c.name;
        EXPECT_EQ(log.Count(LogLevel::Warning), c.warnings) << c.name;
    }
    EXPECT_TRUE(ReadFileBytes(folder.path() / "big.bin", 101).has_value())
        << "a file of exactly the limit reads";
}

TEST(FileUtil, AtomicWriteReplacesContentAndLeavesNoTemporary) {
    test::TempFolder folder;
    const fs::path file = folder.path() / "state.json";
    ASSERT_TRUE(WriteFileAtomic(file, std::string_view("first, and longer than the second")));
    EXPECT_EQ(ReadWithStream(file), "first, and longer than the second");

    // Owner read and write only (0600) is narrower than what a new file gets under a common umask.
    // A replacement that simply kept the mode of a freshly made file would therefore show in the
    // last check.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    const std::string bytes = AllBytes();
    ASSERT_TRUE(WriteFileAtomic(file, std::string_view(bytes)));
    EXPECT_EQ(ReadWithStream(file), bytes);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"state.json"});
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << "the replaced file's permissions are kept";
}

// Three different failures run in one folder, each in a block with its own recorder so that each
// must log exactly one error. The old content and the folder listing are checked once at the end
// and so cover all three.
TEST(FileUtil, FailedAtomicWriteKeepsOldFile) {
    test::TempFolder folder;
    const fs::path file = folder.path() / "state.json";
    WriteWithStream(file, "old content");
    {
        test::LogRecorder log;
        // The parent folder is missing, so there is no place for a temporary beside the target
        // either.
        EXPECT_FALSE(WriteFileAtomic(folder.path() / "no-such-folder" / "state.json", std::string_view("x")));
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
    }
    {
        // A disk that fills up mid-write, made real with a file size limit (works as root too).
        struct rlimit old {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again without special rights.
        struct rlimit tiny = old;
        tiny.rlim_cur = 4096;
        // Has to come before the limit is set: the default action of SIGXFSZ ends the process.
        // With the signal ignored, a write past 4096 bytes fails with an error code instead, which
        // is the path under test.
        auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
        test::LogRecorder log;
        const bool written = WriteFileAtomic(file, std::string(100000, 'n'));
        // Limit and signal handler belong to the whole process, so they are put back right after
        // the write and before any expectation runs. Nothing between setting and restoring may
        // leave the test early, or later tests would run with the tiny limit.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(written);
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
    }
    {
        // Something that is not a file stands where the new file should go.
        fs::create_directories(folder.path() / "taken" / "inside");
        test::LogRecorder log;
        EXPECT_FALSE(WriteFileAtomic(folder.path() / "taken", std::string_view("x")));
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
    }
    EXPECT_EQ(ReadWithStream(file), "old content");
    // The listing holds top-level names only, which is why the folder inside "taken" does not
    // appear.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"state.json", "taken"}))
        << "no temporary left behind";
}

// What stands at a path, made for real. Device nodes need the right to make them; without it
// that case is left out (every other case still runs).
enum class Thing { Folder, Fifo, LinkToFile, DanglingLink, Device };

// Returns false when the system refuses the FIFO or the device node. The symlink calls throw on
// failure, so reaching their return means the link exists. Only LinkToFile uses the target.
bool Make(Thing thing, const fs::path& at, const fs::path& target) {
    switch (thing) {
        case Thing::Folder:
            return fs::create_directory(at);
        case Thing::Fifo:
            return ::mkfifo(at.c_str(), 0644) == 0;
        case Thing::LinkToFile:
            fs::create_symlink(target, at);
            return true;
        case Thing::DanglingLink:
            // Nothing in the tests creates "nowhere", so this link has no target.
            fs::create_symlink(at.parent_path() / "nowhere", at);
            return true;
        case Thing::Device:
            return ::mknod(at.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;  // a null device
    }
    // Reached only by a value outside the enum, as each case above returns.
    return false;
}

fs::file_type TypeOf(const fs::path& at) {
    // symlink_status looks at the link itself. Plain status would report the target's type for a
    // link, and "not found" for a dangling one, so a replaced link could go unnoticed.
    return fs::symlink_status(at).type();
}

// Each case puts one kind of thing at out.json and tries two writes: one with an error string,
// whose text is checked, and one without, whose log entry is counted. Both must be refused.
TEST(FileUtil, AtomicWriteReplacesOnlyARegularFile) {
    struct Case {
        const char* name;
        Thing thing;
        const char* kind;  // as the error names it
    } cases[] = {
        {"folder", Thing::Folder, "a folder"},
        {"fifo", Thing::Fifo, "a FIFO"},
        {"link to a file", Thing::LinkToFile, "a symbolic link"},
        {"dangling link", Thing::DanglingLink, "a symbolic link"},
        {"device", Thing::Device, "a character device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const fs::path target = folder.path() / "target.txt";
        WriteWithStream(target, "the link's target");
        const fs::path at = folder.path() / "out.json";
        if (!Make(c.thing, at, target)) {
            // Only the device node may be impossible to make. For the other kinds a failed fixture
            // ends the test, so that a case is not skipped silently.
            ASSERT_EQ(c.thing, Thing::Device) << "could not make the fixture";
            continue;  // not allowed to make device nodes here
        }
        const fs::file_type before = TypeOf(at);
        std::string error;
        EXPECT_FALSE(WriteFileAtomic(at, std::string_view("new content"), &error));
        EXPECT_NE(error.find(at.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.kind), std::string::npos) << error;
        EXPECT_EQ(TypeOf(at), before) << "left as it was";
        // Matters most for the link to a file: a write that went through the link would leave the
        // link in place and change this content instead.
        EXPECT_EQ(ReadWithStream(target), "the link's target");
        // Looks for the ".tmp-" part of the name, so it does not depend on how the rest of a
        // temporary's name is formed.
        for (const std::string& name : folder.Entries()) {
            EXPECT_EQ(name.find(".tmp-"), std::string::npos) << "temporary left: " << name;
        }
        // Without an error string the reason goes to the log, once.
        test::LogRecorder log;
        EXPECT_FALSE(WriteFileAtomic(at, std::string_view("x")));
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
    }
}

TEST(FileUtil, AtomicWriteNeverFollowsALinkPlantedAtATemporaryName) {
    test::TempFolder folder;
    const fs::path victim = folder.path() / "victim.txt";
    WriteWithStream(victim, "must stay");
    const fs::path file = folder.path() / "state.json";
    // Links at every other temporary name this process could pick next: each write meets one.
    const std::string prefix = "state.json.tmp-" + std::to_string(::getpid()) + "-";
    // Plants 1000 links at the even numbers 0 to 1998; the odd ones stay free. If the number goes
    // up by one per attempt, a writer that finds 6 taken can go on to 7. Earlier tests in the same
    // process may already have used up some numbers, hence the wide range.
    for (int n = 0; n < 2000; n += 2) {
        fs::create_symlink(victim, folder.path() / (prefix + std::to_string(n)));
    }
    for (int i = 0; i < 4; ++i) {
        const std::string content = "write " + std::to_string(i);
        ASSERT_TRUE(WriteFileAtomic(file, std::string_view(content)));
        EXPECT_EQ(ReadWithStream(file), content);
    }
    EXPECT_EQ(ReadWithStream(victim), "must stay");
    // The writer has to step around a taken name; the link there must still be a link, neither
    // removed nor replaced.
    EXPECT_EQ(TypeOf(folder.path() / (prefix + "0")), fs::file_type::symlink);
}

TEST(FileUtil, AtomicWriteRemovesTemporariesACrashLeftBehind) {
    test::TempFolder folder;
    const fs::path file = folder.path() / "state.json";
    // Makes a file that looks ageSec seconds old. The times are set after the content, because
    // writing would move the modification time back to now. An ASSERT in a lambda leaves only the
    // lambda: the test is marked failed but goes on.
    const auto plant = [&](const std::string& name, int ageSec) {
        const fs::path at = folder.path() / name;
        WriteWithStream(at, "partial");
        const std::time_t then = std::time(nullptr) - ageSec;
        const struct timespec times[2] = {{then, 0}, {then, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, at.c_str(), times, 0), 0);
    };
    // A minute past the limit. Time that passes between planting and the write only makes these
    // files older, so the result does not hang on the clock.
    const int old = kStaleTemporarySec + 60;
    plant("state.json.tmp-4242-0", old);                         // a crashed save: goes
    plant("state.json.tmp-4242-1", old * 100);                   // goes
    plant("state.json.tmp-4243-7", 5);                           // a save that may be running now: stays
    plant("state.json.tmp-notours", old);                        // not a name the writers make: stays
    plant("other.json.tmp-4242-0", old);                         // another file's: stays
    plant("state.json.damaged-1", old);                          // stays
    fs::create_directory(folder.path() / "state.json.tmp-1-1");  // not a file: stays

    // One successful save does the clearing. Of the seven planted entries two go, so five remain
    // beside the new state.json.
    ASSERT_TRUE(WriteFileAtomic(file, std::string_view("saved")));
    EXPECT_EQ(
        folder.Entries(),
        (std::vector<std::string>{"other.json.tmp-4242-0", "state.json", "state.json.damaged-1",
                                  "state.json.tmp-1-1", "state.json.tmp-4243-7", "state.json.tmp-notours"}));
}

TEST(FileUtil, ReadLooksBeforeItOpens) {
    test::TempFolder folder;
    const fs::path target = folder.path() / "real.json";
    WriteWithStream(target, "{}");
    const fs::path fifo = folder.path() / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const fs::path link = folder.path() / "link.json";
    fs::create_symlink(target, link);

    {
        // A FIFO with no writer would block an open for reading: it must come back at once.
        test::LogRecorder log;
        // Read on a second thread, so that a blocked open shows as a timeout here and does not
        // hang the whole test run.
        auto read = std::async(std::launch::async, [&] { return ReadFileBytes(fifo); });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Opening the write end releases a reader stuck in open. This must come before the
            // wait: the future from std::async also waits for its thread when destroyed, so
            // leaving without unblocking would hang.
            const int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            read.wait();
            ::close(unblock);
            FAIL() << "reading a FIFO blocked";
        }
        EXPECT_FALSE(read.get().has_value());
        // Asserted, not expected, because the next line indexes the first entry.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].second.find("a FIFO, not a regular file"), std::string::npos)
            << log.lines[0].second;
    }
    EXPECT_EQ(ReadFileText(link), "{}") << "links are followed unless refused";
    test::LogRecorder log;
    EXPECT_FALSE(ReadFileText(link, kDefaultMaxFileBytes, LinkPolicy::Refuse).has_value());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    // Refuse concerns links only: the same content read through its real path still comes back.
    EXPECT_EQ(ReadFileText(target, kDefaultMaxFileBytes, LinkPolicy::Refuse), "{}");
}

TEST(FileUtil, RenameNoReplaceKeepsWhatIsThere) {
    test::TempFolder folder;
    const fs::path from = folder.path() / "from", taken = folder.path() / "taken",
                   free = folder.path() / "free";
    WriteWithStream(from, "moving");
    WriteWithStream(taken, "stays");
    // Cleared first, so that EEXIST below must come from this call and not from an earlier one.
    errno = 0;
    EXPECT_FALSE(RenameNoReplace(from, taken));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadWithStream(taken), "stays");
    EXPECT_EQ(ReadWithStream(from), "moving");
    EXPECT_TRUE(RenameNoReplace(from, free));
    // After a successful rename the old name is gone: "from" is no longer listed.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"free", "taken"}));
    EXPECT_EQ(ReadWithStream(free), "moving");
}

}  // namespace
}  // namespace pm
