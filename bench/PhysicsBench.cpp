// The physics of a board's play at 14 and at 40 pieces across a 4:3 picture (14 × 10 and 40 × 30
// pieces), the pieces and their colliders made as the board builder makes them.
//
//   BM_CompletingDrop  the join cascade of the drop that finishes the puzzle: every piece but one
//                      joined into one group, then the last piece dropped into its hole
//                      (second arg 0), or the big group dropped onto the last piece (1); the
//                      sparkles of the join left out (third arg 0) or played as in the game (1)
//   BM_DragFrame       the physics of one frame while a group of 200 pieces (all but a few at
//                      14 across) is dragged: the group moved, then one query, which brings
//                      every moved collider up to date
//   BM_RayCast         every piece's ray cast to its right as the join check makes it (us_query
//                      per ray), against a scan of every collider for the same rays (us_scan)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "board/BoardLayout.h"
#include "board/ConnectEffect.h"
#include "board/PuzzleBoard.h"
#include "board/PuzzlePiece.h"
#include "data/PieceTemplate.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/SpriteRenderer.h"

namespace pm {
namespace {

constexpr float kDt = 1.0f / 60.0f;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// One piece's place in the scene graph, to put a board back as it was between iterations.
struct Placement {
    PuzzlePiece* piece = nullptr;
    Transform* parent = nullptr;
    int depth = 0;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    std::vector<glm::vec3> joined;
};

// The board's controller as far as the pieces need one: the piece list and the grid size.
class BenchBoard : public PuzzleBoard {
protected:
    void Awake() override { SetCurrent(this); }
};

// A board of `across` pieces across a 4:3 picture, built as the board builder builds one (the
// piece template, its ids, edge states and mirror), every piece laid loose at its cell, unturned.
struct Board {
    World world;
    std::vector<PuzzlePiece*> pieces;
    int width = 0;
    int height = 0;

    explicit Board(int across) {
        Log::SetEcho(false);
        const BoardGrid grid = CalculateDevisions(40 * across, 30 * across, across, 1.0f);
        width = across;
        height = grid.devisionHeight;
        auto& board = GameObject::Create("GameManager").AddComponent<BenchBoard>();
        board.width = width;
        board.height = height;
        std::vector<EdgeStates> states = GenerateStates(width, height, Random::Global());
        for (int k = 0; k < width * height; ++k) {
            GameObject& obj = BuildPiece();
            auto* piece = obj.GetComponent<PuzzlePiece>();
            piece->id = k;
            piece->states = states[static_cast<std::size_t>(k)];
            piece->spriteRenderer = obj.GetComponent<SpriteRenderer>();
            piece->spriteRenderer->sortingOrder = 2 * k;
            const glm::vec3 scale = obj.transform().localScale();
            obj.transform().SetLocalScale({scale.x, -scale.y, scale.z});
            obj.transform().SetPosition(Cell(k));
            board.AddPiece(piece, piece->id);
            pieces.push_back(piece);
        }
        Frame();  // the pieces start
        Effects(false);
    }
    // The sparkles of a join: off while a board is set up, and where only the join is timed.
    void Effects(bool on) {
        for (PuzzlePiece* p : pieces) {
            p->connectEffect->SetEnabled(on);
        }
    }
    glm::vec3 Cell(int id) const {
        return {static_cast<float>(id % width), static_cast<float>(id / width), 0.0f};
    }
    void Frame() {
        world.input().BeginFrame();
        world.BeginFrame(kDt);
        world.Update();
        world.EndFrame();
    }
    bool Built(int across) const {
        return width == across && !pieces.empty() && PuzzleBoard::Current() &&
               PuzzleBoard::Current()->puzzlePieces.size() == pieces.size();
    }
    static int Groups(const std::vector<PuzzlePiece*>& pieces) {
        int roots = 0;
        for (PuzzlePiece* p : pieces) {
            roots += p->transform().parent() == nullptr ? 1 : 0;
        }
        return roots;
    }

    std::vector<Placement> Save() const {
        std::vector<Placement> out;
        for (PuzzlePiece* p : pieces) {
            Placement s{p,
                        p->transform().parent(),
                        0,
                        p->transform().localPosition(),
                        p->transform().localRotation(),
                        p->transform().localScale(),
                        p->connectedDirections};
            for (Transform* t = s.parent; t; t = t->parent()) {
                ++s.depth;
            }
            out.push_back(std::move(s));
        }
        std::stable_sort(out.begin(), out.end(),
                         [](const Placement& a, const Placement& b) { return a.depth < b.depth; });
        return out;
    }
    static void Restore(const std::vector<Placement>& saved) {
        for (const Placement& s : saved) {
            s.piece->transform().SetParent(nullptr);
        }
        for (const Placement& s : saved) {
            Transform& t = s.piece->transform();
            t.SetParent(s.parent, false);
            t.SetLocalPosition(s.position);
            t.SetLocalRotation(s.rotation);
            t.SetLocalScale(s.scale);
            s.piece->connectedDirections = s.joined;
        }
    }
};

void BM_CompletingDrop(benchmark::State& state) {
    const int across = static_cast<int>(state.range(0));
    const bool groupDropped = state.range(1) != 0;
    const bool effects = state.range(2) != 0;
    Board b(across);
    if (!b.Built(across)) {
        state.SkipWithError("the board was not built");
        return;
    }
    // The last piece lies away from its hole, in the middle of the board; all the others join.
    PuzzlePiece* last = b.pieces[static_cast<std::size_t>((b.height / 2) * b.width + b.width / 2)];
    last->transform().SetPosition(b.Cell(last->id) +
                                  glm::vec3(0.0f, -2.0f * static_cast<float>(b.height), 0.0f));
    for (PuzzlePiece* p : b.pieces) {
        if (p != last) {
            p->CheckConnections();
        }
    }
    if (Board::Groups(b.pieces) != 2) {
        state.SkipWithError("the board did not join into one group and one piece");
        return;
    }
    GameObject& group = PuzzlePiece::GetParent(b.pieces[last->id == 0 ? 1 : 0]->gameObject());
    const glm::vec3 groupAt = group.transform().position();
    const std::vector<Placement> saved = b.Save();
    double cascade = 0.0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Board::Restore(saved);
        if (groupDropped) {
            // The group is carried so that the last piece sits in its hole, seen from the group.
            last->transform().SetPosition(b.Cell(last->id) + glm::vec3(3.0f, 5.0f, 0.0f));
            group.transform().SetPosition(groupAt + glm::vec3(3.0f, 5.0f, 0.0f));
        } else {
            last->transform().SetPosition(b.Cell(last->id));
        }
        (void)Physics2D::OverlapPointAll({-1000.0f, -1000.0f});  // the move itself is the drag's work
        b.Effects(effects);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        PuzzlePiece::CheckChildren(groupDropped ? group : last->gameObject());
        cascade += Since(t0);
        ++n;
        state.PauseTiming();
        if (Board::Groups(b.pieces) != 1) {
            state.SkipWithError("the completing drop did not join every piece");
            return;
        }
        b.Effects(false);
        for (int i = 0; effects && i < 30; ++i) {
            b.Frame();  // the sparkles run out
        }
        state.ResumeTiming();
    }
    state.counters["pieces"] = static_cast<double>(b.pieces.size());
    state.counters["ms_cascade"] = cascade * 1e3 / n;
}

void BM_DragFrame(benchmark::State& state) {
    const int across = static_cast<int>(state.range(0));
    Board b(across);
    if (!b.Built(across)) {
        state.SkipWithError("the board was not built");
        return;
    }
    // A block of 20 × 10 pieces from the board's corner, joined; on a board too small for one,
    // the whole board.
    std::vector<PuzzlePiece*> block;
    for (PuzzlePiece* p : b.pieces) {
        const int c = p->id % b.width, r = p->id / b.width;
        if (b.pieces.size() < 200 || (c < 20 && r < 10)) {
            block.push_back(p);
        }
    }
    for (PuzzlePiece* p : block) {
        p->CheckConnections();
    }
    GameObject& group = PuzzlePiece::GetParent(block.front()->gameObject());
    std::size_t inGroup = 0;
    for (PuzzlePiece* p : block) {
        inGroup += &PuzzlePiece::GetParent(p->gameObject()) == &group ? 1 : 0;
    }
    if (inGroup != block.size()) {
        state.SkipWithError("the block did not join into one group");
        return;
    }
    float t = 0.0f;
    for (auto _ : state) {
        t += kDt;
        group.transform().SetPosition(
            glm::vec3(-30.0f + std::sin(t) * 3.0f, 5.0f + std::cos(t) * 2.0f, 0.0f));
        benchmark::DoNotOptimize(Physics2D::RaycastAll({-1000.0f, -1000.0f}, {1.0f, 0.0f}, 0.7f));
    }
    state.counters["colliders"] = static_cast<double>(Collider2D::ActiveColliders().size());
    state.counters["group"] = static_cast<double>(block.size());
}

void BM_RayCast(benchmark::State& state) {
    const int across = static_cast<int>(state.range(0));
    Board b(across);
    if (!b.Built(across)) {
        state.SkipWithError("the board was not built");
        return;
    }
    const float length = 0.5f * b.pieces[0]->transform().localScale().x + 0.2f;
    std::size_t hits = 0, scanHits = 0;
    double query = 0.0, scan = 0.0;
    std::size_t rays = 0;
    for (auto _ : state) {
        // Each piece casts to its right, first by the query, then by a scan of every collider:
        // each one's kept bounds tested, the exact test where they touch.
        auto t0 = Clock::now();
        for (PuzzlePiece* p : b.pieces) {
            const glm::vec3 at = p->transform().position();
            hits += Physics2D::RaycastAll({at.x, at.y}, {1.0f, 0.0f}, length).size();
        }
        query += Since(t0);
        t0 = Clock::now();
        for (PuzzlePiece* p : b.pieces) {
            const glm::vec3 at = p->transform().position();
            for (Collider2D* c : Collider2D::ActiveColliders()) {
                const Collider2D::WorldShape& shape = c->CurrentShape();
                if (shape.max.x >= at.x && shape.min.x <= at.x + length && shape.max.y >= at.y &&
                    shape.min.y <= at.y && c->Raycast({at.x, at.y}, {1.0f, 0.0f}, length)) {
                    ++scanHits;
                }
            }
        }
        scan += Since(t0);
        rays += b.pieces.size();
    }
    if (hits != scanHits) {
        state.SkipWithError("the scan and the query disagree");
        return;
    }
    state.counters["colliders"] = static_cast<double>(Collider2D::ActiveColliders().size());
    state.counters["us_query"] = query * 1e6 / static_cast<double>(rays);
    state.counters["us_scan"] = scan * 1e6 / static_cast<double>(rays);
}

BENCHMARK(BM_CompletingDrop)
    ->ArgsProduct({{14, 40}, {0, 1}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_CompletingDrop)
    ->ArgsProduct({{14, 40}, {0, 1}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_DragFrame)->Arg(14)->Arg(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RayCast)->Arg(14)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pm

BENCHMARK_MAIN();
