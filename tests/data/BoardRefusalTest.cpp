// Boards the game cannot play: the game scene gives up and goes back to the menu, which says why,
// instead of leaving the player on a board without pieces. Transparent pictures make whole
// pieces. Pictures that reach the menu or the command line are read and checked before a scene
// loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "GameSceneFixture.h"
#include "board/BoardLayout.h"
#include "board/PuzzlePiece.h"
#include "data/AppScenes.h"
#include "localization/Localization.h"
#include "localization/Notices.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UiText.h"
#include "play/CommandLineStart.h"
#include "play/GameManager.h"

namespace pm {
namespace {

std::shared_ptr<Texture> Plain(int w, int h) {
    auto t = std::make_shared<Texture>(w, h, TextureFormat::RGB24);
    t->Fill({90, 140, 200, 255});
    return t;
}

struct BoardRefusalTest : GameSceneFixture {
    std::vector<std::string> errors;
    int token = 0;

    void SetUp() override {
        GameSceneFixture::SetUp();
        world->RegisterScene("MainMenu", BuildMenuScene);
        token = Log::AddListener([this](LogLevel level, const std::string& line) {
            if (level == LogLevel::Error) {
                errors.push_back(line);
            }
        });
    }
    void TearDown() override {
        Log::RemoveListener(token);
        GameSceneFixture::TearDown();
    }

    std::string NoticeShown() const {
        GameObject* box = world->FindByPath("Canvas/Notice");
        if (!box || !box->activeInHierarchy()) {
            return {};
        }
        auto* text = box->GetComponentInChildren<ui::Text>();
        return text ? text->text : std::string();
    }
    bool Logged(const std::string& phrase) const {
        for (const std::string& line : errors) {
            if (line.find(phrase) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(BoardRefusalTest, ABoardThatCannotBeBuiltReturnsToTheMenuWithTheReason) {
    struct Case {
        const char* what;
        int width, height, across, shape;
        bool badRecord;
        const char* logged;       // a phrase of the reason in full, in the log
        std::string_view notice;  // what the player reads (its key)
    };
    const Case cases[] = {
        {"no row", 4000, 10, 8, 0, false, "no row of pieces", Notices::kTooWide},
        {"pieces 0 pixels high", 8, 8, 5, 0, false, "pixels wide", Notices::kTooNarrow},
        {"narrower than the cut", 5, 700, 8, 0, false, "0 pixels wide", Notices::kTooNarrow},
        {"far too many rows", 14, 8192, 14, 0, false, "1 pixels wide", Notices::kTooNarrow},
        {"too many rows", 400, 8192, 4, 0, false, "rows of pieces", Notices::kTooTall},
        {"no such shape", 400, 400, 4, 9, false, "no piece shape number 9", Notices::kCannotCut},
        {"record of another board", 400, 400, 4, 0, true, "does not match", Notices::kSavedPuzzleMismatch},
    };
    const auto play = [&](const Case& c) {
        errors.clear();
        data->puzzleType = c.shape;
        data->useLoadedData = c.badRecord;
        if (c.badRecord) {
            SaveStruct record;
            record.devisions = c.across;
            record.puzzleList.resize(3);  // 16 needed
            record.puzzleType = c.shape;
            data->saveStruct = record;
        }
        Play(Plain(c.width, c.height), c.across, false);
        ASSERT_EQ(world->activeSceneName(), "GameScene");
        Run(0.1f);
        EXPECT_EQ(world->activeSceneName(), "MainMenu");
        EXPECT_EQ(GameManager::Instance(), nullptr);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play(c);
        EXPECT_EQ(NoticeShown(), c.notice);
        EXPECT_TRUE(Logged(c.logged));
        Run(kMenuNoticeSec);
        EXPECT_EQ(NoticeShown(), "") << "the notice stays on the menu";
    }
    // A player who reads Serbian reads the notice in Serbian.
    Localization::SetLanguage("sr");
    play(cases[6]);
    EXPECT_EQ(NoticeShown(), "Sačuvana slagalica se ne poklapa sa svojom slikom.");
    Localization::Unload();
    // And a picture that can be played still is.
    data->puzzleType = 0;
    data->useLoadedData = false;
    Play(Plain(400, 400), 4, false);
    Run(0.1f);
    EXPECT_EQ(world->activeSceneName(), "GameScene");
    ASSERT_NE(GameManager::Instance(), nullptr);
    EXPECT_EQ(GameManager::Instance()->puzzlePieces.size(), 16u);
}

struct PictureFileTest : BoardRefusalTest {
    std::filesystem::path Write(const std::string& name, const Texture& picture) {
        const std::filesystem::path path = dir / name;
        std::string error;
        EXPECT_TRUE(WritePngFile(path, picture, &error)) << error;
        return path;
    }
};

TEST_F(PictureFileTest, ATransparentPngMakesWholePiecesOnTheBackdrop) {
    // Left half opaque red, right half fully transparent (and black under the transparency).
    Texture rgba(400, 400, TextureFormat::RGBA32);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 400; ++x) {
            rgba.SetPixel(x, y, x < 200 ? Color32{220, 30, 30, 255} : Color32{0, 0, 0, 0});
        }
    }
    const std::filesystem::path file = Write("logo.png", rgba);
    std::string error;
    const std::shared_ptr<Texture> picture = LoadPlayablePicture(file, 4, &error);
    ASSERT_NE(picture, nullptr) << error;
    EXPECT_EQ(picture->format(), TextureFormat::RGB24);
    EXPECT_EQ(picture->name, "logo");

    // The board flattens whatever it is given, also a picture that did not come through a file.
    for (const auto& given : {picture, std::make_shared<Texture>(*DecodeImageFile(file))}) {
        ASSERT_EQ(given->width(), 400);
        Play(given, 4, false);
        Run(0.1f);
        GameManager* gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
        ASSERT_EQ(gm->puzzlePieces.size(), 16u);
        EXPECT_EQ(gm->tex->format(), TextureFormat::RGB24);
        for (PuzzlePiece* piece : gm->puzzlePieces) {
            SCOPED_TRACE(testing::Message() << "piece " << piece->id);
            const std::shared_ptr<Sprite>& sprite = piece->spriteRenderer->sprite;
            ASSERT_NE(sprite, nullptr);
            const Texture& pixels = *sprite->texture;
            const bool left = piece->id % 4 < 2;
            // The middle and points around it, well inside the outline.
            const glm::vec2 pivot = sprite->pivot * glm::vec2(pixels.width(), pixels.height());
            for (const glm::vec2 d : {glm::vec2(0, 0), glm::vec2(-20, -20), glm::vec2(20, 15)}) {
                const Color32 p =
                    pixels.GetPixel(static_cast<int>(pivot.x + d.x), static_cast<int>(pivot.y + d.y));
                EXPECT_EQ(p.a, 255) << "a hole at " << d.x << ", " << d.y;
                const Color32 want = left ? Color32{220, 30, 30, 255} : kPictureBackdrop;
                EXPECT_NEAR(p.r, want.r, 2);
                EXPECT_NEAR(p.g, want.g, 2);
                EXPECT_NEAR(p.b, want.b, 2);
            }
        }
    }
}

TEST_F(PictureFileTest, PicturesAreReadCheckedAndShrunkBeforeAGameStarts) {
    std::string error;
    std::string notice;
    // A small picture is refused: the log names the file and its size, the player reads why.
    EXPECT_EQ(LoadPlayablePicture(Write("tiny.png", *Plain(8, 8)), 5, &error, &notice), nullptr);
    EXPECT_NE(error.find("tiny.png (8x8): The picture is too narrow"), std::string::npos) << error;
    EXPECT_EQ(notice, Notices::kTooNarrow);
    // One larger than the largest side is shrunk with its aspect kept.
    const std::shared_ptr<Texture> big =
        LoadPlayablePicture(Write("big.png", *Plain(6000, 1500)), 14, &error);
    ASSERT_NE(big, nullptr) << error;
    EXPECT_EQ(big->width(), kMaxPictureSide);
    EXPECT_EQ(big->height(), 1024);
    EXPECT_EQ(big->GetPixel(2000, 500), (Color32{90, 140, 200, 255}));
    // A file that is not a picture says so.
    std::ofstream(dir / "note.png") << "not a picture";
    EXPECT_EQ(LoadPlayablePicture(dir / "note.png", 8, &error, &notice), nullptr);
    EXPECT_NE(error.find("note.png: not a PNG or JPEG"), std::string::npos) << error;
    EXPECT_EQ(notice, Notices::kUnreadablePicture);
}

// A picture too large for the codec is told as too large, with the limit, in the player's
// language: not as a file the game cannot read. (JPEGs whose frame header is patched.)
TEST_F(PictureFileTest, APictureTooLargeToReadIsToldSoWithTheLimit) {
    std::optional<std::vector<std::uint8_t>> jpeg = EncodeJpeg(*Plain(16, 16));
    ASSERT_TRUE(jpeg);
    const std::uint8_t sofMarker[] = {0xFF, 0xC0};
    const auto sof = std::search(jpeg->begin(), jpeg->end(), std::begin(sofMarker), std::end(sofMarker));
    ASSERT_NE(sof, jpeg->end());
    const std::size_t at = static_cast<std::size_t>(sof - jpeg->begin());
    const auto sized = [&](const char* name, int w, int h) {
        std::vector<std::uint8_t> bytes = *jpeg;
        bytes[at + 5] = static_cast<std::uint8_t>(h >> 8);
        bytes[at + 6] = static_cast<std::uint8_t>(h & 0xFF);
        bytes[at + 7] = static_cast<std::uint8_t>(w >> 8);
        bytes[at + 8] = static_cast<std::uint8_t>(w & 0xFF);
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return dir / name;
    };
    struct Case {
        const char* what;
        std::filesystem::path file;
        std::string_view notice;
        const char* serbian;
    };
    const Case cases[] = {
        {"65535 x 65535", sized("square.jpg", 65535, 65535), Notices::kPictureSidesTooLong,
         "Slika je veća od 65500 piksela po strani."},
        {"12000 x 12000", sized("many.jpg", 12000, 12000), Notices::kPictureTooManyPixels,
         "Prevelika slika: preko 134 miliona piksela."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        std::string notice;
        EXPECT_EQ(LoadPlayablePicture(c.file, 8, &error, &notice), nullptr);
        EXPECT_EQ(notice, c.notice) << error;
        Localization::SetLanguage("sr");
        EXPECT_EQ(Localization::GetText(notice).value_or(""), c.serbian);
        Localization::Unload();
    }
}

}  // namespace
}  // namespace pm
