// Listing a record folder: the range rules, the files found, a file that is no record skipped,
// and a list read without the pictures' bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "RecordTestSupport.h"
#include "platform/core/Log.h"
#include "saves/SaveImportedManager.h"
#include "saves/SaveRecordFile.h"

namespace pm {
namespace {

TEST(ListRecordsTest, RangesFollowTheRulesAndAFileThatIsNoRecordIsSkippedByName) {
    test::TempDir dir("list");
    std::vector<std::string> lines;
    const int token = Log::AddListener([&](LogLevel, const std::string& line) { lines.push_back(line); });
    for (int i = 0; i < 3; ++i) {
        SaveStruct r = test::SampleRecord(2, 2, 4, static_cast<std::uint32_t>(i));
        r.ID = "id" + std::to_string(i);
        ASSERT_TRUE(WriteRecordFile(dir.path / (r.ID + ".jpg"), r).ok);
    }
    test::WriteBytes(dir.path / "broken.jpg", {0, 1, 0, 0, 0, 0xff});
    std::filesystem::create_directory(dir.path / "a folder");
    ASSERT_EQ(::mkfifo((dir.path / "a fifo").c_str(), 0600), 0);  // must not block the listing
    struct Case {
        int from, to;
        std::size_t records;  // of the 6 entries, 3 are records
        bool all;
    };
    for (const Case& c : std::vector<Case>{
             {0, -1, 3, true}, {-4, 99, 3, true}, {6, -1, 0, false}, {9, 2, 0, false}, {0, 0, 0, false}}) {
        lines.clear();
        ActivePathData active;
        const auto listed = ListRecords(dir.path, c.from, c.to, ListDetail::Full, &active);
        EXPECT_EQ(listed.size(), c.records) << c.from << ".." << c.to;
        EXPECT_EQ(active.ID, dir.path.string());
        EXPECT_EQ(active.FilePaths.size(), 6u);
        if (c.all) {
            std::size_t skipped = 0;
            for (const std::string& l : lines) {
                skipped += l.find("skipped") != std::string::npos;
            }
            EXPECT_EQ(skipped, 3u) << "one line for each of the three that are no record";
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
                return l.find("broken.jpg") != std::string::npos;
            }));
        }
        for (const ListedRecord& l : listed) {
            EXPECT_EQ(l.file.stem().string(), l.record.ID);
            EXPECT_EQ(l.record.savedTextureData.size(), 4u * 4u * 4u);
        }
    }
    // Any window over the six entries gives the records inside it.
    std::size_t total = 0;
    for (int from = 0; from < 6; ++from) {
        total += ListRecords(dir.path, from, from + 1).size();
    }
    EXPECT_EQ(total, 3u);
    // What an item shows: the picture's bytes and the pieces are left in the file.
    const auto light = ListRecords(dir.path, 0, -1, ListDetail::Thumbnail);
    ASSERT_EQ(light.size(), 3u);
    for (const ListedRecord& l : light) {
        EXPECT_TRUE(l.record.savedTextureData.empty());
        EXPECT_EQ(l.record.previewTextureData.size(), 300u);
        EXPECT_TRUE(l.record.puzzleList.empty());
        EXPECT_EQ(l.record.texWidth, 4);
    }
    // A missing folder is an empty list.
    EXPECT_TRUE(ListRecords(dir.path / "none", 0, -1).empty());
    Log::RemoveListener(token);
}

}  // namespace
}  // namespace pm
