// What one frame of a full board costs the software renderer (headless runs, and the desktop
// without a GPU): 210 pieces (a picture cut 14 × 15) with their four highlights each, drawn by
// WorldRenderer through SdlRenderDevice into a 540 × 960 target.
//
// Each piece has its own 100 × 100 RGBA texture and is mirrored (negative y scale) as the game
// places them; the highlights share three textures and are turned a quarter per side. Every
// iteration first draws the baseline, one opaque full-screen picture copied 1:1 (every pixel
// touched once), then the board frame. The iteration time is the board frame; `x_screen_copy`
// is board time ÷ baseline time over the same iterations, so the machine's noise cancels.
//
//   Assembled   all pieces upright, the camera still (the steady frame while playing)
//   Turned      pieces at random quarter turns, as after a scramble with rotation
//   Zooming     the camera's size changes a little every frame, as under a pinch (back and forth
//               between 12 and 16 in steps of 0.03): some sprites keep their rounded size from
//               one frame to the next, the others need a new copy
//   Geometry    Assembled through SDL_RenderGeometry alone (the GPU path, on the software renderer)
//   Tilted      every piece at one of four angles off the quarter turns, the camera still: turned copies
//               drawn again, their blending alone
//   Turning     the pieces turning 1.5 degrees a frame, as in the start's turn: a turned copy of
//               every piece made and drawn each frame
//
//   Crowded     a 40-across board of 1,200 pieces (one sprite each, no highlights) at 1280 × 720,
//               still (`/0`) and with 200 of them dragged a little every frame (`/200`): many
//               small draws, where the cost per draw counts
//   SampleLine  the turned copies' line sampler alone on a piece-like level (an opaque middle in
//               a transparent margin), lines at 30 degrees, untinted; `ns_per_pixel`, for the
//               SSE2 path (0) and the phones' generic one (1)
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/SdlRenderDevice.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Texture.h"
#include "platform/render/TextureScale.h"
#include "platform/render/WorldRenderer.h"

namespace {

using namespace pm;

constexpr int kScreenW = 540;
constexpr int kScreenH = 960;
constexpr int kColumns = 14;
constexpr int kRows = 15;
constexpr int kTextureSide = 100;
constexpr float kPieceUnits = 1.35f;  // a cell plus its tabs, world units

// A piece-like picture: an opaque square cell with round tabs on some sides and transparent
// corners, like the texture block the board builder cuts.
std::shared_ptr<Texture> PieceTexture(std::mt19937& rng) {
    auto t = std::make_shared<Texture>(kTextureSide, kTextureSide, TextureFormat::RGBA32);
    const Color32 colour{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                         static_cast<std::uint8_t>(rng()), 255};
    const bool tab[4] = {(rng() & 1) != 0, (rng() & 1) != 0, (rng() & 1) != 0, (rng() & 1) != 0};
    const float c = kTextureSide / 2.0f;
    const float half = kTextureSide * 0.37f;
    const float cx[4] = {c, c + half, c, c - half};
    const float cy[4] = {c + half, c, c - half, c};
    for (int y = 0; y < kTextureSide; ++y) {
        for (int x = 0; x < kTextureSide; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            bool inside = std::fabs(px - c) < half && std::fabs(py - c) < half;
            for (int s = 0; s < 4; ++s) {
                if (tab[s] && std::hypot(px - cx[s], py - cy[s]) < kTextureSide * 0.12f) {
                    inside = true;
                }
            }
            t->SetPixel(x, y, inside ? colour : Color32{0, 0, 0, 0});
        }
    }
    return t;
}

// A soft edge line, opaque along the middle and fading to the sides.
std::shared_ptr<Texture> HighlightTexture(int variant) {
    auto t = std::make_shared<Texture>(kTextureSide, kTextureSide, TextureFormat::RGBA32);
    for (int y = 0; y < kTextureSide; ++y) {
        const float d = std::fabs(y + 0.5f - kTextureSide / 2.0f) / (kTextureSide / 2.0f);
        const auto a = static_cast<std::uint8_t>(std::max(0.0f, 1.0f - d * (1.5f + variant * 0.5f)) * 255.0f);
        for (int x = 0; x < kTextureSide; ++x) {
            t->SetPixel(x, y, {255, 255, 255, a});
        }
    }
    return t;
}

struct Board {
    World world;
    std::unique_ptr<SdlRenderDevice> device;
    WorldRenderer renderer;
    Camera* camera = nullptr;
    std::vector<GameObject*> pieces;
    std::shared_ptr<Texture> backdrop;
    std::vector<float> angles;  // Tilt's, per piece

    explicit Board(SdlRenderDevice::QuadPath path) {
        world.SetScreenSize(kScreenW, kScreenH);
        device = SdlRenderDevice::CreateOffscreen(kScreenW, kScreenH, path);
        GameObject& cam = world.CreateObject("Main Camera");
        camera = &cam.AddComponent<Camera>();
        camera->orthographicSize = 14.0f;  // the board and its scatter bands above and below

        std::mt19937 rng(11);
        std::shared_ptr<Texture> highlights[3] = {HighlightTexture(0), HighlightTexture(1),
                                                  HighlightTexture(2)};
        const float ppu = kTextureSide / kPieceUnits;
        for (int row = 0; row < kRows; ++row) {
            for (int col = 0; col < kColumns; ++col) {
                const int k = row * kColumns + col;
                GameObject& piece = world.CreateObject("Piece");
                piece.transform().SetPosition({col - (kColumns - 1) / 2.0f, row - (kRows - 1) / 2.0f, 0.0f});
                piece.transform().SetLocalScale({1.0f, -1.0f, 1.0f});
                auto& sr = piece.AddComponent<SpriteRenderer>();
                sr.sprite = Sprite::Whole(PieceTexture(rng), ppu);
                sr.sortingOrder = 2 * k;
                for (int side = 0; side < 4; ++side) {
                    GameObject& h = world.CreateObject("Highlight", &piece.transform());
                    const float angle = 90.0f * side;
                    const float r = glm::radians(angle);
                    h.transform().SetLocalPosition({-std::sin(r) * 0.45f, std::cos(r) * 0.45f, 0.0f});
                    h.transform().SetLocalEulerAngles({0.0f, 0.0f, angle});
                    auto& hs = h.AddComponent<SpriteRenderer>();
                    hs.sprite = Sprite::Whole(highlights[side % 3], ppu);
                    hs.drawSize = glm::vec2(1.0f, 0.2f);
                    hs.sortingOrder = 2 * k + 1;
                    hs.color = side == 1 || side == 2 ? Color{0.0f, 0.0f, 0.0f, 0.5f}
                                                      : Color{1.0f, 1.0f, 1.0f, 0.5f};
                }
                pieces.push_back(&piece);
            }
        }
        backdrop = std::make_shared<Texture>(kScreenW, kScreenH, TextureFormat::RGB24);
        backdrop->Fill({90, 120, 150, 255});
    }

    void Turn(std::mt19937& rng) {
        for (GameObject* p : pieces) {
            p->transform().SetLocalEulerAngles({0.0f, 0.0f, 90.0f * static_cast<float>(rng() % 4)});
        }
    }

    // Every piece at one of four angles, none a quarter turn (pieces turn in groups at the start,
    // so the highlights, which share their textures, need a few copies each).
    void Tilt(std::mt19937& rng) {
        static constexpr float kAngles[4] = {17.0f, 38.0f, 45.0f, 290.0f};
        angles.clear();
        for (GameObject* p : pieces) {
            angles.push_back(kAngles[rng() % 4]);
            p->transform().SetLocalEulerAngles({0.0f, 0.0f, angles.back()});
        }
    }

    void TurnBy(float degrees) {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            angles[i] += degrees;
            pieces[i]->transform().SetLocalEulerAngles({0.0f, 0.0f, angles[i]});
        }
    }

    void Frame() {
        device->BeginFrame();
        renderer.Draw(*device);
    }

    // The baseline: one opaque full-screen copy, every pixel once.
    void Baseline() {
        device->BeginFrame();
        const float w = kScreenW, h = kScreenH;
        static const std::vector<int> indices = {0, 1, 2, 0, 2, 3};
        const std::vector<Vertex> quad = {{{0, 0}, Color::white, {0, 0}},
                                          {{w, 0}, Color::white, {1, 0}},
                                          {{w, h}, Color::white, {1, 1}},
                                          {{0, h}, Color::white, {0, 1}}};
        device->DrawTriangles(backdrop.get(), quad, indices);
        std::string ignored;
        // Reading one pixel makes the renderer finish its queued commands.
        (void)device->ReadPixels(0, 0, 1, 1, &ignored);
    }

    void Finish() {
        std::string ignored;
        (void)device->ReadPixels(0, 0, 1, 1, &ignored);
    }
};

enum class Case { Assembled, Turned, Zooming, Geometry, Tilted, Turning };

void RunBoard(benchmark::State& state, Case which) {
    Board board(which == Case::Geometry ? SdlRenderDevice::QuadPath::Geometry
                                        : SdlRenderDevice::QuadPath::Auto);
    if (!board.device) {
        state.SkipWithError("no software renderer");
        return;
    }
    std::mt19937 rng(5);
    if (which == Case::Turned) {
        board.Turn(rng);
    }
    if (which == Case::Tilted || which == Case::Turning) {
        board.Tilt(rng);
    }
    board.Frame();  // uploads and first copies happen once, before timing
    board.Finish();

    using Clock = std::chrono::steady_clock;
    double baselineSec = 0.0, frameSec = 0.0;
    float size = 14.0f, step = 0.03f;
    for (auto _ : state) {
        state.PauseTiming();
        const auto b0 = Clock::now();
        board.Baseline();
        baselineSec += std::chrono::duration<double>(Clock::now() - b0).count();
        if (which == Case::Zooming) {
            size += step;
            if (size > 16.0f || size < 12.0f) {
                step = -step;
            }
            board.camera->orthographicSize = size;
        }
        if (which == Case::Turning) {
            board.TurnBy(1.5f);
        }
        state.ResumeTiming();

        const auto f0 = Clock::now();
        board.Frame();
        board.Finish();
        frameSec += std::chrono::duration<double>(Clock::now() - f0).count();
    }
    const auto& stats = board.device->stats();
    state.counters["x_screen_copy"] = baselineSec > 0.0 ? frameSec / baselineSec : 0.0;
    state.counters["ms_frame"] = benchmark::Counter(frameSec * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["sprites"] = board.renderer.spritesDrawn();
    state.counters["batches"] = board.renderer.batches();
    state.counters["prepared_per_frame"] = stats.preparedMade;
    state.counters["geometry_calls"] = stats.geometryCalls;
}

void BM_Board_Assembled(benchmark::State& state) {
    RunBoard(state, Case::Assembled);
}
void BM_Board_Turned(benchmark::State& state) {
    RunBoard(state, Case::Turned);
}
void BM_Board_Zooming(benchmark::State& state) {
    RunBoard(state, Case::Zooming);
}
void BM_Board_Geometry(benchmark::State& state) {
    RunBoard(state, Case::Geometry);
}
void BM_Board_Tilted(benchmark::State& state) {
    RunBoard(state, Case::Tilted);
}
void BM_Board_Turning(benchmark::State& state) {
    RunBoard(state, Case::Turning);
}
void BM_Board_Crowded(benchmark::State& state) {
    constexpr int kW = 1280, kH = 720, kAcross = 40, kDown = 30, kSide = 40;
    World world;
    world.SetScreenSize(kW, kH);
    auto device = SdlRenderDevice::CreateOffscreen(kW, kH);
    if (!device) {
        state.SkipWithError("no software renderer");
        return;
    }
    WorldRenderer renderer;
    Camera& camera = world.CreateObject("Main Camera").AddComponent<Camera>();
    camera.orthographicSize = 17.0f;
    std::mt19937 rng(3);
    std::vector<GameObject*> pieces;
    for (int row = 0; row < kDown; ++row) {
        for (int col = 0; col < kAcross; ++col) {
            auto t = std::make_shared<Texture>(kSide, kSide, TextureFormat::RGBA32);
            const Color32 colour{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                                 static_cast<std::uint8_t>(rng()), 255};
            for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x) {
                    const bool inside = x >= 8 && x < kSide - 8 && y >= 8 && y < kSide - 8;
                    t->SetPixel(x, y, inside ? colour : Color32{0, 0, 0, 0});
                }
            }
            GameObject& piece = world.CreateObject("Piece");
            piece.transform().SetPosition(
                {(col - (kAcross - 1) / 2.0f) * 0.7f, (row - (kDown - 1) / 2.0f) * 0.7f, 0.0f});
            piece.transform().SetLocalScale({1.0f, -1.0f, 1.0f});
            auto& sr = piece.AddComponent<SpriteRenderer>();
            sr.sprite = Sprite::Whole(t, kSide / 1.0f);
            sr.sortingOrder = row * kAcross + col;
            pieces.push_back(&piece);
        }
    }
    const int dragged = static_cast<int>(state.range(0));
    const auto frame = [&] {
        device->BeginFrame();
        renderer.Draw(*device);
        std::string ignored;
        (void)device->ReadPixels(0, 0, 1, 1, &ignored);
    };
    frame();
    float offset = 0.0f;
    for (auto _ : state) {
        offset += 0.013f;
        for (int i = 0; i < dragged; ++i) {
            GameObject* p = pieces[static_cast<std::size_t>(i)];
            const glm::vec3 at = p->transform().position();
            p->transform().SetPosition({at.x + std::sin(offset) * 0.05f, at.y + 0.01f, at.z});
        }
        frame();
    }
    state.counters["sprites"] = renderer.spritesDrawn();
    state.counters["copied_quads"] = device->stats().copiedQuads;
    state.counters["geometry_calls"] = device->stats().geometryCalls;
}

void BM_SampleLine(benchmark::State& state) {
    constexpr int kSide = 48, kLine = 36, kLines = 36;
    const int images = static_cast<int>(state.range(1));
    std::vector<std::vector<std::uint8_t>> levels(static_cast<std::size_t>(images));
    for (auto& px : levels) {
        px.assign(static_cast<std::size_t>(kSide) * kSide * 4, 0);
        for (int y = 8; y < kSide - 8; ++y) {
            for (int x = 8; x < kSide - 8; ++x) {
                std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * kSide + x) * 4;
                p[0] = static_cast<std::uint8_t>(x * 5);
                p[1] = static_cast<std::uint8_t>(y * 5);
                p[2] = 90;
                p[3] = 255;
            }
        }
    }
    const auto path =
        state.range(0) == 0 ? TextureScale::SamplePath::Fastest : TextureScale::SamplePath::Generic;
    constexpr float kOne = 1 << TextureScale::kSampleFractionBits;
    const auto ds = static_cast<std::int32_t>(std::cos(0.5236f) * kOne);
    const auto dt = static_cast<std::int32_t>(std::sin(0.5236f) * kOne);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(kLine) * kLines * images);
    std::uint32_t sink = 0;
    for (auto _ : state) {
        for (int k = 0; k < images; ++k) {
            const TextureScale::PremultipliedImage image{
                levels[static_cast<std::size_t>(k)].data(), kSide, 0, kSide, 0, kSide};
            std::uint32_t* o = out.data() + static_cast<std::size_t>(k) * kLine * kLines;
            for (int l = 0; l < kLines; ++l) {
                TextureScale::SampleLine(image, static_cast<std::int32_t>(6 * kOne),
                                         static_cast<std::int32_t>((l * 1.0f - 6.0f) * kOne), ds, dt, kLine,
                                         Color32{255, 255, 255, 255}, o + l * kLine, path);
            }
            sink += o[100];
        }
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ns_per_pixel"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kLine * kLines * images,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Board_Assembled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Board_Turned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Board_Zooming)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Board_Geometry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Board_Tilted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Board_Turning)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Board_Crowded)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleLine)->Args({0, 1})->Args({0, 256})->Args({1, 1});

}  // namespace

BENCHMARK_MAIN();
