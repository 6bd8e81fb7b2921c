// Saving a game in progress: the save controls, the thumbnail and the record's file.
#include <cerrno>
#include <string>

#include "board/PuzzlePiece.h"
#include "platform/core/GameObject.h"
#include "platform/core/Guid.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/Screen.h"
#include "platform/render/TextureScale.h"
#include "platform/ui/UiText.h"
#include "play/GameManager.h"
#include "play/SavedPuzzleNotes.h"
#include "play/SortingHelps.h"
#include "saves/PersistantData.h"
#include "saves/SaveImportedManager.h"
#include "saves/SaveRecordFile.h"
#include "saves/SavedPictureNames.h"

namespace pm {
namespace {

constexpr int kThumbnailSide = 256;
constexpr int kThumbnailQuality = 75;

// A record's identity names its file, so only the GUID form is taken as one: anything else (a
// damaged or foreign record) could name a path outside the folder.
bool IsGuid(const std::string& id) {
    if (id.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

GameObject* InfoBoxObject(PersistantData& data) {
    ui::Text* text = data.infoText.get();
    return text && text->transform().parent() ? &text->transform().parent()->gameObject() : nullptr;
}

// The screen without its border, point-sampled to 256 × 256. Empty when the screen cannot be read
// (logged): the record is still written, and its list item then shows no thumbnail.
std::optional<Texture> ThumbnailShot() {
    Screen::Reader* reader = Screen::reader();
    std::string error;
    std::optional<Texture> shot;
    if (reader) {
        shot = Screen::ReadPixels(10, 10, reader->screenWidth() - 30, reader->screenHeight() - 30, &error);
    } else {
        error = "there is no screen";
    }
    if (!shot) {
        Log::Warning("the saved puzzle gets no thumbnail: " + error);
        return std::nullopt;
    }
    TextureScale::Point(*shot, kThumbnailSide, kThumbnailSide);
    return shot;
}

}  // namespace

bool GameManager::IsDiskFull(int errorNumber) {
    return errorNumber == ENOSPC || errorNumber == EDQUOT;
}

void GameManager::SaveButton() {
    StartCoroutine(Save(false));
}

void GameManager::BackToMenu() {
    StartCoroutine(SaveAndLeave());
}

void GameManager::Back_To_Menu_WithoutSave() {
    World::Current().LoadScene("MainMenu");
}

Routine GameManager::SaveAndLeave() {
    if (!skipSave) {
        co_await Save(true);
        co_return;
    }
    // The puzzle is complete: its record, if it has one, goes. The file is the one the record was
    // read from or last written to, never a path the record itself names.
    PersistantData* data = PersistantData::Instance();
    if (data && !data->recordFile.empty()) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(data->recordFile, ec))) {
            Log::Info("Deleted");
            std::filesystem::remove(data->recordFile, ec);
            if (ec) {
                Log::Error("cannot remove the finished puzzle's record " + data->recordFile.string() + ": " +
                           ec.message());
            }
        }
        data->recordFile.clear();
    }
    if (data && data->useLoadedData) {
        SortingHelps::Forget(data->saveStruct.ID);
        SavedPuzzleNotes::Forget(data->saveStruct.ID);
    }
    Back_To_Menu_WithoutSave();
}

Routine GameManager::Save(bool backToMenu) {
    PersistantData* data = PersistantData::Instance();
    if (blockInput || skipSave || saving_ || !data || !tex) {
        co_return;
    }
    saving_ = true;
    Ref<GameManager> self(this);
    // Step 1: the board alone on screen, and the record filled.
    if (GameObject* box = InfoBoxObject(*data)) {
        box->SetActive(false);
    }
    if (uiCanvas) {
        uiCanvas->SetActive(false);
    }
    saveStruct.devisions = data->devision;
    saveStruct.puzzleType = data->puzzleType;
    saveStruct.useRotation = data->useRotation;
    saveStruct.textureFormat = static_cast<std::int32_t>(tex->format());
    saveStruct.texWidth = tex->width();
    saveStruct.texHeigth = tex->height();
    const std::size_t count = puzzlePieces.size();
    saveStruct.puzzleList.assign(count, {});
    saveStruct.rotationList.emplace(count);
    for (PuzzlePiece* piece : puzzlePieces) {
        if (piece->id < 0 || static_cast<std::size_t>(piece->id) >= count) {
            continue;
        }
        const glm::vec3 p = piece->transform().position();
        // Pieces turn about z alone, so that angle is the whole rotation.
        const glm::vec3 e{0.0f, 0.0f, piece->transform().angleZDeg()};
        saveStruct.puzzleList[static_cast<std::size_t>(piece->id)] = {p.x, p.y, p.z};
        (*saveStruct.rotationList)[static_cast<std::size_t>(piece->id)] = {e.x, e.y, e.z};
    }
    // A puzzle with a record keeps its identity, unless that is not a GUID (a foreign record):
    // then it gets a new one, which still lands in the record's own file.
    const std::string id =
        data->useLoadedData && IsGuid(data->saveStruct.ID) ? data->saveStruct.ID : NewGuid();
    const std::shared_ptr<Texture> picture = tex;
    const SavedPuzzleNotes notes{secondsPlayed(), cataloguePicture_};

    // Step 2: the frame without the interface is drawn.
    co_await NextFrame{};
    co_await EndOfFrame{};

    // Step 3: the thumbnail read back here; its encoding, the record's stream and the file are
    // done on a worker, so no frame of the save carries them.
    std::optional<Texture> shot = ThumbnailShot();
    saveStruct.ID = id;
    const std::filesystem::path path = data->useLoadedData && !data->recordFile.empty()
                                           ? data->recordFile
                                           : FolderFor(data->savedCategory) / (id + ".jpg");
    saveStruct.savePath = path.string();
    // The picture's bytes are copied on the worker, straight into the record it writes.
    auto job = std::make_shared<SaveStruct>(saveStruct);
    auto thumb = std::make_shared<std::optional<Texture>>(std::move(shot));
    // Named, not a temporary of the co_await: the compiler destroys such temporaries badly.
    RunAsync<nrbf::FileWriteResult> write([job, thumb, picture, path] {
        if (*thumb) {
            job->previewTextureData =
                EncodeJpeg(**thumb, kThumbnailQuality).value_or(std::vector<std::uint8_t>{});
        }
        job->savedTextureData = picture->data();
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        return WriteRecordFile(path, *job);
    });
    const nrbf::FileWriteResult written = co_await write;
    if (!self) {
        co_return;
    }
    data = PersistantData::Instance();
    if (!data) {
        saving_ = false;
        co_return;
    }
    saveStruct.previewTextureData = std::move(job->previewTextureData);
    saving_ = false;
    if (!written.ok) {
        Log::Error(written.error);
        if (uiCanvas) {
            uiCanvas->SetActive(true);
        }
        if (IsDiskFull(written)) {
            if (GameObject* popup = backToMenu ? notEnoughSpacePopup : notEnoughSpacePopupNoBack) {
                popup->SetActive(true);
            }
        } else {
            data->InfoBox("The puzzle was not saved.");
        }
        co_return;
    }
    data->useLoadedData = true;
    data->saveStruct.ID = id;
    data->recordFile = path;
    // What the record has no place for goes to the preferences, under the record's identity.
    if (SortingHelps* helps = SortingHelps::Instance()) {
        helps->StoreFor(id);
    }
    notes.Store(id);
    RememberSavedPictureName(id, picture->name);
    if (backToMenu) {
        Back_To_Menu_WithoutSave();
    } else {
        data->InfoBox("Successfully saved!");
        if (uiCanvas) {
            uiCanvas->SetActive(true);
        }
    }
}

}  // namespace pm
