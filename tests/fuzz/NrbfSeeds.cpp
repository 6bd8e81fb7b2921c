// Writes a few real records into the folder named on the command line: the fuzzer's seeds.
#include <cstdio>
#include <fstream>
#include <string>

#include "saves/SaveStructStream.h"

namespace {

// Builds sample records and writes each one, serialized, to a file named after it, so the fuzzer
// starts from well-formed streams. Board fills a record for a grid of across by rows pieces; main
// varies the size, the angles and the sharing of states, then serializes and writes the results in
// turn.
pm::SaveStruct Board(int across, int rows, int pixels, bool angles) {
    pm::SaveStruct s;
    s.ID = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
    s.savePath = "/data/SavedPictures/" + s.ID + ".jpg";
    s.textureFormat = 3;
    s.texWidth = pixels;
    s.texHeigth = pixels;
    s.useRotation = angles;
    s.devisions = across;
    s.previewTextureData = {0x89, 'P', 'N', 'G'};
    // Three bytes per pixel: a side of 4 gives 4 * 4 * 3 = 48 bytes.
    s.savedTextureData.assign(static_cast<std::size_t>(pixels) * pixels * 3, 0x5a);
    if (angles) {
        // The list is optional and must exist before the loop appends to it.
        s.rotationList.emplace();
    }
    for (int k = 0; k < across * rows; ++k) {
        // The first value cycles through -1, 0 and 1 as k grows.
        s.states.push_back(std::make_shared<pm::EdgeStateArray>(pm::EdgeStateArray{k % 3 - 1, 1, -1, 0}));
        s.puzzleList.push_back({static_cast<float>(k), -static_cast<float>(k), 0.0f});
        if (angles) {
            s.rotationList->push_back({0.0f, 0.0f, 90.0f * static_cast<float>(k % 4)});
        }
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: nrbf_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    pm::SaveStruct shared = Board(2, 2, 2, true);
    // Two entries now point at one object and another is null, so the stream has to express both.
    // Index 3 is the last of the 2 * 2 states.
    shared.states[3] = shared.states[0];
    shared.states[2] = nullptr;
    const std::pair<const char*, pm::SaveStruct> seeds[] = {
        {"typical", Board(3, 3, 4, true)},
        {"no-angles", Board(2, 1, 1, false)},
        {"empty", pm::SaveStruct{}},
        {"shared", shared},
    };
    for (const auto& [name, record] : seeds) {
        const auto bytes = pm::SerializeSaveStruct(record);
        // The folder must already exist; opening the stream creates the file but no directory.
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name);
            return 1;
        }
    }
    return 0;
}
