// A saved puzzle's record of a 1024 × 1024 picture cut 14 across (210 pieces): written to a
// stream, parsed back, and saved to and read from a record file (temporary file, flush, rename).
// Each is reported with a ratio to the same run's baseline: one copy of the picture's bytes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "saves/SaveRecordFile.h"
#include "saves/SaveStructStream.h"

namespace pm {
namespace {

const SaveStruct& Record() {
    static const SaveStruct record = [] {
        SaveStruct s;
        s.ID = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
        s.savePath = "/home/player/.local/share/piecemere/SavedPictures/" + s.ID + ".jpg";
        s.textureFormat = 3;
        s.texWidth = 1024;
        s.texHeigth = 1024;
        s.useRotation = true;
        s.devisions = 14;
        s.previewTextureData.assign(24 * 1024, 0x3c);  // about a 256 × 256 JPEG at 75
        s.savedTextureData.resize(1024 * 1024 * 3);
        for (std::size_t i = 0; i < s.savedTextureData.size(); ++i) {
            s.savedTextureData[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
        }
        s.rotationList.emplace();
        for (int k = 0; k < 210; ++k) {
            s.states.push_back(std::make_shared<EdgeStateArray>(EdgeStateArray{k % 3 - 1, 1, -1, 0}));
            s.puzzleList.push_back(
                {static_cast<float>(k % 14) - 6.5f, static_cast<float>(k / 14) - 7.0f, 0.0f});
            s.rotationList->push_back({0.0f, 0.0f, 90.0f * static_cast<float>(k % 4)});
        }
        return s;
    }();
    return record;
}

// The baseline, in seconds: the picture's bytes copied once into a fresh buffer.
double CopyPictureOnce() {
    const auto& picture = Record().savedTextureData;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> copy(picture.size());
    std::memcpy(copy.data(), picture.data(), picture.size());
    benchmark::DoNotOptimize(copy.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Work>
void Measure(benchmark::State& state, Work work) {
    double spent = 0.0, copy = 0.0;
    int n = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(t);
        spent += t;
        copy += CopyPictureOnce();
        ++n;
    }
    state.counters["ms"] = spent / n * 1e3;
    state.counters["copy_ms"] = copy / n * 1e3;
    state.counters["ratio"] = spent / copy;
}

void BM_SerializeRecord(benchmark::State& state) {
    Measure(state, [] {
        auto bytes = SerializeSaveStruct(Record());
        benchmark::DoNotOptimize(bytes.data());
    });
}
BENCHMARK(BM_SerializeRecord)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ParseRecord(benchmark::State& state) {
    const auto bytes = SerializeSaveStruct(Record());
    Measure(state, [&bytes] {
        auto record = DeserializeSaveStruct(bytes);
        if (!record || record->states.size() != 210) {
            std::abort();
        }
        benchmark::DoNotOptimize(record->savedTextureData.data());
    });
}
BENCHMARK(BM_ParseRecord)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The parse a continued puzzle does: everything but the picture, which stays where it is.
void BM_ParseRecordLeavingThePicture(benchmark::State& state) {
    const auto bytes = SerializeSaveStruct(Record());
    Measure(state, [&bytes] {
        auto record = DeserializeSaveStruct(bytes, false);
        if (!record || record->states.size() != 210 || !record->savedTextureData.empty()) {
            std::abort();
        }
        benchmark::DoNotOptimize(record->states.data());
    });
}
BENCHMARK(BM_ParseRecordLeavingThePicture)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A scratch folder for the record files, removed when the program ends (a benchmark function
// runs several times, so none of them may remove it).
struct ScratchFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("pm-bench-record-" + std::to_string(::getpid()));
    ScratchFolder() { std::filesystem::create_directories(path); }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
};

const std::filesystem::path& Folder() {
    static const ScratchFolder folder;
    return folder.path;
}

// Serialize, write, flush to disk and rename into place: the record's part of a save.
void BM_WriteRecordFile(benchmark::State& state) {
    const auto path = Folder() / "record.jpg";
    Measure(state, [&path] {
        if (!WriteRecordFile(path, Record()).ok) {
            std::abort();
        }
    });
}
BENCHMARK(BM_WriteRecordFile)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ReadRecordFile(benchmark::State& state) {
    const auto path = Folder() / "record.jpg";
    if (!WriteRecordFile(path, Record()).ok) {
        std::abort();
    }
    Measure(state, [&path] {
        auto record = ReadRecordFile(path);
        if (!record) {
            std::fprintf(stderr, "%s\n", record.error().c_str());
            std::abort();
        }
        benchmark::DoNotOptimize(record->savedTextureData.data());
    });
}
BENCHMARK(BM_ReadRecordFile)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace pm

BENCHMARK_MAIN();
