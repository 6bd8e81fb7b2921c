/*
 * Builds a menu list from the saved records and carries out what the player does with its items.
 * Populator::Fill clones the template once per listed record, gives the clone its name, file and
 * callbacks, and only then calls LoadSaveStruct, which reads the date from that file. A tap hands
 * the file to ContinueSavedPuzzle. A delete waits as a stored action in DeleteConfirmationScreen
 * until it is confirmed or dropped; once run, it clears the preferences, the file and the item,
 * then calls back so the list can update its empty note.
 */
#include "play/SavedLists.h"

#include <chrono>
#include <ctime>
#include <system_error>

#include "board/BoardLayout.h"
#include "localization/Localization.h"
#include "localization/LocalizationComponent.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/ImageCodec.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "play/ContinuePuzzle.h"
#include "play/SavedPuzzleNotes.h"
#include "play/SortingHelps.h"
#include "saves/PersistantData.h"
#include "saves/SaveImportedManager.h"
#include "saves/SavedPictureNames.h"

namespace pm {

// An empty identity falls back to the file's name without its extension. The cast to unsigned
// matters where char is signed: bytes of 0x80 and up, as in UTF-8 text, would otherwise count as
// below 0x20 and be replaced.
std::string ItemNameFor(const SaveStruct& record, const std::filesystem::path& file) {
    std::string name = record.ID.empty() ? file.stem().string() : record.ID;
    for (char& c : name) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
            c = '_';
        }
    }
    // The limit is in bytes, so a 36-character GUID stays whole and still matches its record's
    // identity.
    return name.substr(0, 64);
}

namespace {

// Shows `key`'s text in the player's language, or `key` itself where the table has none (a
// picture's name, a date), and keeps it for a language switch.
void ShowKeyed(ui::Text* text, const std::string& key) {
    if (!text) {
        return;
    }
    // Set before the lookup, so a text without a LocalizationComponent still shows the key.
    text->text = key;
    if (auto* component = text->gameObject().GetComponent<LocalizationComponent>()) {
        component->_CustomKey = true;
        Localization::DynamicKey(*text, key);
    }
}

}  // namespace

std::string ShownPictureName(const std::string& keptName, SavedCategory category) {
    if (category == SavedCategory::Imported) {
        return keptName;
    }
    std::string shown = keptName;
    for (char& c : shown) {
        if (c == '_') {
            c = ' ';
        }
    }
    // Only a plain a to z is raised; a digit, a space left by a leading underscore or a non-ASCII
    // letter stays as it is.
    if (!shown.empty() && shown[0] >= 'a' && shown[0] <= 'z') {
        shown[0] = static_cast<char>(shown[0] - 'a' + 'A');
    }
    return shown;
}

std::string UnnamedPictureKey(SavedCategory category) {
    return category == SavedCategory::Imported ? "Imported picture" : "Saved puzzle";
}

std::string PiecesText(const SaveStruct& record) {
    const int rows = BoardRows(record.texWidth, record.texHeigth, record.devisions);
    if (rows < 1) {
        return {};
    }
    return std::to_string(record.devisions) + " \u00d7 " + std::to_string(rows) + " = " +
           std::to_string(record.devisions * rows);
}

std::optional<LocalDate> FileLocalDate(const std::filesystem::path& file) {
    std::error_code ec;
    // The error_code form reports a missing or unreadable file as a value, so listing goes on
    // without an exception.
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(file, ec);
    if (ec) {
        return std::nullopt;
    }
    // File times count on their own clock, so they are moved to the system clock first, then cast
    // to its duration, the only one to_time_t takes.
    const std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            std::chrono::file_clock::to_sys(written)));
    std::tm local{};
    if (!localtime_r(&t, &local)) {
        return std::nullopt;
    }
    // tm_year counts from 1900 and tm_mon from 0: 127 and 0 become 2027 and 1.
    return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string DateText(const LocalDate& date, const std::string& language) {
    if (language == "sr") {
        return std::to_string(date.day) + ". " + std::to_string(date.month) + ". " +
               std::to_string(date.year) + ".";
    }
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A month outside 1 to 12, such as the 0 of a default LocalDate, reads as January, which keeps
    // the index inside the table.
    const int m = date.month >= 1 && date.month <= 12 ? date.month - 1 : 0;
    return std::to_string(date.day) + " " + kMonths[m] + " " + std::to_string(date.year);
}

void ImportedScrollImage::LoadSaveStruct(const SaveStruct& record) {
    ScrollImage::LoadSaveStruct(record);
    imageDataItem = {};
    imageDataItem.id = record.ID;
    saveStruct = record;
    const std::string name = ShownPictureName(SavedPictureName(record.ID), savedCategory);
    ShowKeyed(nameText, name.empty() ? UnnamedPictureKey(savedCategory) : name);
    if (piecesText) {
        piecesText->text = PiecesText(record);
    }
    if (dateText) {
        // An item without a file, or whose file gives no time, passes an empty key instead of a
        // date.
        const std::optional<LocalDate> saved = file.empty() ? std::nullopt : FileLocalDate(file);
        ShowKeyed(dateText, saved ? DateText(*saved, Localization::LanguageKey()) : std::string());
    }
    if (previewImage) {
        std::string error;
        if (std::optional<Texture> thumb = DecodeImage(record.previewTextureData, &error)) {
            // Empty thumbnail bytes are a normal case, since a save without a screen shot writes
            // none; only bytes that fail to decode are worth a warning.
            previewImage->textureRef = std::make_shared<Texture>(std::move(*thumb));
        } else if (!record.previewTextureData.empty()) {
            Log::Warning("the thumbnail of " + file.string() + " cannot be shown: " + error);
        }
    }
}

void ImportedScrollImage::OnPointerClick_Handler() {
    PersistantData* data = PersistantData::Instance();
    std::string error;
    // On failure the error is logged and the menu stays as it is: neither the item's picture nor
    // the scene changes.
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
    // The action runs later, when this item may already be gone, so it captures copies and a Ref
    // rather than `this`.
    const std::filesystem::path target = file;
    Ref<GameObject> item(&gameObject());
    const std::string id = gameObject().name();  // items are named after their record's identity
    confirm->Open([target, item, id, gone = onDeleted] {
        SortingHelps::Forget(id);
        SavedPuzzleNotes::Forget(id);
        std::error_code ec;
        const std::filesystem::file_status status = std::filesystem::symlink_status(target, ec);
        if (std::filesystem::is_regular_file(status)) {
            std::filesystem::remove(target, ec);
            if (ec) {
                Log::Error("cannot delete the saved puzzle " + target.string() + ": " + ec.message());
            }
        } else if (std::filesystem::exists(status)) {
            // Only a record file is deleted: never a link's target, nor a folder.
            Log::Warning("not deleted: " + target.string() + " is not a saved puzzle's file");
        }
        // Empty if the item was destroyed while the question was open; the file is dealt with
        // either way.
        if (item) {
            // Out of the list at once; freed at the end of the frame.
            item->SetActive(false);
            World::Current().Destroy(*item.get());
        }
        // Comes after the item is hidden, because RefreshEmptyNote counts active children and
        // would otherwise still count this one.
        if (gone) {
            gone();
        }
    });
}

void Populator::Fill() {
    Clear();
    SaveImportedManager* manager = SaveImportedManager::Instance();
    if (manager && _content && itemTemplate) {
        // An item's callback may outlive the list, so it holds a Ref and does nothing once the
        // list is gone.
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
                // A clone without the item component cannot show a record; hiding it keeps it out
                // of the empty note's count.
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
            // Destroyed items remain children until the frame ends, so they must be left out here.
            // After Clear on three items and no new records, all three are inactive and the note
            // shows.
            any = any || (item.activeSelf() && !item.destroyMarked());
        }
    }
    emptyNote->SetActive(!any);
}

void Populator::Clear() {
    if (!_content) {
        return;
    }
    // A copy, so the loop does not depend on the parent's own child list while children are being
    // destroyed.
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
    // The action is taken out before it runs, so a second confirm finds nothing and cannot delete
    // twice.
    if (std::function<void()> action = std::exchange(onDelete, nullptr)) {
        action();
    }
    HidePopup();
}

void DeleteConfirmationScreen::Cancel() {
    // Dropping the action also releases the path and the Ref it captured.
    onDelete = nullptr;
    HidePopup();
}

}  // namespace pm
