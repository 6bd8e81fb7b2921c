// The game scene's board built end to end: a fresh board's layout, and a saved board restored
// with its places, angles and groups.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <sstream>

#include "GameSceneFixture.h"
#include "board/PuzzlePiece.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/render/SpriteRenderer.h"
#include "play/ContinuePuzzle.h"
#include "play/GameManager.h"
#include "saves/PersistantData.h"
#include "saves/SaveImportedManager.h"
#include "saves/SaveRecordFile.h"

namespace pm {
namespace {

// Drives the real game scene frame by frame and compares what the board builder makes with
// expectations worked out in the tests. Most tests first play a picture to get real pieces, write
// their places, angles and edge states into a SaveStruct, hand that over through the fixture's
// data, load "GameScene" again and step a few frames. Those frames matter: two after the load
// build and place the pieces, and a third joins neighbours into groups. Loading replaces the
// manager and its pieces, so pointers taken before a load must be fetched again.
struct BoardBuildTest : GameSceneFixture {
    // A picture with a different colour in every 10-pixel block.
    static std::shared_ptr<Texture> Picture(int w, int h) {
        auto t = std::make_shared<Texture>(w, h, TextureFormat::RGB24);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The casts wrap at 256, but 7 and 9 are odd, so the first 256 blocks along an
                // axis still get different values: column 37 gives 259, stored as 3, which no
                // other column among them has. Pieces cut from the wrong place therefore differ in
                // their pixels.
                t->SetPixel(
                    x, y,
                    {static_cast<std::uint8_t>(x / 10 * 7), static_cast<std::uint8_t>(y / 10 * 9), 128, 255});
            }
        }
        return t;
    }

    // Searches by id, so callers need not rely on the order of puzzlePieces. It returns null for
    // an unknown id, and the tests dereference the result directly, so they must ask only for ids
    // the board has.
    static PuzzlePiece* ById(GameManager& gm, int id) {
        for (PuzzlePiece* p : gm.puzzlePieces) {
            if (p->id == id) {
                return p;
            }
        }
        return nullptr;
    }
    // Two pieces count as one group exactly when this returns the same id for both. Which member
    // is the root is left open, so tests compare two results and not a fixed number.
    static int RootId(PuzzlePiece* p) {
        return PuzzlePiece::GetParent(p->gameObject()).GetComponent<PuzzlePiece>()->id;
    }
};

TEST_F(BoardBuildTest, FreshBoardIsLaidOutInIdOrderAndScattersIntoTheBands) {
    Play(Picture(1000, 700), 8, false);
    world->Frame(kDt);  // the builder's start step
    GameManager* gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    // 1000 pixels cut 8 across make pieces 125 wide; 700 / 125 is 5.6, for which 6 rows are
    // expected, hence 48 pieces. This has to be an ASSERT, since the loop below indexes up to 47.
    ASSERT_EQ(gm->puzzlePieces.size(), 48u);
    EXPECT_EQ(gm->width, 8);
    EXPECT_EQ(gm->height, 6);
    EXPECT_TRUE(gm->blockInput);
    for (int k = 0; k < 48; ++k) {
        PuzzlePiece* p = gm->puzzlePieces[static_cast<std::size_t>(k)];
        EXPECT_EQ(p->id, k);
        // Each piece takes an even order and its highlights the odd one above it: piece 3 draws at
        // 6 and its highlights at 7, still below piece 4 at 8.
        EXPECT_EQ(p->sortingOrder(), 2 * k);
        for (SpriteRenderer* h : p->highlights) {
            EXPECT_EQ(h->sortingOrder, 2 * k + 1);
        }
        EXPECT_LT(p->transform().localScale().y, 0.0f);
        EXPECT_EQ(p->states.get(), gm->saveStruct.states[static_cast<std::size_t>(k)].get())
            << "shared, not copied";
        ASSERT_NE(p->spriteRenderer->sprite, nullptr);
    }
    // Cells are one unit wide and the board is centred on the origin, so the first centre lies at
    // -(8 - 1) / 2 = -3.5 and -(6 - 1) / 2 = -2.5, and the last one mirrors it.
    const glm::vec3 first = gm->puzzlePieces.front()->transform().position();
    const glm::vec3 last = gm->puzzlePieces.back()->transform().position();
    EXPECT_NEAR(first.x, -3.5f, 1e-5);
    EXPECT_NEAR(first.y, -2.5f, 1e-5);
    EXPECT_NEAR(last.x, 3.5f, 1e-5);
    EXPECT_NEAR(last.y, 2.5f, 1e-5);

    Run(1.7f);  // within one frame, the second of waiting and the 0.8 s slide
    EXPECT_TRUE(gm->blockInput) << "input released before the slide ended";
    // Waiting and slide end after about 1.8 s. The first check at 1.7 s falls just before that,
    // and this step carries the total to 2.1 s, just after it.
    Run(0.4f);
    EXPECT_FALSE(gm->blockInput);
    int top = 0;
    for (PuzzlePiece* p : gm->puzzlePieces) {
        const float y = p->transform().position().y;
        // Six rows centred on zero reach from -3 to 3, so a centre beyond 3 has left the board
        // above or below. Of the 48 pieces, half must go to each side.
        EXPECT_GT(std::fabs(y), 3.0f) << "piece " << p->id << " left on the board at y " << y;
        top += y > 0.0f ? 1 : 0;
        EXPECT_EQ(p->transform().angleZDeg(), 0.0f);
        EXPECT_FALSE(p->IsRotated);
    }
    EXPECT_EQ(top, 24);
}

TEST_F(BoardBuildTest, SavedBoardComesBackWithItsPlacesAnglesAndGroups) {
    Play(Picture(400, 400), 4, true);
    Run(3.0f);
    GameManager* gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    ASSERT_FALSE(gm->blockInput);
    // Join pieces 0 and 1 at piece 0's angle.
    PuzzlePiece* p0 = ById(*gm, 0);
    PuzzlePiece* p1 = ById(*gm, 1);
    const float angle = p0->transform().angleZDeg();
    // Piece 1 belongs one cell to the right of piece 0, and that step has to turn with the piece:
    // at 90 degrees (1, 0, 0) becomes (0, 1, 0). Angle and place must both be set before
    // CheckConnections looks for neighbours.
    p1->transform().SetRotation(Transform::AngleZ(angle));
    p1->transform().SetPosition(p0->transform().position() + Transform::AngleZ(angle) * glm::vec3(1, 0, 0));
    p1->CheckConnections();
    ASSERT_EQ(RootId(p0), RootId(p1));

    SaveStruct record;
    record.ID = "0f8fad5b-d9cb-469f-a165-70867728950e";
    record.devisions = 4;
    record.puzzleType = 0;
    record.useRotation = true;
    record.states = gm->saveStruct.states;
    // The list is optional and starts out absent; it must be created before the loop pushes into
    // it.
    record.rotationList.emplace();
    // Going by id makes the index in both lists the piece's id, which the checks after the reload
    // rely on.
    for (int id = 0; id < 16; ++id) {
        const Transform& t = ById(*gm, id)->transform();
        const glm::vec3 p = t.position();
        record.puzzleList.push_back({p.x, p.y, p.z});
        record.rotationList->push_back({0.0f, 0.0f, t.angleZDeg()});
    }

    // The record and the flag must be in place before the scene loads, because the board is built
    // from them in its first frames.
    data->saveStruct = record;
    data->useLoadedData = true;
    world->LoadScene("GameScene");
    world->Frame(kDt);
    world->Frame(kDt);  // start steps: the board is built and put back
    gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    EXPECT_FALSE(gm->blockInput) << "a restored board is free at once";
    for (int id = 0; id < 16; ++id) {
        const Transform& t = ById(*gm, id)->transform();
        EXPECT_NEAR(t.position().x, record.puzzleList[id].x, 1e-4) << id;
        EXPECT_NEAR(t.position().y, record.puzzleList[id].y, 1e-4) << id;
        EXPECT_NEAR(t.angleZDeg(), (*record.rotationList)[id].z, 1e-3) << id;
    }
    EXPECT_NE(RootId(ById(*gm, 0)), RootId(ById(*gm, 1))) << "groups join one frame later";
    world->Frame(kDt);
    EXPECT_EQ(RootId(ById(*gm, 0)), RootId(ById(*gm, 1)));
    // Piece 1 is the only neighbour joined to piece 0, so exactly one direction may be marked as
    // connected.
    EXPECT_EQ(ById(*gm, 0)->connectedDirections.size(), 1u);
    // Nothing scatters a restored board.
    Run(3.0f);
    EXPECT_NEAR(ById(*gm, 5)->transform().position().x, record.puzzleList[5].x, 1e-4);
}

// A continued board is cut from its record's picture while the picture is still being copied
// out of the file: every piece must come out as it was cut from the picture itself.
TEST_F(BoardBuildTest, AContinuedBoardIsCutFromItsRecordAsFromThePicture) {
    // The sides do not divide evenly: 410 / 5 gives pieces 82 wide, and 300 / 82 is about 3.7, for
    // which 4 rows are expected, hence 20 pieces.
    const std::shared_ptr<Texture> picture = Picture(410, 300);
    Play(picture, 5, true);
    world->Frame(kDt);
    GameManager* gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    ASSERT_EQ(gm->puzzlePieces.size(), 20u);
    std::vector<std::vector<std::uint8_t>> cut(20);
    SaveStruct record;
    record.ID = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
    record.devisions = 5;
    record.useRotation = true;
    record.textureFormat = static_cast<int>(TextureFormat::RGB24);
    record.texWidth = picture->width();
    record.texHeigth = picture->height();
    record.savedTextureData = picture->data();
    record.states = gm->saveStruct.states;
    record.rotationList.emplace();
    for (int id = 0; id < 20; ++id) {
        const PuzzlePiece* p = ById(*gm, id);
        // Copies the pixels, since the piece and its texture belong to the scene that is about to
        // be replaced.
        cut[static_cast<std::size_t>(id)] = p->spriteRenderer->sprite->texture->data();
        const glm::vec3 at = p->transform().position();
        record.puzzleList.push_back({at.x, at.y, at.z});
        // The angle is fixed at 90 whatever the piece has now; this test compares pixels and
        // names, not places or angles.
        record.rotationList->push_back({0.0f, 0.0f, 90.0f});
    }
    std::filesystem::create_directories(InProgressFolder());
    const std::filesystem::path file = InProgressFolder() / (record.ID + ".jpg");
    ASSERT_TRUE(WriteRecordFile(file, record).ok);

    std::string error;
    // Unlike the other tests, which fill the data by hand, this goes through the file, so that the
    // early picture is there when the scene loads.
    ASSERT_TRUE(ContinueSavedPuzzle(file, SavedCategory::InProgress, &error)) << error;
    ASSERT_TRUE(data->EarlyPicture().has_value()) << "the pieces would wait for the copy";
    world->LoadScene("GameScene");
    world->Frame(kDt);
    world->Frame(kDt);
    gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    ASSERT_EQ(gm->puzzlePieces.size(), 20u);
    for (int id = 0; id < 20; ++id) {
        const Texture& piece = *ById(*gm, id)->spriteRenderer->sprite->texture;
        EXPECT_EQ(piece.data(), cut[static_cast<std::size_t>(id)]) << "piece " << id;
        EXPECT_EQ(piece.name, record.ID);
    }
    // Once the pieces are cut, the board holds the copied picture; nothing keeps the file's pages.
    ASSERT_NE(gm->tex, nullptr);
    EXPECT_EQ(gm->tex, data->texutre);
    EXPECT_EQ(gm->tex->data(), picture->data());
    EXPECT_EQ(gm->tex->name, record.ID);
    EXPECT_FALSE(data->EarlyPicture().has_value());
}

TEST_F(BoardBuildTest, SavedBoardJoinsExactlyTheNeighboursThatLieTogether) {
    Play(Picture(400, 400), 4, true);
    Run(3.0f);
    GameManager* gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    const std::vector<EdgeStates> states = gm->saveStruct.states;
    constexpr int kAcross = 4;
    constexpr int kCount = 16;
    for (int seed = 1; seed <= 6; ++seed) {
        // A fixed seed repeats the same layout on every run, so the seed and layout in a failure
        // message are enough to reproduce it.
        Random random(static_cast<std::uint64_t>(seed));
        const float angles[] = {0, 90, 180, 270};
        // Each piece lies at its cell of one of two boards (origin and angle, a little off), or
        // far from everything, or on a third board: the first one shifted out of line with it
        // along both axes, so that its pieces lie close to the first board's but join only
        // each other.
        const glm::vec3 origins[] = {{-2, -2, 0}, {-9, 5, 0}};
        // At any of the four angles board 0's cells stay at x -5 or more and board 1's at -6 or
        // less, so pieces of the two never lie where they could join by accident.
        const float boardAngle[] = {angles[random.Range(0, 4)], angles[random.Range(0, 4)]};
        std::vector<int> where(kCount);
        SaveStruct record;
        record.ID = "0f8fad5b-d9cb-469f-a165-70867728950e";
        record.devisions = kAcross;
        record.useRotation = true;
        record.states = states;
        record.rotationList.emplace();
        std::ostringstream layout;
        for (int id = 0; id < kCount; ++id) {
            where[id] = random.Range(0, 4) - 1;  // -1 far, else the board
            layout << id << "@" << where[id] << " ";
            // The far places are 3 units apart in a row at y 30, so pieces left there touch
            // neither a board nor each other.
            glm::vec3 p(30.0f + 3.0f * id, 30.0f, 0.0f);
            float angle = angles[random.Range(0, 4)];
            if (where[id] >= 0) {
                const int board = where[id] == 2 ? 0 : where[id];
                angle = boardAngle[board];
                const glm::vec3 cell(id % kAcross, id / kAcross, 0.0f);
                // The small random offsets put two neighbours at most 0.1 out of line per axis,
                // which must still join. The shift of 0.35 must not join with the first board, but
                // being equal for the whole third board it leaves that board's own pieces aligned.
                const glm::vec3 off = where[id] == 2 ? glm::vec3(0.35f, 0.35f, 0.0f)
                                                     : glm::vec3(random.Range(-0.05f, 0.05f),
                                                                 random.Range(-0.05f, 0.05f), 0.0f);
                // Cell and offset turn together about the board's origin. Piece 6 has cell (2, 1);
                // on board 0 at 90 degrees that becomes (-1, 2), so without an offset it lies at
                // (-3, 0).
                p = origins[board] + Transform::AngleZ(angle) * (cell + off);
            }
            record.puzzleList.push_back({p.x, p.y, p.z});
            record.rotationList->push_back({0.0f, 0.0f, angle});
        }
        data->saveStruct = record;
        data->useLoadedData = true;
        world->LoadScene("GameScene");
        world->Frame(kDt);
        world->Frame(kDt);
        world->Frame(kDt);
        gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
        ASSERT_EQ(gm->puzzlePieces.size(), static_cast<std::size_t>(kCount));

        // Works out the expected groups independently of the game, as a union-find: each piece
        // starts as its own root, and find shortens the paths it walks.
        std::vector<int> parent(kCount);
        std::iota(parent.begin(), parent.end(), 0);
        std::function<int(int)> find = [&](int x) {
            return parent[x] == x ? x : parent[x] = find(parent[x]);
        };
        // Compares the raw board number, so 0 and 2 do not fit although they share origin and
        // angle.
        const auto fits = [&](int a, int b) { return where[a] >= 0 && where[a] == where[b]; };
        for (int id = 0; id < kCount; ++id) {
            // The column test keeps consecutive ids in different rows apart: 3 and 4 are no
            // neighbours, as 3 % 4 + 1 is not below 4.
            if (id % kAcross + 1 < kAcross && fits(id, id + 1)) {
                parent[find(id)] = find(id + 1);
            }
            if (id + kAcross < kCount && fits(id, id + kAcross)) {
                parent[find(id)] = find(id + kAcross);
            }
        }
        for (int a = 0; a < kCount; ++a) {
            for (int b = a + 1; b < kCount; ++b) {
                // Checking every pair catches missing joins as well as surplus ones. Diagonal
                // pieces such as 0 and 5 count as joined only when 1 or 4 links them.
                EXPECT_EQ(find(a) == find(b), RootId(ById(*gm, a)) == RootId(ById(*gm, b)))
                    << "seed " << seed << ", pieces " << a << " and " << b << ", layout " << layout.str();
            }
        }
    }
}

// A record of the old layout converts without turning; its pieces may still lie turned, which a
// board without turning could never undo.
TEST_F(BoardBuildTest, TurnedPiecesOfABoardWithoutTurningComeBackUprightWithTheirGroupsWhole) {
    Play(Picture(400, 400), 4, false);
    Run(3.0f);
    GameManager* gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    SaveStruct record;
    record.ID = "0f8fad5b-d9cb-469f-a165-70867728950e";
    record.devisions = 4;
    record.useRotation = false;
    record.states = gm->saveStruct.states;
    record.rotationList.emplace();
    // Pieces 0, 1, 4 and 5 lie joined as one block turned 90 degrees; the rest lie loose at every
    // quarter angle, far apart.
    const glm::vec3 origin(-2.0f, -2.0f, 0.0f);
    for (int id = 0; id < 16; ++id) {
        const bool block = id == 0 || id == 1 || id == 4 || id == 5;
        const float angle = block ? 90.0f : 90.0f * static_cast<float>(id % 4);
        // Piece 1 lands at (-2, -1) and piece 4 at (-3, -2): in the record 1 lies above 0, and 4
        // to its left.
        const glm::vec3 p = block ? origin + Transform::AngleZ(angle) * glm::vec3(id % 4, id / 4, 0.0f)
                                  : glm::vec3(-30.0f + 4.0f * id, 30.0f, 0.0f);
        record.puzzleList.push_back({p.x, p.y, p.z});
        record.rotationList->push_back({0.0f, 0.0f, angle});
    }
    data->saveStruct = record;
    data->useLoadedData = true;
    data->useRotation = false;  // as continuing the record sets it
    world->LoadScene("GameScene");
    Run(0.1f);
    gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    for (int id = 0; id < 16; ++id) {
        EXPECT_NEAR(ById(*gm, id)->transform().angleZDeg(), 0.0f, 1e-3) << "piece " << id << " upright";
        EXPECT_FALSE(ById(*gm, id)->IsRotated) << id;
    }
    EXPECT_EQ(RootId(ById(*gm, 0)), RootId(ById(*gm, 5))) << "the block stays one group";
    EXPECT_EQ(RootId(ById(*gm, 1)), RootId(ById(*gm, 4)));
    // Upright, the block lies as on the board: 1 right of 0, 4 above it.
    const glm::vec3 p0 = ById(*gm, 0)->transform().position();
    const glm::vec3 p1 = ById(*gm, 1)->transform().position();
    const glm::vec3 p4 = ById(*gm, 4)->transform().position();
    // The recorded step from 0 to 1 was (0, 1) and must now be (1, 0), so the block has to turn as
    // a whole; turning each piece in place would leave the steps as they were.
    EXPECT_NEAR(p1.x - p0.x, 1.0f, 1e-3);
    EXPECT_NEAR(p1.y - p0.y, 0.0f, 1e-3);
    EXPECT_NEAR(p4.x - p0.x, 0.0f, 1e-3);
    EXPECT_NEAR(p4.y - p0.y, 1.0f, 1e-3);
    EXPECT_NEAR(ById(*gm, 7)->transform().position().x, record.puzzleList[7].x, 1e-4)
        << "loose pieces stay put";
}

TEST_F(BoardBuildTest, RecordThatDoesNotMatchItsBoardBuildsNothing) {
    SaveStruct record;
    record.devisions = 4;
    record.puzzleList.resize(3);  // 16 needed
    // Set before Play, which loads the scene and with it the record.
    data->saveStruct = record;
    data->useLoadedData = true;
    Play(Picture(400, 400), 4, false);
    world->Frame(kDt);
    ASSERT_NE(GameManager::Instance(), nullptr);
    EXPECT_TRUE(GameManager::Instance()->puzzlePieces.empty());
}

}  // namespace
}  // namespace pm
