// A board saved to a record file, passed through .NET's BinaryFormatter (the C# peer), read back
// and continued: every piece at its place and angle, its groups joined again one frame later.
#include <gtest/gtest.h>

#include "../saves/RecordTestSupport.h"
#include "GameSceneFixture.h"
#include "board/PuzzlePiece.h"
#include "play/GameManager.h"
#include "saves/SaveRecordFile.h"

namespace pm {
namespace {

// Takes a played board through a full round trip: it joins two pieces, builds the record by hand
// from the live pieces, has the peer rewrite it, and loads the result into a fresh game scene.
// Pieces are matched by id throughout, because the record's lists are indexed that way while the
// order of puzzlePieces may differ. Groups are not compared through the record but by whether two
// pieces share a root.
struct SavedBoardPeerTest : GameSceneFixture {
    static PuzzlePiece* ById(GameManager& gm, int id) {
        for (PuzzlePiece* p : gm.puzzlePieces) {
            if (p->id == id) {
                return p;
            }
        }
        return nullptr;
    }
    // Joined pieces hang under one root piece, so equal root ids mean the same group.
    static int RootId(PuzzlePiece* p) {
        return PuzzlePiece::GetParent(p->gameObject()).GetComponent<PuzzlePiece>()->id;
    }
};

TEST_F(SavedBoardPeerTest, ABoardThroughTheFormatterContinuesAsItWasLeft) {
    auto picture = std::make_shared<Texture>(300, 300, TextureFormat::RGB24);
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 300; ++x) {
            picture->SetPixel(x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90, 255});
        }
    }
    Play(picture, 3, true);
    Run(3.0f);
    GameManager* gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    ASSERT_EQ(gm->puzzlePieces.size(), 9u);
    // Join pieces 4 and 5 at piece 4's angle.
    PuzzlePiece* p4 = ById(*gm, 4);
    PuzzlePiece* p5 = ById(*gm, 5);
    const float angle = p4->transform().angleZDeg();
    p5->transform().SetRotation(Transform::AngleZ(angle));
    // Piece 5 belongs one unit to the right of piece 4 in the picture, so the offset is turned
    // with the piece: at 90 degrees (1, 0, 0) becomes (0, 1, 0). Without the turn the edges would
    // not meet and CheckConnections would join nothing.
    p5->transform().SetPosition(p4->transform().position() + Transform::AngleZ(angle) * glm::vec3(1, 0, 0));
    p5->CheckConnections();
    ASSERT_EQ(RootId(p4), RootId(p5));

    SaveStruct record;
    record.ID = "9a7b3c1d-0e2f-4a5b-8c6d-7e8f9a0b1c2d";
    record.savePath = (dir / (record.ID + ".jpg")).string();
    record.textureFormat = static_cast<std::int32_t>(picture->format());
    record.texWidth = picture->width();
    record.texHeigth = picture->height();
    record.savedTextureData = picture->data();
    record.useRotation = true;
    record.devisions = 3;
    record.states = gm->saveStruct.states;
    record.rotationList.emplace();
    // Appending in id order makes each list's index the piece id.
    for (int id = 0; id < 9; ++id) {
        const Transform& t = ById(*gm, id)->transform();
        const glm::vec3 p = t.position();
        record.puzzleList.push_back({p.x, p.y, p.z});
        record.rotationList->push_back({0.0f, 0.0f, t.angleZDeg()});
    }
    const std::filesystem::path ours = dir / "ours.jpg";
    const std::filesystem::path theirs = dir / "theirs.jpg";
    ASSERT_TRUE(WriteRecordFile(ours, record).ok);
    const auto run = test::RunPeer({"echo", ours.string(), theirs.string()}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    auto loaded = ReadRecordFile(theirs);
    ASSERT_TRUE(loaded.ok()) << loaded.error();

    data->texutre = std::make_shared<Texture>(loaded->texWidth, loaded->texHeigth,
                                              static_cast<TextureFormat>(loaded->textureFormat),
                                              loaded->savedTextureData);
    // The picture, record and flag must be in place before the scene loads, as the new game starts
    // from them.
    data->saveStruct = *loaded;
    data->useLoadedData = true;
    world->LoadScene("GameScene");
    world->Frame(kDt);
    world->Frame(kDt);
    gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    ASSERT_EQ(gm->puzzlePieces.size(), 9u);
    for (int id = 0; id < 9; ++id) {
        const Transform& t = ById(*gm, id)->transform();
        EXPECT_NEAR(t.position().x, record.puzzleList[id].x, 1e-4) << id;
        EXPECT_NEAR(t.position().y, record.puzzleList[id].y, 1e-4) << id;
        EXPECT_NEAR(t.angleZDeg(), (*record.rotationList)[id].z, 1e-3) << id;
        EXPECT_EQ(*ById(*gm, id)->states, *record.states[id]) << id;
    }
    // Places and angles are checked before this frame, so the joining cannot hide a piece that was
    // restored wrongly.
    world->Frame(kDt);
    EXPECT_EQ(RootId(ById(*gm, 4)), RootId(ById(*gm, 5))) << "the saved group joins again";
    // Piece 0 was never joined to 4, which rules out a load that simply puts every piece into one
    // group.
    EXPECT_NE(RootId(ById(*gm, 0)), RootId(ById(*gm, 4)));
}

}  // namespace
}  // namespace pm
