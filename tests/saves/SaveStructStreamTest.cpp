// The saved record as a stream: round trips of the cases where encodings go wrong, the other legal
// shapes a general reader must take, and hostile input.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "RecordTestSupport.h"
#include "platform/io/NrbfReader.h"
#include "saves/SaveStructStream.h"

namespace pm {
namespace {

using test::Dump;

// Checks the record stream in both directions: records written and read back, streams built by
// hand in legal shapes the writer doesn't use, and damaged ones that must be refused. The
// hand-made streams come from a small builder whose calls append bytes in order, so a test reads
// as the sequence of records in the stream. They then go through DeserializeSaveStruct, or through
// nrbf::ParseStream where the parsed objects themselves matter. Refusals are mostly checked by a
// fragment of the error text, so that a stream refused for another reason fails the test.
TEST(SaveStructStream, EveryCaseComesBackFieldByField) {
    for (const auto& [name, record] : test::RecordCases()) {
        const std::vector<std::uint8_t> bytes = SerializeSaveStruct(record);
        const auto back = DeserializeSaveStruct(bytes);
        ASSERT_TRUE(back.ok()) << name << ": " << back.error();
        EXPECT_EQ(Dump(*back), Dump(record)) << name;
    }
}

TEST(SaveStructStream, SharedRowsStaySharedAndNullRowsStayNull) {
    SaveStruct record = test::SampleRecord(2, 2, 1, 1);
    record.states[3] = record.states[1];
    record.states[2] = nullptr;
    const auto back = DeserializeSaveStruct(SerializeSaveStruct(record));
    ASSERT_TRUE(back.ok()) << back.error();
    // Compares the pointers, not the values: two equal copies would pass a comparison by value and
    // still lose the sharing.
    EXPECT_EQ(back->states[3].get(), back->states[1].get()) << "one array in the stream, one array after";
    EXPECT_NE(back->states[0].get(), back->states[1].get());
    EXPECT_EQ(back->states[2], nullptr);
}

TEST(SaveStructStream, ShorterRecordOverLongerOneReadsAsTheShorter) {
    // What an open-or-create overwrite leaves behind: the new record, then the old record's tail.
    const std::vector<std::uint8_t> longer = SerializeSaveStruct(test::SampleRecord(6, 6, 8, 1));
    const SaveStruct shorterRecord = test::SampleRecord(2, 2, 2, 2);
    std::vector<std::uint8_t> file = SerializeSaveStruct(shorterRecord);
    ASSERT_LT(file.size(), longer.size());
    // Adds the longer stream from the offset where the shorter ends, so the file has the longer
    // one's size. The reader has to stop at the first end record.
    file.insert(file.end(), longer.begin() + static_cast<std::ptrdiff_t>(file.size()), longer.end());
    const auto back = DeserializeSaveStruct(file);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(Dump(*back), Dump(shorterRecord));
}

// Raw stream bytes for the shapes the game's writer never makes.
struct Stream {
    std::vector<std::uint8_t> bytes;
    // Takes an int so that calls need no casts, and keeps its low 8 bits. Like the other calls it
    // returns the stream, so that they chain.
    Stream& u8(int v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Stream& i32(std::int32_t v) {
        for (int i = 0; i < 4; ++i) {
            // Low byte first: 300 becomes 2c 01 00 00. The shift is done unsigned so that negative
            // ids and values give their two's complement bytes, -1 being four times ff.
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        }
        return *this;
    }
    Stream& f32(float v) { return i32(static_cast<std::int32_t>(test::FloatBits(v))); }
    // The length goes first, 7 bits to a byte from the low end, with the high bit set while more
    // follow: 300 is ac 02. The loop runs at least once, so an empty string still writes its
    // single 0 byte.
    Stream& str(const std::string& s) {
        auto n = static_cast<std::uint32_t>(s.size());
        do {
            u8(static_cast<int>((n & 0x7f) | (n > 0x7f ? 0x80 : 0)));
            n >>= 7;
        } while (n != 0);
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Record type 0, the root's id, a header id of -1 and version 1.0: 17 bytes in all.
    Stream& header(std::int32_t root = 1) { return u8(0).i32(root).i32(-1).i32(1).i32(0); }
    Stream& library(std::int32_t id, const std::string& name) { return u8(12).i32(id).str(name); }
    // Writes the member count and the names only. What follows depends on the class record: member
    // types, a library id, both or neither, and the caller has to add it.
    Stream& names(std::initializer_list<const char*> list) {
        i32(static_cast<std::int32_t>(list.size()));
        for (const char* n : list) {
            str(n);
        }
        return *this;
    }
    Stream& typedInt(std::int32_t v) { return u8(8).u8(8).i32(v); }  // MemberPrimitiveTyped Int32
    Stream& typedSingle(float v) { return u8(8).u8(11).f32(v); }     // MemberPrimitiveTyped Single
    // Refers to an object by id; the object itself may stand earlier or later in the stream.
    Stream& ref(std::int32_t id) { return u8(9).i32(id); }
    // An array of primitives: id, length 4, element type 8 for Int32, then the four values with no
    // record type of their own.
    Stream& intRow(std::int32_t id, int a, int b, int c, int d) {
        return u8(15).i32(id).i32(4).u8(8).i32(a).i32(b).i32(c).i32(d);
    }
};

TEST(SaveStructStream, RecordsWithoutMemberTypesNullRunsAndReferencesBothWaysRead) {
    Stream s;
    s.header(1).library(2, "Some.Other.Game, Version=9.9.9.9");
    s.intRow(20, 1, 0, -1, 0);  // a row that appears before anything refers to it
    // The root: ClassWithMembers, so every member is a record, primitives included.
    s.u8(3)
        .i32(1)
        .str("Other.SavedBoard")
        .names({"devisions", "ID", "useRotation", "textureFormat", "states", "puzzleList", "rotationList",
                "savePath"});
    // The library id that ends the class record. From here the eight values follow in the order of
    // the names above.
    s.i32(2);
    s.typedInt(3);
    s.u8(6).i32(5).str("abc");
    s.u8(8).u8(1).u8(1);           // useRotation as a typed Boolean
    s.typedInt(3);                 // an enumeration written as its number
    s.library(3, "Late.Library");  // a library between member values
    // states and puzzleList point forward to arrays 6 and 7, which come after the root; the 10 is
    // a null record for rotationList.
    s.ref(6).ref(7).u8(10);
    s.ref(5);  // savePath: the same string as ID
    // states: an object array: the early row, a null run, a row that comes after it, the early row again.
    s.u8(16).i32(6).i32(5).ref(20).u8(13).u8(2).ref(21).ref(20);
    // puzzleList: an object array of two vectors, the first a class record without member types,
    // the second a ClassWithId of it.
    s.u8(16).i32(7).i32(2);
    // The members are named z, y, x and the values follow that order, so the vector is (1, 2, 3)
    // only if the reader matches by name and not by position.
    s.u8(3)
        .i32(-8)
        .str("V3")
        .names({"z", "y", "x"})
        .i32(3)
        .typedSingle(3.0f)
        .typedSingle(2.0f)
        .typedSingle(1.0f);
    // Object -9 takes its names from object -8, so its values are again z, y, x and its y is -2.
    s.u8(1).i32(-9).i32(-8).typedSingle(-3.0f).typedSingle(-2.0f).typedSingle(-1.0f);
    // Row 21 is defined only now, after the array that refers to it, so references can't be
    // resolved until the whole stream is read.
    s.intRow(21, 0, 1, 0, -1);
    s.u8(11);
    s.u8(0xff).u8(0x00).u8(0x13);  // bytes after the end record

    const auto r = DeserializeSaveStruct(s.bytes);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->devisions, 3);
    EXPECT_EQ(r->ID, "abc");
    EXPECT_EQ(r->savePath, "abc");
    EXPECT_TRUE(r->useRotation);
    EXPECT_EQ(r->textureFormat, 3);
    ASSERT_EQ(r->states.size(), 5u);
    EXPECT_EQ(*r->states[0], (EdgeStateArray{1, 0, -1, 0}));
    EXPECT_EQ(r->states[1], nullptr);
    // The run of two nulls fills entries 1 and 2, which puts row 21 at entry 3 and the repeated
    // row 20 at entry 4.
    EXPECT_EQ(r->states[2], nullptr);
    EXPECT_EQ(*r->states[3], (EdgeStateArray{0, 1, 0, -1}));
    EXPECT_EQ(r->states[4].get(), r->states[0].get());
    ASSERT_EQ(r->puzzleList.size(), 2u);
    EXPECT_EQ(r->puzzleList[0].x, 1.0f);
    EXPECT_EQ(r->puzzleList[0].z, 3.0f);
    EXPECT_EQ(r->puzzleList[1].y, -2.0f);
    EXPECT_FALSE(r->rotationList.has_value());
}

TEST(SaveStructStream, SystemClassesOffsetArraysAndExtraMembersRead) {
    Stream s;
    s.header(1);
    // SystemClassWithMembersAndTypes: no library. An extra member of a string array the reader
    // does not know, and states as a jagged array with lower bounds.
    s.u8(4).i32(1).str("SaveStruct").names({"extra", "states", "devisions", "puzzleList", "rotationList"});
    s.u8(6).u8(7).u8(0).u8(2).u8(5);  // StringArray, PrimitiveArray, Primitive, Object, ObjectArray
    s.u8(8).u8(8);                    // the PrimitiveArray's Int32, the Primitive's Int32
    // The values in the order of the names. devisions was declared as a primitive, so its 1 stands
    // bare, without a record type.
    s.ref(2).ref(3).i32(1).ref(4).ref(5);
    // 300 entries from three records: "x", a run of 298 nulls and "y". The reader must get past
    // all of them although no field of the record takes this member.
    s.u8(17).i32(2).i32(300).u8(6).i32(6).str("x").u8(14).i32(298).u8(6).i32(7).str("y");
    // One row at index 5 of its array; it must come back as states[0], the lower bound dropped.
    s.u8(7).i32(3).u8(4).i32(1).i32(1).i32(5).u8(7).u8(8).ref(8);  // JaggedOffset, lower bound 5
    // puzzleList: a single array of Object elements, an inline system class with member types.
    s.u8(7).i32(4).u8(0).i32(1).i32(1).u8(2);
    s.u8(4).i32(-10).str("Vec").names({"x", "y", "z"}).u8(0).u8(0).u8(0).u8(11).u8(11).u8(11);
    // Negative zero equals zero in a float comparison, so the check below looks at its bits.
    s.f32(0.5f).f32(-0.0f).f32(7.0f);
    // The vector reuses class -10 from inside another array: class descriptions hold for the whole
    // stream, and with the types known its floats stand bare.
    s.u8(7).i32(5).u8(0).i32(1).i32(1).u8(2).u8(1).i32(-11).i32(-10).f32(0).f32(0).f32(90.0f);
    s.intRow(8, -1, -1, 1, 1);
    s.u8(11);

    const auto r = DeserializeSaveStruct(s.bytes);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->devisions, 1);
    ASSERT_EQ(r->states.size(), 1u);
    EXPECT_EQ(*r->states[0], (EdgeStateArray{-1, -1, 1, 1}));
    ASSERT_EQ(r->puzzleList.size(), 1u);
    EXPECT_EQ(test::FloatBits(r->puzzleList[0].y), 0x80000000u);
    ASSERT_TRUE(r->rotationList.has_value());
    EXPECT_EQ((*r->rotationList)[0].z, 90.0f);
    EXPECT_TRUE(r->ID.empty()) << "a member the stream lacks keeps its default";
}

TEST(SaveStructStream, EveryCutOfARecordIsAnErrorNotACrash) {
    const std::vector<std::uint8_t> bytes = SerializeSaveStruct(test::RecordCases()[5].record);
    // From the empty stream to one byte short of the whole, so even a record that lacks nothing
    // but its last byte must be refused.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const auto r = DeserializeSaveStruct(std::span(bytes.data(), n));
        ASSERT_FALSE(r.ok()) << "a record cut to " << n << " of " << bytes.size() << " bytes read";
        ASSERT_NE(r.error().find("at byte"), std::string::npos) << r.error();
    }
}

TEST(SaveStructStream, HostileStreamsAreRefusedWithAReason) {
    const auto root = [](Stream& s) -> Stream& {
        return s.header(1).library(2, "L").u8(5).i32(1).str("S").names({"devisions", "states", "puzzleList"});
    };
    struct Case {
        const char* what;
        Stream stream;
        const char* expected;
    };
    std::vector<Case> cases;
    {
        Stream s;
        s.u8(1).i32(1);
        cases.push_back({"no header", s, "no stream header"});
    }
    {
        Stream s;
        s.header().u8(0x0f).i32(2).i32(0x7fffffff).u8(8);
        cases.push_back({"an int array longer than the stream", s, "beyond the end"});
    }
    {
        Stream s;
        s.header().u8(6).i32(1).u8(0xff).u8(0xff).u8(0xff).u8(0xff).u8(0x0f);
        cases.push_back({"a string length above 2^31-1", s, "beyond 2^31-1"});
    }
    {
        Stream s;
        s.header().u8(6).i32(1).u8(0xff).u8(0xff).u8(0x03).str("");
        cases.push_back({"a string longer than the stream", s, "ends inside"});
    }
    {
        Stream s;
        s.header().u8(5).i32(1).str("S").i32(0x7ffffff0);
        cases.push_back({"a member count beyond the stream", s, "member count"});
    }
    {
        Stream s;
        s.header().u8(7).i32(1).u8(2).i32(2).i32(0x10000).i32(0x10000).u8(0).u8(2);
        cases.push_back({"a rectangular array of 2^32 elements", s, "more than 2^31-1"});
    }
    {
        Stream s;
        s.header().u8(16).i32(1).i32(3).u8(14).i32(5);
        cases.push_back({"a null run longer than its array", s, "nulls where 3"});
    }
    {
        Stream s;
        root(s).u8(0).u8(2).u8(2).u8(8).i32(2).i32(1).ref(3).ref(3).u8(11);
        cases.push_back({"a reference to nothing", s, "does not hold"});
    }
    {
        Stream s;
        s.header().u8(6).i32(1).str("a").u8(6).i32(1).str("b").u8(11);
        cases.push_back({"an id used twice", s, "used twice"});
    }
    {
        Stream s;
        s.header().u8(1).i32(1).i32(7);
        cases.push_back({"a ClassWithId of an unknown class", s, "no class record"});
    }
    {
        Stream s;
        s.header().u8(5).i32(1).str("S").names({"a"}).u8(0).u8(8).i32(9);
        cases.push_back({"a class of an undeclared library", s, "not declared"});
    }
    {
        Stream s;
        s.header().u8(21);
        cases.push_back({"a method call", s, "unexpected record type 21"});
    }
    {
        Stream s;
        s.header().u8(3).i32(1).str("S").names({"a"}).i32(2);
        cases.push_back({"a class of a library never declared", s, "not declared"});
    }
    {
        Stream s;
        s.header(1).library(2, "L").u8(3).i32(1).str("S").names({"a"}).i32(2).u8(13).u8(4).u8(11);
        cases.push_back({"a null run as a member", s, "outside an array"});
    }
    {
        Stream s;
        s.header().u8(0x0f).i32(1).i32(1).u8(4);
        cases.push_back({"primitive type 4", s, "unknown primitive type 4"});
    }
    {
        // Objects nested in each other far deeper than any record needs.
        Stream s;
        s.header().library(2, "L");
        for (int i = 0; i < 200; ++i) {
            s.u8(5).i32(i + 1).str("N").names({"next"}).u8(2).i32(2);
        }
        cases.push_back({"nesting 200 deep", s, "nested deeper"});
    }
    {
        Stream s;
        s.header().u8(6).i32(1).str("just a string").u8(11);
        cases.push_back({"a root that is not a class", s, "not a class"});
    }
    {
        Stream s;
        s.header(1).library(2, "L").u8(3).i32(1).str("S").names({"ID"}).i32(2).u8(6).i32(3).str("x").u8(11);
        cases.push_back({"a class that is not a record", s, "no member devisions"});
    }
    {
        Stream s;
        root(s).u8(0).u8(1).u8(2).u8(8).i32(2).i32(3).u8(6).i32(4).str("rows").u8(10).u8(11);
        cases.push_back({"states of another wire type", s, "states is not"});
    }
    {
        // Two billion null rows in a few bytes: refused by their count before a run is read.
        Stream s;
        root(s).u8(0).u8(2).u8(2).u8(8).i32(2).i32(1).ref(3).u8(10);
        s.u8(16).i32(3).i32(0x7fffffff).u8(14).i32(0x7fffffff).u8(11);
        cases.push_back({"2^31 null rows", s, "2147483647 elements, more than"});
    }
    {
        Stream s;
        root(s).u8(0).u8(2).u8(2).u8(8).i32(2).i32(1).ref(3).ref(4);
        s.u8(16).i32(3).i32(1).intRow(5, 1, 1, 1, 1);
        s.u8(7).i32(4).u8(0).i32(1).i32(1).u8(2).u8(10).u8(11);
        cases.push_back({"a null position", s, "entry 0 of member puzzleList"});
    }
    for (const Case& c : cases) {
        const auto r = DeserializeSaveStruct(c.stream.bytes);
        ASSERT_FALSE(r.ok()) << c.what << " was read";
        EXPECT_NE(r.error().find(c.expected), std::string::npos) << c.what << ": " << r.error();
    }
}

// A record file may be a few hundred megabytes: what it costs to read must be bounded by the
// largest board, not by its size. Each piece array one longer than that board is refused by its
// length, before its elements are read (the hostile ones declare millions and hold a few).
TEST(SaveStructStream, PieceArraysBeyondTheLargestBoardAreRefusedUnread) {
    const auto withPieces = [](int states, int places, int angles) {
        SaveStruct r = test::SampleRecord(1, 1, 2, 3);
        r.states.assign(static_cast<std::size_t>(states), test::Row(0, 0, 0, 0));
        r.puzzleList.assign(static_cast<std::size_t>(places), {0.5f, 0.5f, 0.0f});
        r.rotationList.emplace(static_cast<std::size_t>(angles), Vector3Serializable{});
        return SerializeSaveStruct(r);
    };
    const int most = kMaxRecordPieces;
    ASSERT_TRUE(DeserializeSaveStruct(withPieces(most, most, most)).ok()) << "the largest board reads";
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* expected;
    };
    std::vector<Case> cases{
        {"one state row too many", withPieces(most + 1, most, most), "2241 elements, more than the 2240"},
        {"one place too many", withPieces(most, most + 1, most), "2241 elements, more than the 2240"},
        {"one angle too many", withPieces(most, most, most + 1), "2241 elements, more than the 2240"},
    };
    {
        // Five million places declared, a single one written: refused by the count, not by the end.
        Stream s;
        s.header(1).library(2, "L").u8(5).i32(1).str("S").names({"devisions", "states", "puzzleList"});
        s.u8(0).u8(2).u8(2).u8(8).i32(2).i32(4).u8(10).ref(3);
        s.u8(7).i32(3).u8(0).i32(1).i32(5000000).u8(4).str("V").i32(2);
        s.u8(5).i32(-4).str("V").names({"x", "y", "z"}).u8(0).u8(0).u8(0).u8(11).u8(11).u8(11).i32(2);
        s.f32(0).f32(0).f32(0).u8(11);
        cases.push_back({"five million places in a few bytes", s.bytes, "5000000 elements, more than"});
    }
    {
        // Small objects by the thousand: each costs far more memory than its bytes.
        Stream s;
        s.header(1).library(2, "L");
        for (int i = 0; i < 4 * kMaxRecordPieces + 300; ++i) {
            s.u8(6).i32(i + 10).str("");
        }
        s.u8(11);
        cases.push_back({"ten thousand strings", s.bytes, "objects"});
    }
    {
        Stream s;
        s.header(1).library(2, "L").u8(3).i32(1).str("S").i32(1000);
        for (int i = 0; i < 1000; ++i) {
            s.str("m" + std::to_string(i));
        }
        s.i32(2);
        cases.push_back({"a class of a thousand members", s.bytes, "1000 members, more than"});
    }
    for (const Case& c : cases) {
        const auto r = DeserializeSaveStruct(c.bytes);
        ASSERT_FALSE(r.ok()) << c.what << " was read";
        EXPECT_NE(r.error().find(c.expected), std::string::npos) << c.what << ": " << r.error();
    }
}

// A list item needs the record's thumbnail and a few numbers, which a save writes first: the list
// reads no further, so the picture and the piece arrays (the bulk of a large record) are never
// read. A record cut right after its thumbnail still lists; read whole, it is refused.
TEST(SaveStructStream, AListItemReadsNoFurtherThanItsThumbnail) {
    const SaveStruct record = test::SampleRecord(3, 2, 8, 21);
    const std::vector<std::uint8_t> bytes = SerializeSaveStruct(record);
    const auto thumb = std::search(bytes.begin(), bytes.end(), record.previewTextureData.begin(),
                                   record.previewTextureData.end());
    ASSERT_NE(thumb, bytes.end());
    const std::size_t cut =
        static_cast<std::size_t>(thumb - bytes.begin()) + record.previewTextureData.size();
    const std::span<const std::uint8_t> head(bytes.data(), cut);
    ASSERT_FALSE(DeserializeSaveStruct(head).ok());
    const auto item = DeserializeSaveStructListItem(head);
    ASSERT_TRUE(item.ok()) << item.error();
    EXPECT_EQ(item->ID, record.ID);
    EXPECT_EQ(item->savePath, record.savePath);
    EXPECT_EQ(item->previewTextureData, record.previewTextureData);
    EXPECT_EQ(item->texWidth, 8);
    EXPECT_EQ(item->texHeigth, 8);
    EXPECT_EQ(item->devisions, 3);
    EXPECT_EQ(item->puzzleType, 2);
    EXPECT_TRUE(item->useRotation);
    EXPECT_TRUE(item->states.empty() && item->puzzleList.empty() && !item->rotationList);
    // In full it is the same as a whole read, less the picture and the pieces.
    const auto whole = DeserializeSaveStructListItem(bytes);
    ASSERT_TRUE(whole.ok()) << whole.error();
    EXPECT_EQ(whole->previewTextureData, record.previewTextureData);
    // Still a saved puzzle: a stream that is not one is not listed.
    Stream other;
    other.header(1).library(2, "L").u8(3).i32(1).str("S").names({"ID"}).i32(2).u8(6).i32(3).str("x").u8(11);
    EXPECT_FALSE(DeserializeSaveStructListItem(other.bytes).ok());
}

// Ids are kept by position while they stay near the count of objects read, and in a map
// otherwise; an object must be found, and a second use of its id refused, wherever it was kept.
TEST(NrbfReader, EveryIdIsFoundAndNoneTakenTwiceWhereverItIsKept) {
    // Ids far from the object count, both ends of the range and small ones. The lowest value has
    // no positive counterpart in 32 bits, so code that negates an id would overflow on it.
    const std::vector<std::int32_t> ids = {5000,
                                           -3,
                                           1 << 30,
                                           -(1 << 30),
                                           std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max(),
                                           2,
                                           -1};
    Stream s;
    // The root is object 2, a string: the parser takes this, while the record reader above refuses
    // a root that is not a class.
    s.header(2);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        s.u8(6).i32(ids[i]).str("s" + std::to_string(i));
    }
    // Enough objects after them that the table by position grows past 5000.
    for (std::int32_t id = 10; id < 2700; ++id) {
        s.u8(6).i32(id).str("n");
    }
    // Copied before the end record is added, so that each retry below can append one more object
    // and then end the stream.
    Stream reused = s;
    s.u8(11);
    const auto doc = nrbf::ParseStream(s.bytes);
    ASSERT_TRUE(doc.ok()) << doc.error();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto* found = doc->Find(ids[i]);
        ASSERT_NE(found, nullptr) << ids[i];
        EXPECT_EQ(std::get<nrbf::StringObject>(*found).value, "s" + std::to_string(i)) << ids[i];
    }
    EXPECT_EQ(std::get<nrbf::StringObject>(*doc->Find(2699)).value, "n");
    // Ids next to used ones or between them, such as 2700 just after the last and 4999 just before
    // 5000: a slot that exists but is empty must read as absent.
    for (std::int32_t absent : {0, 1, -2, 3, 2700, 4999, -5000, 1 << 29}) {
        EXPECT_EQ(doc->Find(absent), nullptr) << absent;
    }
    for (std::int32_t again : {5000, -3, 2, 2699, std::numeric_limits<std::int32_t>::min()}) {
        Stream twice = reused;
        twice.u8(6).i32(again).str("again").u8(11);
        const auto r = nrbf::ParseStream(twice.bytes);
        ASSERT_FALSE(r.ok()) << again;
        EXPECT_NE(r.error().find("used twice"), std::string::npos) << again << ": " << r.error();
    }
}

TEST(NrbfReader, PrimitiveArraysAreViewsOfTheInputAndCharsAreChecked) {
    Stream s;
    // The second array's length counts characters, not bytes: its 2 chars take 3 bytes, d0 96 and
    // 61.
    s.header().u8(15).i32(1).i32(3).u8(2).u8(7).u8(8).u8(9).u8(15).i32(2).i32(2).u8(3).u8(0xd0).u8(0x96).u8(
        'a');
    s.u8(11);
    const auto doc = nrbf::ParseStream(s.bytes);
    ASSERT_TRUE(doc.ok()) << doc.error();
    const auto& bytes = std::get<nrbf::ArrayObject>(*doc->Find(1));
    ASSERT_TRUE(bytes.IsPacked(nrbf::PrimitiveType::Byte));
    // 17 bytes of header and 10 of the array's record, being type, id, length and element type,
    // put the first element at offset 27. The view points into s.bytes, which must outlive doc.
    EXPECT_EQ(bytes.packed.data(), s.bytes.data() + 27) << "no copy of a picture while parsing";
    const auto& chars = std::get<nrbf::ArrayObject>(*doc->Find(2));
    ASSERT_EQ(chars.elements.size(), 2u);
    EXPECT_EQ(std::get<nrbf::Primitive>(chars.elements[0]).bits, 0x416u) << "Ж";

    Stream bad;
    // d0 opens a two-byte character, but 'a' can't be its second byte.
    bad.header().u8(15).i32(1).i32(1).u8(3).u8(0xd0).u8('a').u8(11);
    EXPECT_FALSE(nrbf::ParseStream(bad.bytes).ok()) << "a broken UTF-8 char";
}

}  // namespace
}  // namespace pm
