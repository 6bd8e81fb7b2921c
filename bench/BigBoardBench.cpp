// The desktop's widest board: a 4000 × 3000 photograph cut 40 across (30 rows, 1,200 pieces),
// with turning on, in the game scene at 1280 × 720, updated and drawn by the software renderer
// with the whole interface, through the same frame as the desktop shell. The photograph is made
// at run time (soft gradients, a few shapes and grain, so pieces differ as in a photo).
//
//   BigBoard_TimeToPlayable  the picture handed over to the first frame shown with every piece on
//                            screen: the scene load, the board build on every core, uploads,
//                            drawing, present. `ms_to_playable` is the median of the games after
//                            the first; `x_over_14_across` divides it by the same picture cut 14
//                            across (154 pieces) in the same run
//   BigBoard_StillFrame      a frame after the scatter, the board still; `x_screen_copy` is the
//                            frame ÷ one opaque full-screen copy drawn in the same iterations
//   BigBoard_DragGroup       a group of 200 pieces (the bottom five rows, joined) held and moved
//                            a few pixels every frame; `x_over_still` against a still frame of
//                            the same board
//   BigBoard_CompletingDrop  the drop that completes the board, through the player's drop: the
//                            join cascade (every piece of the dropped group checks its sides,
//                            joins cascade) and, apart, the end-of-game check that follows it; for
//                            the last single piece into its hole (`ms_cascade_last_piece`) and
//                            for the top half dropped onto the bottom half (`ms_cascade_last_half`,
//                            600 pieces). `ms_raise_last_half` is raising that half to the top of
//                            the drawing order as it is picked up
//   BigBoard_FitGlide        the glide from readable pieces at the top band's corner back to the
//                            whole table (F, the fit button, the lock): every frame of it, the view
//                            growing from a few pieces to all of them; `x_over_whole_table`
//                            divides its mean frame by a still frame of the whole table, and
//                            `ms_readable` is a still frame at the readable zoom it starts from
//   BigBoard_PeakMemory      a fresh process (this program run with --peak-memory-child) makes the
//                            photograph, builds the board and plays the scatter out; its peak
//                            resident set (getrusage ru_maxrss) in `mib_peak`, the target
//                            (3 × the picture's bytes + 80 MiB) in `mib_target`
//
// `BigBoardBench --write-photo FILE.jpg` writes the photograph, to play the same board.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "GameWorldBench.h"
#include "board/BoardLayout.h"
#include "board/PuzzlePiece.h"
#include "data/GameScene.h"
#include "framework/SingletonExecutionManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/SdlRenderDevice.h"
#include "platform/render/WorldRenderer.h"
#include "play/CameraController.h"
#include "play/GameManager.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

constexpr int kW = 1280;
constexpr int kH = 720;
constexpr int kPhotoW = 4000;
constexpr int kPhotoH = 3000;
constexpr int kAcross = 40;
constexpr int kSettleFrames = 150;  // past the scatter and the turns (2.5 s)
constexpr int kGroupRows = 5;       // 5 rows of 40: the dragged group of 200
using bench::Clock;
using bench::ScreenCopy;
using bench::Since;

// A photo-like picture: a sky-to-ground gradient, soft round shapes, and grain.
Texture MakePhoto(int width, int height) {
    Texture photo(width, height, TextureFormat::RGB24);
    std::uint8_t* px = photo.mutableData();
    std::uint32_t noise = 2463534242u;
    for (int y = 0; y < height; ++y) {
        const float v = static_cast<float>(y) / static_cast<float>(height);
        for (int x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(width);
            float r = 40.0f + 180.0f * v + 30.0f * std::sin(u * 9.0f);
            float g = 70.0f + 120.0f * (1.0f - v) + 40.0f * std::sin((u + v) * 13.0f);
            float b = 150.0f + 90.0f * std::cos(v * 5.0f + u * 3.0f);
            const float dx = u - 0.62f, dy = v - 0.35f;
            if (dx * dx + dy * dy < 0.02f) {  // a sun
                r = 250.0f, g = 220.0f, b = 150.0f;
            }
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const float grain = static_cast<float>(noise & 31u) - 16.0f;
            std::uint8_t* p = px + (static_cast<std::size_t>(y) * width + x) * 3;
            p[0] = static_cast<std::uint8_t>(std::clamp(r + grain, 0.0f, 255.0f));
            p[1] = static_cast<std::uint8_t>(std::clamp(g + grain, 0.0f, 255.0f));
            p[2] = static_cast<std::uint8_t>(std::clamp(b + grain, 0.0f, 255.0f));
        }
    }
    photo.name = "bench-photo";
    return photo;
}

std::shared_ptr<Texture> Photo() {
    static std::shared_ptr<Texture> photo = std::make_shared<Texture>(MakePhoto(kPhotoW, kPhotoH));
    return photo;
}

struct Game : bench::GameWorld {
    Game() : GameWorld("pm-bench-bigboard", kW, kH) {}

    // Queues a new game; it loads at the end of the next frame.
    void NewGame(const std::shared_ptr<Texture>& picture, int across) {
        data->texutre = picture;
        data->devision = across;
        data->useRotation = true;
        data->useLoadedData = false;
        world.LoadScene("GameScene");
    }

    // Seconds from the queued game to the first frame that shows every piece; 0 if it did not.
    double TimeToPlayable(const std::shared_ptr<Texture>& picture, int across) {
        world.LoadScene("Empty");  // the last game goes, untimed
        Frame();
        NewGame(picture, across);
        const auto t0 = Clock::now();
        Frame();  // the scene loads at its end
        Frame();  // the board is built in its start step and shown
        const double t = Since(t0);
        return BoardShown() ? t : 0.0;
    }

    // A board in play: loaded, scattered, turned, input released.
    bool Playing(int across) {
        NewGame(Photo(), across);
        for (int i = 0; i < kSettleFrames; ++i) {
            Frame();
        }
        GameManager* gm = GameManager::Instance();
        return gm && !gm->blockInput && gm->width == across && BoardShown();
    }

    bool BoardShown() const {
        GameManager* gm = GameManager::Instance();
        if (!gm || gm->puzzlePieces.empty()) {
            return false;
        }
        return renderer.spritesDrawn() >= static_cast<int>(gm->puzzlePieces.size());
    }

    double StillFrame(int n) {
        std::vector<double> t;
        for (int i = 0; i < n; ++i) {
            t.push_back(TimedFrame());
        }
        return Median(std::move(t));
    }

    // The pieces by id.
    static std::vector<PuzzlePiece*> ById() {
        GameManager* gm = GameManager::Instance();
        std::vector<PuzzlePiece*> out(gm->puzzlePieces.size());
        for (PuzzlePiece* p : gm->puzzlePieces) {
            out[static_cast<std::size_t>(p->id)] = p;
        }
        return out;
    }

    // Drops pieces [first, last) at their places, in id order, as a solve does.
    static void Place(int first, int last) {
        GameManager* gm = GameManager::Instance();
        const std::vector<PuzzlePiece*> pieces = ById();
        for (int id = first; id < last; ++id) {
            pieces[static_cast<std::size_t>(id)]->DropGroupAt(PieceHome(gm->width, gm->height, id));
        }
    }
};

void BM_BigBoard_TimeToPlayable(benchmark::State& state) {
    Game game;
    if (!game.device) {
        state.SkipWithError("no software renderer");
        return;
    }
    const auto photo = Photo();
    game.TimeToPlayable(photo, kAcross);  // the first game draws the shapes' highlight art
    std::vector<double> big, small;
    for (auto _ : state) {
        const double t = game.TimeToPlayable(photo, kAcross);
        if (t <= 0.0) {
            state.SkipWithError("the first frame did not show the board");
            return;
        }
        state.SetIterationTime(t);
        state.PauseTiming();
        big.push_back(t);
        small.push_back(game.TimeToPlayable(photo, 14));
        state.ResumeTiming();
    }
    std::sort(big.begin(), big.end());
    std::sort(small.begin(), small.end());
    const double median = big[big.size() / 2];
    state.counters["ms_to_playable"] = median * 1e3;
    state.counters["ms_14_across"] = small[small.size() / 2] * 1e3;
    state.counters["x_over_14_across"] =
        small[small.size() / 2] > 0.0 ? median / small[small.size() / 2] : 0.0;
}
BENCHMARK(BM_BigBoard_TimeToPlayable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_BigBoard_StillFrame(benchmark::State& state) {
    Game game;
    if (!game.device || !game.Playing(kAcross)) {
        state.SkipWithError("the board was not built");
        return;
    }
    const ScreenCopy copy(kW, kH);
    double baseline = 0.0;
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        baseline += copy.Time(*game.device);
        state.ResumeTiming();
        frames.push_back(game.TimedFrame());
    }
    double total = 0.0;
    for (double f : frames) {
        total += f;
    }
    std::sort(frames.begin(), frames.end());
    state.counters["ms_frame"] = total / static_cast<double>(frames.size()) * 1e3;
    state.counters["ms_median"] = frames[frames.size() / 2] * 1e3;
    state.counters["ms_worst"] = frames.back() * 1e3;
    state.counters["x_screen_copy"] = baseline > 0.0 ? total / baseline : 0.0;
}
BENCHMARK(BM_BigBoard_StillFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BigBoard_DragGroup(benchmark::State& state) {
    Game game;
    if (!game.device || !game.Playing(kAcross)) {
        state.SkipWithError("the board was not built");
        return;
    }
    const int groupSize = kGroupRows * kAcross;
    Game::Place(0, groupSize);
    game.Frame();
    const std::vector<PuzzlePiece*> pieces = Game::ById();
    PuzzlePiece* held = pieces[static_cast<std::size_t>(kAcross * 2 + kAcross / 2)];  // inside the group
    GameObject& root = PuzzlePiece::GetParent(held->gameObject());
    int inGroup = 0;
    for (PuzzlePiece* p : pieces) {
        inGroup += &PuzzlePiece::GetParent(p->gameObject()) == &root ? 1 : 0;
    }
    if (inGroup != groupSize) {
        state.SkipWithError("the group did not form");
        return;
    }
    const double still = game.StillFrame(61);
    Camera* cam = Camera::main();
    const glm::vec3 at = cam->WorldToScreenPoint(held->transform().position());
    const glm::vec2 start(at.x, at.y);
    Input& input = game.world.input();
    input.PointerDown(0, start);
    game.Frame();
    game.Frame();
    if (GameManager::Instance()->selectedPiece == nullptr) {
        state.SkipWithError("the press did not pick the group up");
        return;
    }
    // Round and round a circle of 40 pixels, 6 degrees a frame.
    std::vector<double> frames;
    int step = 0;
    glm::vec3 before = root.transform().position();
    int moved = 0;
    for (auto _ : state) {
        const float a = static_cast<float>(++step) * 0.1047f;
        input.PointerMove(0, start + glm::vec2(std::cos(a), std::sin(a)) * 40.0f);
        frames.push_back(game.TimedFrame());
        const glm::vec3 now = root.transform().position();
        moved += now != before ? 1 : 0;
        before = now;
    }
    input.PointerUp(0);
    game.Frame();
    double total = 0.0;
    for (double f : frames) {
        total += f;
    }
    const double mean = total / static_cast<double>(frames.size());
    std::sort(frames.begin(), frames.end());
    state.counters["ms_frame"] = mean * 1e3;
    state.counters["ms_p95"] = frames[frames.size() * 95 / 100] * 1e3;
    state.counters["ms_worst"] = frames.back() * 1e3;
    state.counters["ms_still"] = still * 1e3;
    state.counters["x_over_still"] = mean / still;
    state.counters["moved_share"] = static_cast<double>(moved) / static_cast<double>(frames.size());
    state.counters["group"] = inGroup;
}
BENCHMARK(BM_BigBoard_DragGroup)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BigBoard_FitGlide(benchmark::State& state) {
    Game game;
    CameraController* view = nullptr;
    if (!game.device || !game.Playing(kAcross) || !(view = CameraController::Instance()) ||
        !view->limitsReady()) {
        state.SkipWithError("the board was not built");
        return;
    }
    view->BlockMovement = false;
    Camera* cam = Camera::main();
    const float z = cam->transform().position().z;
    // Readable pieces at the top band's left end, where the scatter began.
    const glm::vec3 corner(-view->tableHalfExtent.x + view->minZoom * cam->aspect(),
                           view->tableHalfExtent.y - view->minZoom, z);
    const auto zoomIn = [&] {
        cam->orthographicSize = view->minZoom;
        cam->transform().SetPosition(corner);
        game.Frame();
    };
    zoomIn();
    const double readable = game.StillFrame(31);
    view->FitView();
    while (view->gliding()) {
        game.Frame();
    }
    if (!view->ShowsWholeTable()) {
        state.SkipWithError("the glide did not end at the whole table");
        return;
    }
    const double whole = game.StillFrame(31);
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        zoomIn();
        view->FitView();
        state.ResumeTiming();
        while (view->gliding()) {
            frames.push_back(game.TimedFrame());
        }
    }
    double total = 0.0;
    for (double f : frames) {
        total += f;
    }
    const double mean = frames.empty() ? 0.0 : total / static_cast<double>(frames.size());
    std::sort(frames.begin(), frames.end());
    state.counters["ms_frame"] = mean * 1e3;
    state.counters["ms_worst"] = frames.empty() ? 0.0 : frames.back() * 1e3;
    state.counters["ms_readable"] = readable * 1e3;
    state.counters["ms_whole_table"] = whole * 1e3;
    state.counters["x_over_whole_table"] = whole > 0.0 ? mean / whole : 0.0;
    state.counters["frames_per_glide"] =
        static_cast<double>(frames.size()) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_BigBoard_FitGlide)->Unit(benchmark::kMillisecond)->Iterations(5);

// Times the drop of `piece`'s group at `position`: {raise and carry, join cascade, end check}.
std::array<double, 3> TimedDrop(PuzzlePiece& piece, glm::vec2 position) {
    auto t0 = Clock::now();
    piece.CarryGroupTo(position);
    const double carry = Since(t0);
    t0 = Clock::now();
    PuzzlePiece::CheckChildren(PuzzlePiece::GetParent(piece.gameObject()));
    const double cascade = Since(t0);
    t0 = Clock::now();
    GameManager::Instance()->CheckForEndGame();
    return {carry, cascade, Since(t0)};
}

void BM_BigBoard_CompletingDrop(benchmark::State& state) {
    Game game;
    if (!game.device) {
        state.SkipWithError("no software renderer");
        return;
    }
    std::vector<double> pieceCascade, pieceEnd, halfCascade, halfEnd, halfRaise;
    for (auto _ : state) {
        // The last single piece into its hole.
        if (!game.Playing(kAcross)) {
            state.SkipWithError("the board was not built");
            return;
        }
        const int n = static_cast<int>(GameManager::Instance()->puzzlePieces.size());
        const int rows = n / kAcross;
        Game::Place(0, n - 1);
        game.Frame();
        const std::array<double, 3> one =
            TimedDrop(*Game::ById()[static_cast<std::size_t>(n - 1)], PieceHome(kAcross, rows, n - 1));
        if (!GameManager::Instance()->blockInput) {
            state.SkipWithError("the last drop did not complete the board");
            return;
        }
        pieceCascade.push_back(one[1]);
        pieceEnd.push_back(one[2]);

        // The top half dropped onto the bottom half: each half joined first, apart.
        if (!game.Playing(kAcross)) {
            state.SkipWithError("the board was not built");
            return;
        }
        const int half = n / 2;
        Game::Place(0, half);
        const std::vector<PuzzlePiece*> pieces = Game::ById();
        for (int id = half; id < n; ++id) {  // laid out joined, 3 units to the right
            pieces[static_cast<std::size_t>(id)]->DropGroupAt(PieceHome(kAcross, rows, id) +
                                                              glm::vec2(3.0f, 0.0f));
        }
        game.Frame();
        const std::array<double, 3> halves =
            TimedDrop(*pieces[static_cast<std::size_t>(half)], PieceHome(kAcross, rows, half));
        if (!GameManager::Instance()->blockInput) {
            state.SkipWithError("the halves did not complete the board");
            return;
        }
        halfRaise.push_back(halves[0]);
        halfCascade.push_back(halves[1]);
        halfEnd.push_back(halves[2]);
    }
    state.counters["ms_cascade_last_piece"] = Median(pieceCascade) * 1e3;
    state.counters["ms_end_check_last_piece"] = Median(pieceEnd) * 1e3;
    state.counters["ms_cascade_last_half"] = Median(halfCascade) * 1e3;
    state.counters["ms_end_check_last_half"] = Median(halfEnd) * 1e3;
    state.counters["ms_raise_last_half"] = Median(halfRaise) * 1e3;
}
BENCHMARK(BM_BigBoard_CompletingDrop)->Unit(benchmark::kMillisecond)->Iterations(5);

// The child: the photograph, the board, the scatter; prints its peak resident set in KiB.
int PeakMemoryChild() {
    Game game;
    if (!game.device || !game.Playing(kAcross)) {
        return 1;
    }
    for (int i = 0; i < 30; ++i) {
        game.Frame();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}

void BM_BigBoard_PeakMemory(benchmark::State& state) {
    char self[4096] = {};
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) {
        state.SkipWithError("cannot find this program");
        return;
    }
    double kib = 0.0;
    for (auto _ : state) {
        const std::string command = std::string("'") + self + "' --peak-memory-child";
        FILE* child = popen(command.c_str(), "r");
        long value = 0;
        if (!child || std::fscanf(child, "%ld", &value) != 1) {
            if (child) {
                pclose(child);
            }
            state.SkipWithError("the child did not report");
            return;
        }
        pclose(child);
        kib = std::max(kib, static_cast<double>(value));
    }
    const double pictureBytes = static_cast<double>(kPhotoW) * kPhotoH * 3;
    state.counters["mib_peak"] = kib / 1024.0;
    state.counters["mib_target"] = (3.0 * pictureBytes) / (1024.0 * 1024.0) + 80.0;
    state.counters["x_of_target"] = kib / 1024.0 / ((3.0 * pictureBytes) / (1024.0 * 1024.0) + 80.0);
}
BENCHMARK(BM_BigBoard_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace pm

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--peak-memory-child") == 0) {
        return pm::PeakMemoryChild();
    }
    if (argc > 2 && std::strcmp(argv[1], "--write-photo") == 0) {
        // The benchmark's photograph as a file, to play it: --picture FILE --across 40.
        return pm::WriteJpegFile(argv[2], *pm::Photo()) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
