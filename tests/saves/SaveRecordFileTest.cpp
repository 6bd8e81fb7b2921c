// Record files on disk: a save replaces its file only once the new record is complete, and a file
// that is not a record is an error naming it.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include "RecordTestSupport.h"
#include "platform/core/WorkerPool.h"
#include "saves/SaveRecordFile.h"
#include "saves/SaveStructStream.h"

namespace pm {
namespace {

namespace fs = std::filesystem;

// Checks record files on disk from the outside: what a write leaves in its folder, what a read
// gives back and what each failure reports. Tests that touch the disk work in their own temporary
// folder and judge a save by the file's raw bytes, by the names in the folder and by reading the
// record again. One test lowers a limit of the whole process and must restore it before its
// checks. The last needs no file and asks only whether a record's size, format and byte count fit
// together.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(SaveRecordFile, SavingAgainReplacesTheFileWithExactlyTheNewRecord) {
    test::TempDir dir("record");
    const fs::path path = dir.path / "3f2504e0-4f89-41d3-9a0c-0305e82c3301.jpg";
    const SaveStruct first = test::SampleRecord(6, 6, 16, 1);
    ASSERT_TRUE(WriteRecordFile(path, first).ok);
    // The second record is the smaller one, so an overwrite in place would leave bytes of the
    // first behind it.
    const SaveStruct second = test::SampleRecord(2, 2, 4, 2);
    const auto written = WriteRecordFile(path, second);
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_EQ(test::ReadBytes(path), SerializeSaveStruct(second)) << "no tail of the longer record";
    EXPECT_EQ(Names(dir.path), std::vector<std::string>{path.filename().string()})
        << "one file, no temporary";
    const auto back = ReadRecordFile(path);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(test::Dump(*back), test::Dump(second));
}

TEST(SaveRecordFile, AWriteThatFailsHalfwayLeavesThePreviousRecordWhole) {
    test::TempDir dir("record");
    const fs::path path = dir.path / "record.jpg";
    const SaveStruct previous = test::SampleRecord(3, 3, 8, 1);
    ASSERT_TRUE(WriteRecordFile(path, previous).ok);
    const std::vector<std::uint8_t> before = test::ReadBytes(path);

    // The file size limit stops the write midway, as a full disk would (and it binds root too).
    const SaveStruct larger = test::SampleRecord(8, 8, 64, 2);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of SIGXFSZ ends the process; ignored, the write past the limit fails with
    // an error the code can return.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit drops. The hard limit stays as it was, so the old value can be set again
    // without privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = WriteRecordFile(path, larger);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and handler are both back before the first check, so a failing assertion can't leave
    // later tests with 4096-byte files.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.diskFull) << "a size limit is not a full disk";
    EXPECT_NE(result.error.find(path.string()), std::string::npos) << result.error;
    EXPECT_EQ(test::ReadBytes(path), before) << "the previous record was damaged";
    EXPECT_EQ(Names(dir.path), std::vector<std::string>{"record.jpg"}) << "the temporary was left behind";
    const auto back = ReadRecordFile(path);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(test::Dump(*back), test::Dump(previous));
}

TEST(SaveRecordFile, FilesThatAreNotRecordsAreErrorsNamingTheFile) {
    test::TempDir dir("record");
    const fs::path damaged = dir.path / "damaged.jpg";
    std::vector<std::uint8_t> bytes = SerializeSaveStruct(test::SampleRecord(2, 2, 2, 1));
    bytes.resize(bytes.size() / 2);
    test::WriteBytes(damaged, bytes);
    const fs::path picture = dir.path / "real.jpg";
    test::WriteBytes(picture, {0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 'J', 'F', 'I', 'F'});
    // Four kinds of failure: a record cut in half, a JPEG header, a path with no file and a
    // folder.
    for (const fs::path& path : {damaged, picture, dir.path / "missing.jpg", dir.path}) {
        const auto r = ReadRecordFile(path);
        ASSERT_FALSE(r.ok()) << path;
        EXPECT_NE(r.error().find(path.string()), std::string::npos) << r.error();
        const auto mapped = ReadRecordFileMappingPicture(path);
        ASSERT_FALSE(mapped.ok()) << path;
        EXPECT_EQ(mapped.error(), r.error());
    }
}

// The picture left in the file's pages is the record's picture, byte for byte, and outlives the
// record read with it; the rest of the record is what a read without the picture gives.
TEST(SaveRecordFile, APictureLeftMappedIsTheRecordsOwnBytes) {
    test::TempDir dir("record");
    const fs::path path = dir.path / "mapped.jpg";
    SaveStruct record = test::SampleRecord(3, 2, 8, 2);
    // 256 bytes of level 0 and 99 more, 355 in all, so the length is no multiple of a pixel or a
    // page.
    record.savedTextureData.resize(8 * 8 * 4 + 99);
    for (std::size_t i = 0; i < record.savedTextureData.size(); ++i) {
        // i * 13 alone repeats every 256 bytes; adding i / 256 makes byte 256 a 1 where byte 0 is
        // 0, so a shift by one block shows.
        record.savedTextureData[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
    }
    ASSERT_TRUE(WriteRecordFile(path, record).ok);
    std::shared_ptr<const MappedRecordPicture> picture;
    {
        auto read = ReadRecordFileMappingPicture(path);
        ASSERT_TRUE(read.ok()) << read.error();
        const auto without = ReadRecordFile(path, false);
        ASSERT_TRUE(without.ok());
        EXPECT_TRUE(read->record.savedTextureData.empty());
        EXPECT_EQ(SerializeSaveStruct(read->record), SerializeSaveStruct(*without));
        picture = read->picture;
    }
    // Removing the name doesn't end a mapping: the pages stay readable until they are unmapped.
    fs::remove(path);
    ASSERT_NE(picture, nullptr);
    picture->Populate(picture->bytes());
    EXPECT_TRUE(std::equal(picture->bytes().begin(), picture->bytes().end(), record.savedTextureData.begin(),
                           record.savedTextureData.end()));
    // Once the last holder lets go, the pages are unmapped (on a worker): nothing stays mapped.
    const auto mapsName = [&] {
        // Linux lists a mapping of a removed file under its old path with a suffix, so searching
        // for the path still finds it.
        std::ifstream maps("/proc/self/maps");
        const std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
        return all.find(path.string()) != std::string::npos;
    };
    // Shows that the search can find the mapping, without which the EXPECT_FALSE below would prove
    // nothing.
    EXPECT_TRUE(mapsName());
    picture.reset();
    WorkerPool::Shared().WaitForTasks();
    EXPECT_FALSE(mapsName());
}

TEST(SaveRecordFile, APictureThatCannotBecomeATextureIsNamed) {
    SaveStruct ok = test::SampleRecord(2, 2, 4, 1);  // 4 x 4 RGBA
    ok.savedTextureData.resize(4 * 4 * 4 + 5 * 4);   // mip levels after level 0 are fine
    EXPECT_EQ(RecordPictureProblem(ok), std::nullopt);
    struct Case {
        int format, width, height;
        std::size_t bytes;
        const char* expected;
    };
    // Each row breaks one rule: 9000 x 1 has its full 27000 bytes at 3 per pixel, 63 is one byte
    // short of 4 x 4 x 4, and 8192 x 8192 x 3 is 201326592, a size that passes where 9000 does
    // not.
    const Case cases[] = {
        {5, 4, 4, 64, "unknown pixel format 5"},
        {4, 0, 4, 64, "0 x 4"},
        {3, 9000, 1, 27000, "9000 x 1"},
        {4, 4, 4, 63, "fewer than the 64"},
        {3, 8192, 8192, 16, "fewer than the 201326592"},
    };
    for (const Case& c : cases) {
        SaveStruct r = ok;
        r.textureFormat = c.format;
        r.texWidth = c.width;
        r.texHeigth = c.height;
        r.savedTextureData.assign(c.bytes, 0);
        const auto problem = RecordPictureProblem(r);
        ASSERT_TRUE(problem.has_value()) << c.expected;
        EXPECT_NE(problem->find(c.expected), std::string::npos) << *problem;
        r.savedTextureData.clear();  // the picture kept apart, by its size
        EXPECT_EQ(RecordPictureProblem(r, c.bytes), problem);
    }
}

}  // namespace
}  // namespace pm
