// Records exchanged with .NET's own BinaryFormatter (Mono's), run as the C# program in
// tests/nrbf_peer: each side reads what the other writes, field by field.
#include <gtest/gtest.h>

#include "RecordTestSupport.h"
#include "saves/SaveRecordFile.h"
#include "saves/SaveStructStream.h"

namespace pm {
namespace {

namespace fs = std::filesystem;

// Empty when equal, else where the two streams part and the bytes from there.
std::string Difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    if (i == a.size() && i == b.size()) {
        return {};
    }
    const auto hex = [i](const std::vector<std::uint8_t>& v) {
        std::string s;
        for (std::size_t k = i; k < v.size() && k < i + 24; ++k) {
            s += test::Hex(std::string(1, static_cast<char>(v[k]))) + " ";
        }
        return s;
    };
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at byte " + std::to_string(i) + ":\n  " + hex(a) + "\n  " + hex(b);
}

TEST(SaveStructPeer, TheFormatterReadsWhatTheGameWritesAndWritesTheSameBytesBack) {
    test::TempDir dir("peer");
    for (const auto& [name, record] : test::RecordCases()) {
        SCOPED_TRACE(name);
        const fs::path ours = dir.path / "ours.jpg";
        ASSERT_TRUE(WriteRecordFile(ours, record).ok);

        const auto dump = test::RunPeer({"dump", ours.string()}, dir.path);
        ASSERT_EQ(dump.status, 0) << dump.err;
        EXPECT_EQ(dump.out, test::Dump(record)) << "the formatter read other values";

        // The formatter writing the objects it read gives the very bytes the game wrote: every
        // member is there, in its place, with its wire type, and the ids are the formatter's.
        const fs::path theirs = dir.path / "theirs.jpg";
        const auto echo = test::RunPeer({"echo", ours.string(), theirs.string()}, dir.path);
        ASSERT_EQ(echo.status, 0) << echo.err;
        // (Mono's reader hands out one shared empty byte array, which its writer then writes
        // once and references: only there may the bytes differ.)
        if (!record.previewTextureData.empty() || !record.savedTextureData.empty()) {
            EXPECT_EQ(Difference(test::ReadBytes(theirs), test::ReadBytes(ours)), "");
        }

        const auto back = ReadRecordFile(theirs);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(test::Dump(*back), test::Dump(record));
    }
}

TEST(SaveStructPeer, TheGameReadsTheFormattersOtherShapesAndNulls) {
    test::TempDir dir("peer");
    for (const auto& [name, record] : test::RecordCases()) {
        SCOPED_TRACE(name);
        const fs::path ours = dir.path / "ours.jpg";
        ASSERT_TRUE(WriteRecordFile(ours, record).ok);
        // Reverse member order, every member typed as object, states as object[], other names.
        const fs::path reshaped = dir.path / "reshaped.jpg";
        const auto run = test::RunPeer({"reshape", ours.string(), reshaped.string()}, dir.path);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_NE(test::ReadBytes(reshaped), test::ReadBytes(ours));
        const auto back = ReadRecordFile(reshaped);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(test::Dump(*back), test::Dump(record));
    }

    const fs::path nulls = dir.path / "nulls.jpg";
    const auto run = test::RunPeer({"nulls", nulls.string()}, dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto r = ReadRecordFile(nulls);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->ID, "");
    EXPECT_EQ(r->savePath, "");
    EXPECT_EQ(r->textureFormat, 4);
    EXPECT_TRUE(r->previewTextureData.empty());
    EXPECT_TRUE(r->savedTextureData.empty());
    ASSERT_EQ(r->states.size(), 2u);
    EXPECT_EQ(*r->states[0], (EdgeStateArray{0, 1, 0, 0}));
    EXPECT_EQ(r->states[1], nullptr);
    EXPECT_TRUE(r->puzzleList.empty());
    EXPECT_FALSE(r->rotationList.has_value()) << "a null rotationList leaves the angles alone";
}

}  // namespace
}  // namespace pm
