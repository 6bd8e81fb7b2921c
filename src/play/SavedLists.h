// The menu's two lists of saved puzzles: their items, the list filler, and the confirmation
// before an item's record is deleted.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "framework/Popup.h"
#include "platform/core/Component.h"
#include "platform/core/World.h"
#include "platform/ui/UiEvents.h"
#include "saves/Catalogue.h"
#include "saves/SaveStruct.h"

namespace pm {

class GameObject;
namespace ui {
class Image;
class RawImage;
class Text;
}  // namespace ui

// A picture item of the menu's scrolling lists.
class ScrollImage : public Component, public ui::IPointerClickHandler {
public:
    ImageData imageDataItem;
    std::string savedPath;
    SaveStruct saveStruct;
    ui::Image* _Image = nullptr;  // the item's picture widget

    void OnPointerClick(ui::PointerEventData&) override { OnPointerClick_Handler(); }
    virtual void OnPointerClick_Handler() {}
    virtual void LoadSaveStruct(const SaveStruct& record) { savedPath = record.savePath; }

protected:
    void Start() override { StartStep(); }
    virtual void StartStep() {}
};

// One saved puzzle in a list: its thumbnail; a tap continues it, its delete control asks first.
class ImportedScrollImage : public ScrollImage {
public:
    SavedCategory savedCategory = SavedCategory::InProgress;
    ui::RawImage* previewImage = nullptr;
    // What the item tells of its puzzle: the picture's name, the board ("8 × 6 = 48") and the
    // day it was saved (the file's modification time, as a local date in the player's language).
    ui::Text* nameText = nullptr;
    ui::Text* piecesText = nullptr;
    ui::Text* dateText = nullptr;
    // The file the item was listed from: continuing overwrites it and deleting removes it (the
    // record's own savePath may name anything).
    std::filesystem::path file;
    // The menu's start-game action (the loading overlay, then the game scene).
    std::function<void()> startGame;
    // Runs once the item has left its list after a confirmed delete (the list's filler).
    std::function<void()> onDeleted;

    // Fills the item from a record read without its picture: the thumbnail shows now, the picture
    // is read from the file when the puzzle is continued.
    void LoadSaveStruct(const SaveStruct& record) override;
    void OnPointerClick_Handler() override;
    void DeleteImage();
};

// Fills one list each time it is shown, and empties it each time it is hidden.
class Populator : public Component {
public:
    ObjectTemplate itemTemplate;  // an object with an ImportedScrollImage
    GameObject* _content = nullptr;
    bool imported = false;
    GameObject* emptyNote = nullptr;  // shown while the list has no item
    std::function<void()> startGame;

    void Fill();
    void Clear();
    // Shows the empty note when no item is left (after a delete), hides it otherwise.
    void RefreshEmptyNote();

protected:
    void OnEnable() override { Fill(); }
    void OnDisable() override { Clear(); }
};

// Asks before a saved puzzle is deleted.
class DeleteConfirmationScreen : public Popup<DeleteConfirmationScreen> {
public:
    std::function<void()> onDelete;

    void Open(std::function<void()> onDeleteAction);
    // The confirm control: runs the action, then hides.
    void Delete();
    // The cancel control: hides without running it.
    void Cancel();
};

// A name for a list item that a script can find by path: the record's id, without path signs.
std::string ItemNameFor(const SaveStruct& record, const std::filesystem::path& file);

// The picture's name an item shows, from the name kept with the record (SavedPictureNames): a
// catalogue or pack picture's texture name made readable ("mountain_sunset" → "Mountain
// sunset"); an imported file's name as it is. Empty when no name was kept.
std::string ShownPictureName(const std::string& keptName, SavedCategory category);
// What an item without a kept name shows: a localization key.
std::string UnnamedPictureKey(SavedCategory category);
// The record's board: "columns × rows = pieces", the rows by the board's own rule. Empty for a
// record whose picture gives no board.
std::string PiecesText(const SaveStruct& record);

struct LocalDate {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to 31
};
// The local date of a file's modification time; nullopt when the file has none to give.
std::optional<LocalDate> FileLocalDate(const std::filesystem::path& file);
// The date as the language writes it: Serbian "3. 1. 2027.", English (and any other) "3 Jan 2027".
std::string DateText(const LocalDate& date, const std::string& language);

}  // namespace pm
