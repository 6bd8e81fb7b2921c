// Helpers of the saved-record tests: sample records, a field-by-field text form that the C# peer
// prints too, and a way to run the peer.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "saves/SaveStruct.h"

namespace pm::test {

// Makes repeatable saved records, turns them into text that can be compared exactly, and runs the
// C# peer so that its output can be set beside that text. Records are built from a seed and then
// bent into the awkward cases; the text form shows floats by their bits and byte arrays by length
// and hash. The layout of that text must stay in step with what the peer prints. Files and the
// peer's captured output go into a folder that lives as long as the test's TempDir.
inline std::uint32_t FloatBits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Makes floats that no plain literal gives, such as the NaN with extra bits in RecordCases().
inline float BitsFloat(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

inline std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Read as unsigned, so a byte from 0x80 up gives an index of 8 to 15 and not a negative one.
    // The letter é in UTF-8 comes out as "c3a9".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The 64-bit FNV-1a hash: xor first, then multiply, wrapping at 64 bits. The length goes in front,
// so an empty array gives "0 cbf29ce484222325".
inline std::string Fnv(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes) {
        h = (h ^ b) * 1099511628211ull;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return std::to_string(bytes.size()) + " " + buf;
}

inline void DumpVectors(std::ostringstream& out, const char* name,
                        const std::vector<Vector3Serializable>* list) {
    // A missing list must read differently from an empty one: "rotationList null" against
    // "rotationList 0".
    if (!list) {
        out << name << " null\n";
        return;
    }
    out << name << ' ' << list->size() << '\n';
    // A line takes 27 characters, three times eight digits with two spaces and a newline, plus the
    // closing zero.
    char buf[40];
    for (const Vector3Serializable& v : *list) {
        std::snprintf(buf, sizeof buf, "%08x %08x %08x\n", FloatBits(v.x), FloatBits(v.y), FloatBits(v.z));
        out << buf;
    }
}

// Every field, one a line, exactly as the peer's `dump` prints it (floats as their bits, byte
// arrays as length and hash, a row that is the same array as an earlier one marked "=k").
inline std::string Dump(const SaveStruct& s) {
    std::ostringstream out;
    out << "ID " << Hex(s.ID) << '\n';
    out << "savePath " << Hex(s.savePath) << '\n';
    out << "textureFormat " << s.textureFormat << '\n';
    out << "texWidth " << s.texWidth << '\n';
    out << "texHeigth " << s.texHeigth << '\n';
    out << "useRotation " << (s.useRotation ? 1 : 0) << '\n';
    out << "previewTextureData " << Fnv(s.previewTextureData) << '\n';
    out << "savedTextureData " << Fnv(s.savedTextureData) << '\n';
    out << "puzzleType " << s.puzzleType << '\n';
    out << "devisions " << s.devisions << '\n';
    out << "states " << s.states.size() << '\n';
    for (std::size_t i = 0; i < s.states.size(); ++i) {
        if (!s.states[i]) {
            out << "null\n";
            continue;
        }
        const EdgeStateArray& r = *s.states[i];
        out << r[0] << ' ' << r[1] << ' ' << r[2] << ' ' << r[3];
        for (std::size_t j = 0; j < i; ++j) {
            // Compares pointers, not contents, so two separate rows with equal numbers are not
            // marked. The first match wins: in the "shared and null rows" case rows 4 and 5 are
            // both rows 1 and print "=1".
            if (s.states[j] == s.states[i]) {
                out << " =" << j;
                break;
            }
        }
        out << '\n';
    }
    DumpVectors(out, "puzzleList", &s.puzzleList);
    DumpVectors(out, "rotationList", s.rotationList ? &*s.rotationList : nullptr);
    return out.str();
}

// Each call makes a new array, so rows are shared only where a test copies the pointer.
inline EdgeStates Row(int a, int b, int c, int d) {
    return std::make_shared<EdgeStateArray>(EdgeStateArray{a, b, c, d});
}

// A record as a save writes it: a picture, a thumbnail, states and places for a w x h board.
inline SaveStruct SampleRecord(int w, int h, int pixels, std::uint32_t seed) {
    SaveStruct s;
    s.ID = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
    s.savePath = "/home/player/.local/share/piecemere/SavedPictures/" + s.ID + ".jpg";
    s.textureFormat = 4;
    s.texWidth = pixels;
    s.texHeigth = pixels;
    s.useRotation = true;
    s.puzzleType = 2;
    s.devisions = w;
    std::uint32_t x = seed;
    // A linear congruential generator that wraps at 32 bits. The lowest bits of such a generator
    // repeat after a few steps, so eight are dropped before callers take remainders by 3 or 4.
    const auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    s.previewTextureData.resize(300);
    for (auto& b : s.previewTextureData) {
        b = static_cast<std::uint8_t>(next());
    }
    // Four bytes a pixel, widened before multiplying: 16 pixels a side give 1024 bytes.
    s.savedTextureData.resize(static_cast<std::size_t>(pixels) * pixels * 4);
    for (auto& b : s.savedTextureData) {
        b = static_cast<std::uint8_t>(next());
    }
    // Makes the list present even when the board has no pieces; an absent list is a case of its
    // own.
    s.rotationList.emplace();
    for (int k = 0; k < w * h; ++k) {
        // The remainder becomes an int before 1 is taken off, giving -1, 0 or 1; in unsigned
        // arithmetic 0 - 1 would wrap.
        s.states.push_back(Row(static_cast<int>(next() % 3) - 1, static_cast<int>(next() % 3) - 1,
                               static_cast<int>(next() % 3) - 1, static_cast<int>(next() % 3) - 1));
        // 0 to 1999 becomes -10.00 to 9.99.
        s.puzzleList.push_back({static_cast<float>(next() % 2000) / 100.0f - 10.0f,
                                static_cast<float>(next() % 2000) / 100.0f - 10.0f, 0.0f});
        // Quarter turns: 0, 90, 180 or 270 degrees.
        s.rotationList->push_back({0.0f, 0.0f, static_cast<float>(next() % 4) * 90.0f});
    }
    return s;
}

struct NamedRecord {
    const char* name;
    SaveStruct record;
};

// The cases every round trip runs: a typical record, and the ones where encodings go wrong.
inline std::vector<NamedRecord> RecordCases() {
    std::vector<NamedRecord> cases;
    cases.push_back({"typical", SampleRecord(4, 3, 16, 7)});

    SaveStruct empty;
    empty.devisions = 1;
    // Present but empty, unlike the "no rotationList" case below.
    empty.rotationList.emplace();
    cases.push_back({"empty arrays and strings", empty});

    SaveStruct legacy = SampleRecord(2, 2, 2, 9);
    legacy.rotationList.reset();
    cases.push_back({"no rotationList", legacy});

    SaveStruct text = SampleRecord(1, 1, 1, 3);
    text.ID = "слагалица-ß-日本-🧩";
    text.savePath = std::string("/home/игрaч/") + std::string(200, 'x') + "/é.jpg";  // a two-byte length
    cases.push_back({"non-ASCII and long strings", text});

    SaveStruct floats = SampleRecord(3, 1, 1, 5);
    const float inf = std::numeric_limits<float>::infinity();
    // Negative zero equals zero under ==, and a NaN does not even equal itself, so only the bits
    // that Dump() prints can show whether these values survive.
    floats.puzzleList = {{-0.0f, std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()},
                         {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(), -inf},
                         {inf, 1e-30f, -123456.789f}};
    floats.rotationList = {
        {-0.0f, 0.0f, 359.99997f}, {BitsFloat(0x7fc00001u), -1e38f, 270.0f}, {0, 0, -90.0f}};
    floats.texWidth = std::numeric_limits<std::int32_t>::max();
    floats.texHeigth = std::numeric_limits<std::int32_t>::min();
    floats.textureFormat = -1;
    cases.push_back({"extreme numbers", floats});

    SaveStruct shared = SampleRecord(2, 2, 1, 11);
    // Leaves the rows as 0, 1, 0, null, 1, 1, so a reader must restore both the sharing and the
    // gap.
    shared.states[2] = shared.states[0];
    shared.states[3] = nullptr;
    shared.states.push_back(shared.states[1]);
    shared.states.push_back(shared.states[1]);
    // Brings both lists to the six entries that states now has; the new ones are zero.
    shared.puzzleList.resize(6);
    shared.rotationList->resize(6);
    cases.push_back({"shared and null rows", shared});
    return cases;
}

// An existing file is replaced, and the stream closes on return, so the file can be read straight
// away.
inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder for one test, deleted with the object. It must be created inside a running test,
// because the name comes from the current test. The process id keeps test programs running side by
// side apart, and leftovers under the same name are cleared first.
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& tag) {
        path = std::filesystem::temp_directory_path() /
               ("pm-" + tag + "-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

#ifdef PIECEMERE_NRBF_PEER
// A status of -1 means that the peer was not run or did not exit normally.
struct PeerResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the C# peer (built by the test build with Mono). Fails the test when it was not built.
inline PeerResult RunPeer(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
    PeerResult r;
    if (std::string(PIECEMERE_NRBF_PEER).empty()) {
        ADD_FAILURE() << "the C# peer was not built: mcs and mono are missing (scripts/setup installs them)";
        return r;
    }
    // Single quotes keep spaces and dollar signs in paths and arguments from being read by the
    // shell.
    std::string cmd = std::string("'") + PIECEMERE_MONO + "' '" + PIECEMERE_NRBF_PEER + "'";
    for (const std::string& a : args) {
        cmd += " '" + a + "'";
    }
    const auto out = scratch / "peer.out";
    const auto err = scratch / "peer.err";
    cmd += " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(cmd.c_str());
    // system() returns a wait status, not the exit code, so the code has to be taken out of it.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // system() waits for the command to end, so both output files are complete here.
    const auto o = ReadBytes(out);
    const auto e = ReadBytes(err);
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    return r;
}
#endif

}  // namespace pm::test
