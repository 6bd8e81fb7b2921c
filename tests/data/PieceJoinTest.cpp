// Joining pieces, on pieces made from the game's own piece template: the join rules, a naive
// search as the oracle for which groups a set of drops must form, and the drawing order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>

#include "board/PuzzleBoard.h"
#include "board/PuzzlePiece.h"
#include "data/PieceTemplate.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/render/SpriteRenderer.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

class TestBoard : public PuzzleBoard {
public:
    int endChecks = 0;
    void CheckForEndGame() override { ++endChecks; }

protected:
    void Awake() override { SetCurrent(this); }
};

struct JoinFixture : ::testing::Test {
    std::unique_ptr<World> world;
    TestBoard* board = nullptr;
    PersistantData* data = nullptr;
    std::vector<PuzzlePiece*> pieces;
    int columns = 3, rows = 3;

    void SetUp() override { Log::SetEcho(false); }
    void TearDown() override { Log::SetEcho(true); }

    // A board of columns × rows pieces with fresh edge states, each its own group, all far apart.
    void Build(int c, int r, bool rotation = true) {
        pieces.clear();
        world.reset();
        world = std::make_unique<World>();
        columns = c;
        rows = r;
        world->RegisterScene("S", [this, rotation] {
            data = &GameObject::Create("PersistantData").AddComponent<PersistantData>();
            data->useRotation = rotation;
            data->devision = columns;
            board = &GameObject::Create("Board").AddComponent<TestBoard>();
        });
        world->LoadSceneNow("S");
        board->width = columns;
        board->height = rows;
        Random random(11);
        int k = 0;
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < columns; ++col, ++k) {
                GameObject& obj = world->Instantiate(PieceTemplate(), {20.0f + 3.0f * k, 20.0f, 0.0f},
                                                     glm::quat(1, 0, 0, 0));
                auto* piece = obj.GetComponent<PuzzlePiece>();
                piece->id = k;
                piece->states = std::make_shared<EdgeStateArray>(EdgeStateArray{
                    row + 1 < rows ? 1 : 0, col + 1 < columns ? 1 : 0, row > 0 ? -1 : 0, col > 0 ? -1 : 0});
                piece->spriteRenderer = obj.GetComponent<SpriteRenderer>();
                piece->SetSortingOrder(2 * k);
                const glm::vec3 s = obj.transform().localScale();
                obj.transform().SetLocalScale({s.x, -s.y, s.z});
                board->AddPiece(piece, k);
                pieces.push_back(piece);
            }
        }
        world->Frame(1.0f / 60.0f);  // start steps
    }

    // Puts a piece (a group root) at `home` + its grid offset turned by `angle`, plus `jitter`.
    void Place(int id, glm::vec2 origin, float angleDeg, glm::vec2 jitter = {0, 0}) {
        const glm::vec2 grid(static_cast<float>(id % columns), static_cast<float>(id / columns));
        const float a = glm::radians(angleDeg);
        const glm::vec2 turned(grid.x * std::cos(a) - grid.y * std::sin(a),
                               grid.x * std::sin(a) + grid.y * std::cos(a));
        Transform& t = pieces[id]->transform();
        t.SetPosition({origin.x + turned.x + jitter.x, origin.y + turned.y + jitter.y, 0.0f});
        t.SetRotation(Transform::AngleZ(angleDeg));
    }

    int RootId(int id) {
        return PuzzlePiece::GetParent(pieces[id]->gameObject()).GetComponent<PuzzlePiece>()->id;
    }
};

TEST_F(JoinFixture, TrueNeighbourJoinsWithinToleranceAtTheSameAngle) {
    struct Case {
        const char* what;
        int mover;  // placed beside piece 0's spot
        float angle0, angle1;
        glm::vec2 jitter;  // of the mover
        bool joins;
    };
    const Case cases[] = {
        {"right neighbour, close", 1, 0, 0, {0.15f, 0.15f}, true},
        {"up neighbour, close", 3, 0, 0, {-0.15f, 0.1f}, true},
        {"too far across the side", 1, 0, 0, {0.0f, 0.22f}, false},
        {"gap longer than the ray", 1, 0, 0, {0.45f, 0.0f}, false},
        {"turned another way", 1, 0, 90, {0.0f, 0.0f}, false},
        {"wrong piece in the right neighbour's place", 2, 0, 0, {0.0f, 0.0f}, false},
        {"group at 90 degrees", 1, 90, 90, {0.1f, -0.1f}, true},
        {"group at 180 degrees", 3, 180, 180, {0.1f, 0.1f}, true},
        {"group at 270 degrees", 1, 270, 270, {-0.1f, 0.1f}, true},
    };
    for (const Case& c : cases) {
        Build(3, 3);
        Place(0, {0, 0}, c.angle0);
        // The mover goes where piece 1 (or 3) belongs relative to piece 0.
        const int slot = c.mover == 2 ? 1 : c.mover;
        const glm::vec2 grid(static_cast<float>(slot % 3), static_cast<float>(slot / 3));
        const float a = glm::radians(c.angle0);
        const glm::vec2 turned(grid.x * std::cos(a) - grid.y * std::sin(a),
                               grid.x * std::sin(a) + grid.y * std::cos(a));
        Transform& t = pieces[c.mover]->transform();
        t.SetPosition({turned.x + c.jitter.x, turned.y + c.jitter.y, 0.0f});
        t.SetRotation(Transform::AngleZ(c.angle1));
        pieces[c.mover]->CheckConnections();

        const bool joined = RootId(0) == RootId(c.mover);
        EXPECT_EQ(joined, c.joins) << c.what;
        if (c.joins) {
            EXPECT_EQ(pieces[0]->connectedDirections.size(), 1u) << c.what;
            EXPECT_EQ(pieces[c.mover]->connectedDirections.size(), 1u) << c.what;
            // Snapped exactly onto piece 0's connector.
            const glm::vec3 p = pieces[c.mover]->transform().position();
            EXPECT_NEAR(p.x, turned.x, 1e-4) << c.what;
            EXPECT_NEAR(p.y, turned.y, 1e-4) << c.what;
            EXPECT_NE(pieces[c.mover]->GetEmptyConnection(), nullptr) << c.what;
        } else {
            EXPECT_TRUE(pieces[c.mover]->connectedDirections.empty()) << c.what;
        }
        // A side that has joined is not searched again.
        pieces[c.mover]->CheckConnections();
        EXPECT_LE(pieces[c.mover]->connectedDirections.size(), 1u) << c.what;
    }
}

// The oracle: two neighbours belong together when both lie at their true offset from one board
// origin at one angle; the groups are the connected parts of that graph.
TEST_F(JoinFixture, RestoredDropsFormExactlyTheGroupsANaiveSearchFinds) {
    for (int seed = 1; seed <= 12; ++seed) {
        Build(4, 3);
        Random random(static_cast<std::uint64_t>(seed));
        const float angles[] = {0, 90, 180, 270};
        // Each piece lies on one of two boards (origin and angle) or is left far away.
        const glm::vec2 origins[] = {{0, 0}, {-8, 6}};
        const float boardAngle[] = {angles[random.Range(0, 4)], angles[random.Range(0, 4)]};
        std::vector<int> where(pieces.size());
        std::ostringstream layout;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            where[i] = random.Range(0, 3) - 1;  // -1 far away, 0 or 1: one of the boards
            layout << i << "@" << where[i] << " ";
            if (where[i] >= 0) {
                const glm::vec2 jitter(random.Range(-0.05f, 0.05f), random.Range(-0.05f, 0.05f));
                Place(static_cast<int>(i), origins[where[i]], boardAngle[where[i]], jitter);
            }
        }
        for (PuzzlePiece* p : pieces) {
            p->CheckConnections();
        }

        std::vector<int> parent(pieces.size());
        std::iota(parent.begin(), parent.end(), 0);
        std::function<int(int)> find = [&](int x) {
            return parent[x] == x ? x : parent[x] = find(parent[x]);
        };
        auto fits = [&](int a, int b) { return where[a] >= 0 && where[a] == where[b]; };
        for (int id = 0; id < static_cast<int>(pieces.size()); ++id) {
            if (id % columns + 1 < columns && fits(id, id + 1)) {
                parent[find(id)] = find(id + 1);
            }
            if (id + columns < static_cast<int>(pieces.size()) && fits(id, id + columns)) {
                parent[find(id)] = find(id + columns);
            }
        }
        for (int a = 0; a < static_cast<int>(pieces.size()); ++a) {
            for (int b = a + 1; b < static_cast<int>(pieces.size()); ++b) {
                EXPECT_EQ(find(a) == find(b), RootId(a) == RootId(b))
                    << "seed " << seed << ", pieces " << a << " and " << b << ", layout " << layout.str();
            }
        }
        // Every piece records exactly the sides whose neighbour it fits.
        for (int id = 0; id < static_cast<int>(pieces.size()); ++id) {
            std::size_t expected = 0;
            const int c = id % columns;
            const int n = static_cast<int>(pieces.size());
            for (int other :
                 {c > 0 ? id - 1 : -1, c + 1 < columns ? id + 1 : -1, id - columns, id + columns}) {
                expected += (other >= 0 && other < n && fits(id, other)) ? 1 : 0;
            }
            EXPECT_EQ(pieces[id]->connectedDirections.size(), expected)
                << "seed " << seed << ", piece " << id << ", layout " << layout.str();
        }
    }
}

TEST_F(JoinFixture, RaisingGroupsKeepsSortingOrderTwiceTheListPosition) {
    Build(4, 3);
    Random random(5);
    for (int round = 0; round < 40; ++round) {
        PuzzlePiece* p = pieces[static_cast<std::size_t>(random.Range(0, static_cast<int>(pieces.size())))];
        PuzzlePiece::SetOnTopChildren(PuzzlePiece::GetParent(p->gameObject()));
        for (std::size_t k = 0; k < board->puzzlePieces.size(); ++k) {
            PuzzlePiece* at = board->puzzlePieces[k];
            ASSERT_EQ(at->sortingOrder(), static_cast<int>(2 * k)) << "round " << round << ", position " << k;
            for (SpriteRenderer* h : at->highlights) {
                ASSERT_EQ(h->sortingOrder, at->sortingOrder() + 1);
            }
        }
    }
}

// Raising a joined group leaves the list exactly as raising its pieces one at a time does: the
// group's root, then each child followed by its own subtree, each moved to the top in turn.
TEST_F(JoinFixture, RaisingAJoinedGroupGivesTheOrderOfOneByOneRaises) {
    for (int seed = 1; seed <= 8; ++seed) {
        Build(5, 4);
        Random random(static_cast<std::uint64_t>(seed));
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (random.Range(0, 4) != 0) {  // most pieces on the board, the rest far away
                Place(static_cast<int>(i), {0, 0}, 0);
            }
        }
        for (int i = static_cast<int>(pieces.size()); i-- > 0;) {  // joins in an order that nests deeply
            pieces[static_cast<std::size_t>(i)]->CheckConnections();
        }
        for (int round = 0; round < 6; ++round) {
            PuzzlePiece* p =
                pieces[static_cast<std::size_t>(random.Range(0, static_cast<int>(pieces.size())))];
            GameObject& root = PuzzlePiece::GetParent(p->gameObject());
            std::vector<PuzzlePiece*> expected = board->puzzlePieces;
            const auto raise = [&expected](PuzzlePiece* piece) {
                expected.erase(std::find(expected.begin(), expected.end(), piece));
                expected.push_back(piece);
            };
            std::function<void(GameObject&)> raiseBelow = [&](GameObject& obj) {
                for (Transform* child : obj.transform().children()) {
                    if (auto* c = child->gameObject().GetComponent<PuzzlePiece>()) {
                        raise(c);
                        raise(c);  // once for the child, once as its subtree's own piece
                        raiseBelow(c->gameObject());
                    }
                }
            };
            raise(root.GetComponent<PuzzlePiece>());
            raiseBelow(root);
            PuzzlePiece::SetOnTopChildren(root);
            ASSERT_EQ(board->puzzlePieces, expected) << "seed " << seed << ", round " << round;
            for (std::size_t k = 0; k < expected.size(); ++k) {
                ASSERT_EQ(expected[k]->sortingOrder(), static_cast<int>(2 * k)) << "seed " << seed;
            }
        }
    }
}

// A group raised at once against the same group raised one piece at a time, parents first: the
// same list and the same orders, whatever orders the pieces had (gaps, ties, below zero), with the
// top piece in the group or not, and with a piece missing from the list.
TEST_F(JoinFixture, RaisingAGroupAtOnceMatchesRaisingItsPiecesOneByOne) {
    Build(6, 5);
    std::function<void(GameObject&)> oneByOne = [&](GameObject& obj) {
        if (PuzzlePiece* p = obj.GetComponent<PuzzlePiece>()) {
            p->SetOnTop();
        }
        for (Transform* child : obj.transform().children()) {
            if (PuzzlePiece* c = child->gameObject().GetComponent<PuzzlePiece>()) {
                c->SetOnTop();
                oneByOne(c->gameObject());
            }
        }
    };
    struct State {
        std::vector<PuzzlePiece*> list;
        std::vector<int> orders;
        std::vector<int> highlightOrders;
    };
    auto take = [&] {
        State st{board->puzzlePieces, {}, {}};
        for (PuzzlePiece* p : pieces) {
            st.orders.push_back(p->sortingOrder());
            for (SpriteRenderer* h : p->highlights) {
                st.highlightOrders.push_back(h->sortingOrder);
            }
        }
        return st;
    };
    auto put = [&](const State& st) {
        board->puzzlePieces = st.list;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            pieces[i]->SetSortingOrder(st.orders[i]);
        }
    };
    Random random(21);
    auto any = [&](std::size_t n) { return static_cast<std::size_t>(random.Range(0, static_cast<int>(n))); };
    for (int round = 0; round < 60; ++round) {
        // Groups of random shape: pieces hung below others (never below their own descendants).
        for (int i = 0; i < 6; ++i) {
            Transform& child = pieces[any(pieces.size())]->transform();
            Transform& parent = pieces[any(pieces.size())]->transform();
            if (!parent.IsChildOf(child)) {
                child.SetParent(&parent);
            }
        }
        std::vector<PuzzlePiece*> shuffled = pieces;
        for (std::size_t i = shuffled.size(); i > 1; --i) {
            std::swap(shuffled[i - 1], shuffled[any(i)]);
        }
        board->puzzlePieces = shuffled;
        for (PuzzlePiece* p : pieces) {
            p->SetSortingOrder(round % 3 == 0 ? random.Range(-20, 20) : 2 * random.Range(0, 40));
        }
        if (round % 10 == 9) {
            board->puzzlePieces.erase(board->puzzlePieces.begin() + static_cast<long>(any(pieces.size())));
        }
        // Every fifth round raises the group of the piece on top.
        GameObject& root = PuzzlePiece::GetParent(
            (round % 5 == 0 ? board->puzzlePieces.back() : pieces[any(pieces.size())])->gameObject());
        const State before = take();
        oneByOne(root);
        const State want = take();
        put(before);
        PuzzlePiece::SetOnTopChildren(root);
        const State got = take();
        ASSERT_EQ(got.list, want.list) << "round " << round;
        ASSERT_EQ(got.orders, want.orders) << "round " << round;
        ASSERT_EQ(got.highlightOrders, want.highlightOrders) << "round " << round;
    }
}

TEST_F(JoinFixture, TapTurnsTheWholeGroupAboutItsRootAndFourTapsComeBack) {
    Build(3, 3);
    Place(0, {0, 0}, 0);
    Place(1, {0, 0}, 0);
    pieces[1]->CheckConnections();
    ASSERT_EQ(RootId(0), RootId(1));
    const int root = RootId(0);
    const glm::vec3 rootPos = pieces[root]->transform().position();
    const float gap = glm::length(pieces[1]->transform().position() - pieces[0]->transform().position());
    for (int tap = 1; tap <= 4; ++tap) {
        pieces[0]->Rotate();
        EXPECT_NEAR(pieces[0]->transform().angleZDeg(), static_cast<float>((90 * tap) % 360), 1e-3) << tap;
        EXPECT_NEAR(pieces[1]->transform().angleZDeg(), static_cast<float>((90 * tap) % 360), 1e-3) << tap;
        EXPECT_NEAR(glm::length(pieces[root]->transform().position() - rootPos), 0.0f, 1e-4) << tap;
        EXPECT_NEAR(glm::length(pieces[1]->transform().position() - pieces[0]->transform().position()), gap,
                    1e-4);
    }
    data->useRotation = false;
    pieces[0]->Rotate();
    EXPECT_NEAR(pieces[0]->transform().angleZDeg(), 0.0f, 1e-3);
}

}  // namespace
}  // namespace pm
