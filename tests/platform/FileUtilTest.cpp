// Whole-file reads and atomic replacement: content survives byte for byte, failures leave the old
// file and no temporary behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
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
    std::string bytes;
    for (int i = 0; i < 256 * 3; ++i) {
        bytes.push_back(static_cast<char>(i % 256));
    }
    return bytes;
}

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

    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    const std::string bytes = AllBytes();
    ASSERT_TRUE(WriteFileAtomic(file, std::string_view(bytes)));
    EXPECT_EQ(ReadWithStream(file), bytes);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"state.json"});
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << "the replaced file's permissions are kept";
}

TEST(FileUtil, FailedAtomicWriteKeepsOldFile) {
    test::TempFolder folder;
    const fs::path file = folder.path() / "state.json";
    WriteWithStream(file, "old content");
    {
        test::LogRecorder log;
        EXPECT_FALSE(WriteFileAtomic(folder.path() / "no-such-folder" / "state.json", std::string_view("x")));
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
    }
    {
        // A disk that fills up mid-write, made real with a file size limit (works as root too).
        struct rlimit old {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit tiny = old;
        tiny.rlim_cur = 4096;
        auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
        test::LogRecorder log;
        const bool written = WriteFileAtomic(file, std::string(100000, 'n'));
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
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"state.json", "taken"}))
        << "no temporary left behind";
}

}  // namespace
}  // namespace pm
