#include "play/SavedLists.h"

#include <system_error>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/ImageCodec.h"
#include "platform/ui/UiImage.h"
#include "play/ContinuePuzzle.h"
#include "play/SavedPuzzleNotes.h"
#include "play/SortingHelps.h"
#include "saves/PersistantData.h"
#include "saves/SaveImportedManager.h"

namespace pm {

std::string ItemNameFor(const SaveStruct& record, const std::filesystem::path& file) {
    std::string name = record.ID.empty() ? file.stem().string() : record.ID;
    for (char& c : name) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
            c = '_';
        }
    }
    return name.substr(0, 64);
}

void ImportedScrollImage::LoadSaveStruct(const SaveStruct& record) {
    ScrollImage::LoadSaveStruct(record);
    imageDataItem = {};
    imageDataItem.id = record.ID;
    saveStruct = record;
    if (previewImage) {
        std::string error;
        if (std::optional<Texture> thumb = DecodeImage(record.previewTextureData, &error)) {
            previewImage->textureRef = std::make_shared<Texture>(std::move(*thumb));
        } else if (!record.previewTextureData.empty()) {
            Log::Warning("the thumbnail of " + file.string() + " cannot be shown: " + error);
        }
    }
}

void ImportedScrollImage::OnPointerClick_Handler() {
    PersistantData* data = PersistantData::Instance();
    std::string error;
    if (!ContinueSavedPuzzle(file, savedCategory, &error, data ? &data->menuNotice : nullptr)) {
        Log::Error(error);
        return;
    }
    if (_Image && data && data->Picture()) {
        _Image->sprite = Sprite::Whole(data->texutre);
    }
    if (startGame) {
        startGame();
    } else {
        World::Current().LoadScene("GameScene");
    }
}

void ImportedScrollImage::DeleteImage() {
    DeleteConfirmationScreen* confirm = DeleteConfirmationScreen::Instance();
    if (!confirm) {
        return;
    }
    const std::filesystem::path target = file;
    Ref<GameObject> item(&gameObject());
    const std::string id = gameObject().name();  // items are named after their record's identity
    confirm->Open([target, item, id, gone = onDeleted] {
        SortingHelps::Forget(id);
        SavedPuzzleNotes::Forget(id);
        std::error_code ec;
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(target, ec))) {
            std::filesystem::remove(target, ec);
            if (ec) {
                Log::Error("cannot delete the saved puzzle " + target.string() + ": " + ec.message());
            }
        }
        if (item) {
            // Out of the list at once; freed at the end of the frame.
            item->SetActive(false);
            World::Current().Destroy(*item.get());
        }
        if (gone) {
            gone();
        }
    });
}

void Populator::Fill() {
    Clear();
    SaveImportedManager* manager = SaveImportedManager::Instance();
    if (manager && _content && itemTemplate) {
        Ref<Populator> self(this);
        for (ListedRecord& listed : manager->List(imported, ListDetail::Thumbnail)) {
            GameObject& object = World::Current().Instantiate(itemTemplate, &_content->transform());
            object.SetName(ItemNameFor(listed.record, listed.file));
            if (auto* item = object.GetComponent<ImportedScrollImage>()) {
                item->file = listed.file;
                item->startGame = startGame;
                item->onDeleted = [self] {
                    if (Populator* list = self.get()) {
                        list->RefreshEmptyNote();
                    }
                };
                item->LoadSaveStruct(listed.record);
            } else {
                object.SetActive(false);
                World::Current().Destroy(object);
            }
        }
    }
    RefreshEmptyNote();
}

void Populator::RefreshEmptyNote() {
    if (!emptyNote) {
        return;
    }
    bool any = false;
    if (_content) {
        for (Transform* child : _content->transform().children()) {
            const GameObject& item = child->gameObject();
            any = any || (item.activeSelf() && !item.destroyMarked());
        }
    }
    emptyNote->SetActive(!any);
}

void Populator::Clear() {
    if (!_content) {
        return;
    }
    const std::vector<Transform*> children = _content->transform().children();
    for (Transform* child : children) {
        // Out of the layout at once; freed at the end of the frame.
        child->gameObject().SetActive(false);
        World::Current().Destroy(child->gameObject());
    }
}

void DeleteConfirmationScreen::Open(std::function<void()> onDeleteAction) {
    onDelete = std::move(onDeleteAction);
    ShowPopup();
}

void DeleteConfirmationScreen::Delete() {
    if (std::function<void()> action = std::exchange(onDelete, nullptr)) {
        action();
    }
    HidePopup();
}

void DeleteConfirmationScreen::Cancel() {
    onDelete = nullptr;
    HidePopup();
}

}  // namespace pm
