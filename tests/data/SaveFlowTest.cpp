// Saving a game in progress: the record that lands on disk, its thumbnail, one file per puzzle,
// a full disk and other failures, and the removal of a finished puzzle's record.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "../saves/RecordTestSupport.h"
#include "GameSceneFixture.h"
#include "board/PuzzlePiece.h"
#include "localization/LocalizationComponent.h"
#include "platform/io/FileUtil.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/Screen.h"
#include "platform/render/SdlRenderDevice.h"
#include "platform/render/TextureScale.h"
#include "platform/render/WorldRenderer.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"
#include "play/GameManager.h"
#include "saves/SaveImportedManager.h"
#include "saves/SaveRecordFile.h"
#include "saves/SavedPictureNames.h"

namespace pm {
namespace {

// Plays a real game on an offscreen device, saves it through the manager's own buttons and checks
// what lands on disk, on screen and in the shared data. SetUp builds the info box and the log
// listener; Start must run next, since Frames draws to the device it creates and SaveNow calls the
// manager it finds. SaveNow asks for a save and runs it out through Frames and Settle, after which
// Saved reads the folder back. The manager goes with its scene, so gm must not be used once a test
// has left for the menu.
struct SaveFlowTest : GameSceneFixture {
    std::unique_ptr<SdlRenderDevice> device;
    WorldRenderer renderer;
    GameManager* gm = nullptr;
    ui::Text* info = nullptr;
    std::vector<std::string> logLines;
    int logToken = 0;

    void SetUp() override {
        GameSceneFixture::SetUp();
        // The listener captures this fixture, so TearDown has to remove it by its token before the
        // fixture goes.
        logToken = Log::AddListener([this](LogLevel, const std::string& line) { logLines.push_back(line); });
        // An empty scene is enough to leave for: once it has loaded there is no GameManager, and
        // the tests read that as having left the game.
        world->RegisterScene("MainMenu", [] {});
        // The shared info box, as the splash builds it.
        GameObject& canvas = GameObject::Create("InfoCanvas", &data->gameObject().transform());
        canvas.AddComponent<ui::Canvas>();
        GameObject& box = GameObject::Create("InfoBox", &canvas.transform());
        GameObject& text = GameObject::Create("InfoText", &box.transform());
        info = &text.AddComponent<ui::Text>();
        text.AddComponent<LocalizationComponent>();
        data->infoText = info;
        // The box starts hidden, so finding it active after a save shows that the save opened it.
        box.SetActive(false);
        Preferences::Instance().SetInt("FirstGame", 1);
    }
    void TearDown() override {
        ::unsetenv(kTestDiskFullVariable);
        // Screen was given a plain pointer to the device, so it is cleared here while the device
        // still exists.
        Screen::SetReader(nullptr);
        Log::RemoveListener(logToken);
        GameSceneFixture::TearDown();
    }
    // Leaves gm pointing at the running game, with the scatter still ahead. A failed ASSERT in
    // here ends this function alone; the test that called it goes on.
    void Start(int across = 4) {
        std::string error;
        device = SdlRenderDevice::CreateOffscreen(540, 960, SdlRenderDevice::QuadPath::Auto, &error);
        ASSERT_TRUE(device) << error;
        Screen::SetReader(device.get());
        auto picture = std::make_shared<Texture>(400, 400, TextureFormat::RGB24);
        // Red grows with x and green with y, halved to fit a byte: x = 399 gives 199. The board so
        // has colours that change from place to place for the thumbnail comparison.
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 400; ++x) {
                picture->SetPixel(
                    x, y, {static_cast<std::uint8_t>(x / 2), static_cast<std::uint8_t>(y / 2), 160, 255});
            }
        }
        Play(picture, across, true);
        gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The frame is really drawn, because the thumbnail is compared with the pixels the
            // device holds.
            world->Frame(kDt, [&] {
                device->BeginFrame();
                renderer.Draw(*device);
            });
        }
    }
    // Runs a save to its end: its three frames, then until the worker has written the file.
    void SaveNow(bool leave = false) {
        leave ? gm->BackToMenu() : gm->SaveButton();
        Frames(3);
        Settle();
    }
    void Settle() {
        // At most 3000 rounds of 1 ms or more, so a save that gets stuck ends in failed checks and
        // not in a hang. The instance is compared before saving() is asked, since a save that
        // leaves destroys the manager gm points at.
        for (int i = 0; i < 3000 && GameManager::Instance() == gm && gm->saving(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frames(1);
        }
        Frames(1);
    }
    // Lists the folder anew on every call; a result kept from before a save stays as it was and
    // can be compared with the new one.
    std::vector<ListedRecord> Saved() { return ListRecords(InProgressFolder(), 0, -1); }
    bool Logged(const std::string& line) const {
        return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
    }
    GameObject& Find(const std::string& path) {
        GameObject* o = world->FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
};

// Averages the absolute differences of red, green and blue and ignores alpha, so 0 means equal and
// 255 is the most. Two pictures that differ by 6 in red alone give 6 / 3 = 2. The loops run over
// a's size, so b must be at least as large.
double MeanDifference(const Texture& a, const Texture& b) {
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const Color32 p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

TEST_F(SaveFlowTest, ASaveWritesTheBoardAndAThumbnailWithoutTheInterfaceAndASecondSaveTheSameFile) {
    Start();
    Frames(150);  // scattered and turned
    // 150 frames outlast the scatter; while input is blocked a save would be refused.
    ASSERT_FALSE(gm->blockInput);
    // Called without SaveNow, so the hidden interface can be seen before the first frame of the
    // save runs.
    gm->SaveButton();
    EXPECT_FALSE(gm->uiCanvas->activeSelf()) << "the interface hides for the thumbnail";
    Frames(3);
    Settle();
    EXPECT_TRUE(gm->uiCanvas->activeSelf());
    EXPECT_TRUE(info->transform().parent()->gameObject().activeSelf());
    EXPECT_EQ(info->text, "Successfully saved!");
    auto saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    const SaveStruct& r = saved[0].record;
    EXPECT_EQ(saved[0].file, InProgressFolder() / (r.ID + ".jpg"));
    EXPECT_EQ(r.savePath, saved[0].file.string());
    EXPECT_EQ(r.devisions, 4);
    EXPECT_TRUE(r.useRotation);
    EXPECT_EQ(r.texWidth, 400);
    EXPECT_EQ(r.textureFormat, 3);
    EXPECT_EQ(r.savedTextureData, gm->tex->data());
    ASSERT_EQ(r.puzzleList.size(), gm->puzzlePieces.size());
    bool turned = false;
    for (PuzzlePiece* p : gm->puzzlePieces) {
        // The record's lists are indexed by piece id, not by the order of puzzlePieces.
        const Vector3Serializable& at = r.puzzleList[static_cast<std::size_t>(p->id)];
        EXPECT_FLOAT_EQ(at.x, p->transform().position().x);
        EXPECT_FLOAT_EQ(at.y, p->transform().position().y);
        EXPECT_NEAR((*r.rotationList)[static_cast<std::size_t>(p->id)].z, p->transform().angleZDeg(), 1e-3);
        turned = turned || p->transform().angleZDeg() > 1.0f;
    }
    // Without at least one turned piece the angle check above could pass on a board of zeros and
    // prove nothing.
    EXPECT_TRUE(turned);
    EXPECT_TRUE(data->useLoadedData);
    EXPECT_EQ(data->saveStruct.ID, r.ID);

    // The thumbnail is the board as drawn without the interface: hide it, draw, compare.
    std::optional<Texture> thumb = DecodeImage(r.previewTextureData);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width(), 256);
    EXPECT_EQ(thumb->height(), 256);
    const auto expected = [&] {
        // A region 510 wide and 930 high from (10, 10), which leaves 20 pixels off at the far
        // sides, squeezed to the thumbnail's 256 by 256. It has to match the region the save
        // captures, or the difference below grows.
        Texture shot = *device->ReadPixels(10, 10, 540 - 30, 960 - 30, nullptr);
        TextureScale::Point(shot, 256, 256);
        return shot;
    };
    // Read before anything is hidden: the last frame drawn still shows the interface.
    const Texture withInterface = expected();
    gm->uiCanvas->SetActive(false);
    info->transform().parent()->gameObject().SetActive(false);
    Frames(1);
    const Texture board = expected();
    gm->uiCanvas->SetActive(true);
    EXPECT_LT(MeanDifference(*thumb, board), 4.0);
    // The margin shows that the interface makes a measurable difference: if the board is 2.0 away
    // from the thumbnail, the picture with the interface must be more than 3.0 away.
    EXPECT_GT(MeanDifference(*thumb, withInterface), MeanDifference(*thumb, board) + 1.0);

    // Moved and saved again: the same file, the new place.
    const std::string id = r.ID;
    PuzzlePiece* moved = gm->puzzlePieces.back();
    moved->transform().SetPosition({0.25f, 0.5f, 0.0f});
    SaveNow();
    // This replaces the vector that r refers into, so r is dead from here on and the ID had to be
    // copied first.
    saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].record.ID, id);
    EXPECT_FLOAT_EQ(saved[0].record.puzzleList[static_cast<std::size_t>(moved->id)].x,
                    moved->transform().position().x);
    // Walks the folder itself, since a listing of records need not show a stray temporary.
    for (const auto& entry : std::filesystem::directory_iterator(InProgressFolder())) {
        EXPECT_EQ(entry.path(), saved[0].file) << "no temporary left behind";
    }
}

TEST_F(SaveFlowTest, SavesAreRefusedWhileScatteringAndAfterCompletion) {
    Start();
    Frames(2);
    ASSERT_TRUE(gm->blockInput);
    gm->BackToMenu();
    // One frame more than the three a save takes, so a save started by mistake would have had time
    // to show.
    Frames(4);
    EXPECT_TRUE(gm->uiCanvas->activeSelf());
    EXPECT_EQ(GameManager::Instance(), gm) << "a refused save-and-leave stays";
    EXPECT_FALSE(std::filesystem::exists(InProgressFolder()) && !Saved().empty());
}

TEST_F(SaveFlowTest, AFullDiskShowsItsPopupAndKeepsThePreviousRecord) {
    Start();
    Frames(150);
    SaveNow();
    const auto first = Saved();
    ASSERT_EQ(first.size(), 1u);
    const std::vector<std::uint8_t> before = test::ReadBytes(first[0].file);
    // Moves a piece so that a save that did get through would change the file; otherwise equal
    // bytes at the end would prove little.
    gm->puzzlePieces.back()->transform().SetPosition({3.0f, 3.0f, 0.0f});
    data->useLoadedData = true;

    ::setenv(kTestDiskFullVariable, "1", 1);
    SaveNow();
    EXPECT_TRUE(gm->uiCanvas->activeSelf());
    // Two popups tell the cases apart: a plain save shows the one without a way back,
    // save-and-leave shows the other. The first is hidden again before the second attempt.
    EXPECT_TRUE(gm->notEnoughSpacePopupNoBack->activeSelf());
    EXPECT_FALSE(gm->notEnoughSpacePopup->activeSelf());
    gm->notEnoughSpacePopupNoBack->SetActive(false);
    SaveNow(/*leave=*/true);
    EXPECT_TRUE(gm->notEnoughSpacePopup->activeSelf());
    EXPECT_EQ(GameManager::Instance(), gm) << "the player stays in the game";
    EXPECT_EQ(test::ReadBytes(first[0].file), before);
    EXPECT_EQ(Saved().size(), 1u);
    EXPECT_EQ(data->saveStruct.ID, first[0].record.ID);
    // The popup's way out leaves without saving.
    ::unsetenv(kTestDiskFullVariable);
    GameObject& leave = Find("Canvas/SafeArea/NotEnoughSpacePopup/Card/Back_To_Menu_WithoutSave");
    ASSERT_NE(leave.GetComponent<ui::Button>(), nullptr);
    // Invokes the button's handler directly, with no pointer input, so the popup's layout plays no
    // part.
    leave.GetComponent<ui::Button>()->onClick.Invoke();
    Frames(1);
    EXPECT_EQ(GameManager::Instance(), nullptr);
    EXPECT_EQ(test::ReadBytes(first[0].file), before);
}

TEST_F(SaveFlowTest, AnotherFailureShowsTheInterfaceAgainAndSaysThePuzzleWasNotSaved) {
    Start();
    Frames(150);
    // A file where the folder should be: the write fails, and not for a full disk (root too).
    std::ofstream(dir / "SavedPictures") << "in the way";
    SaveNow();
    EXPECT_TRUE(gm->uiCanvas->activeSelf());
    EXPECT_FALSE(gm->notEnoughSpacePopupNoBack->activeSelf());
    EXPECT_EQ(info->text, "The puzzle was not saved.");
    // A first save that fails must not mark the game as loaded, for there is no record behind it.
    EXPECT_FALSE(data->useLoadedData);
}

TEST_F(SaveFlowTest, LeavingAFinishedPuzzleRemovesItsOwnFileNeverTheOneItsRecordNames) {
    Start(3);
    Frames(150);
    SaveNow();
    const auto saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    // A file the record's savePath could name: it must survive.
    const std::filesystem::path bystander = dir / "bystander.jpg";
    std::ofstream(bystander) << "keep me";
    gm->saveStruct.savePath = bystander.string();
    // Both copies of the record get the foreign path, so whichever one the removal looks at,
    // following savePath would delete the bystander.
    data->saveStruct.savePath = bystander.string();
    gm->skipSave = true;  // as completion sets it
    gm->SaveButton();
    Frames(3);
    EXPECT_TRUE(gm->uiCanvas->activeSelf()) << "a refused save hides nothing";
    gm->BackToMenu();
    Frames(1);
    EXPECT_TRUE(Logged("Deleted"));
    EXPECT_FALSE(std::filesystem::exists(saved[0].file));
    EXPECT_TRUE(std::filesystem::exists(bystander));
    EXPECT_EQ(GameManager::Instance(), nullptr);
}

TEST_F(SaveFlowTest, ThePicturesNameIsKeptBesideTheRecordUntilThePuzzleIsFinished) {
    Start(3);
    data->texutre->name = "mountain_sunset";  // as a catalogue picture is named
    Frames(150);
    // The game holds the same texture object, so the name set above is the one the save sees.
    ASSERT_EQ(gm->tex, data->texutre);
    SaveNow();
    ASSERT_EQ(Saved().size(), 1u);
    const std::string id = Saved()[0].record.ID;
    EXPECT_EQ(SavedPictureName(id), "mountain_sunset");
    // Continued from the list, the picture is named after its record: the kept name stays.
    gm->tex->name = id;
    // The picture's name now equals the record's ID; storing it would replace the real name with
    // that ID.
    SaveNow();
    EXPECT_EQ(SavedPictureName(id), "mountain_sunset");
    gm->skipSave = true;  // as completion sets it
    gm->BackToMenu();
    Frames(1);
    EXPECT_EQ(SavedPictureName(id), "") << "a finished puzzle's name goes with its record";
    // An empty name could also be a key stored empty, so the key itself is checked.
    EXPECT_FALSE(Preferences::Instance().HasKey(SavedPictureNameKey(id)));
}

TEST_F(SaveFlowTest, ARecordWhoseIdNamesAPathGetsANewIdAndStaysInItsOwnFile) {
    Start();
    Frames(150);
    // As a foreign record continued from a list would be: an id that climbs out of the folder.
    std::filesystem::create_directories(InProgressFolder());
    const std::filesystem::path own = InProgressFolder() / "listed.jpg";
    test::WriteBytes(own, {1, 2, 3});
    data->useLoadedData = true;
    data->saveStruct.ID = "../../escaped";
    // The file the record was listed from: the save must go back there and not to a path built
    // from the ID.
    data->recordFile = own;
    SaveNow();
    EXPECT_FALSE(std::filesystem::exists(dir / "escaped.jpg"));
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "escaped.jpg"));
    auto saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].file, own);
    // A fresh ID has 36 characters; the foreign one has 13.
    EXPECT_EQ(saved[0].record.ID.size(), 36u);
    EXPECT_EQ(data->saveStruct.ID, saved[0].record.ID);
}

TEST_F(SaveFlowTest, TheDiskFullTestIsTheFullDiskAndQuotaErrors) {
    EXPECT_TRUE(GameManager::IsDiskFull(ENOSPC));
    EXPECT_TRUE(GameManager::IsDiskFull(EDQUOT));
    // These errors can stop a write too, but freeing space would not cure them, so they must not
    // count as a full disk.
    EXPECT_FALSE(GameManager::IsDiskFull(EACCES));
    EXPECT_FALSE(GameManager::IsDiskFull(EFBIG));
}

}  // namespace
}  // namespace pm
