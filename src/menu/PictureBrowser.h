// The in-game picture browser over the player's pictures folder: a grid of the folder's
// subfolders and pictures, walked into with a tap and left with "up"; each picture's thumbnail is
// made on a worker once its row scrolls into view, a few at a time. Only the rows in view have
// tiles, so a folder of hundreds of pictures costs a frame no more than a dozen do. A tapped picture goes to
// the chooser's callback (the menu's GalleryCallback); a picture it cannot read keeps the browser open, so
// the player can pick another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/World.h"
#include "platform/render/Color.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"

namespace pm {

namespace ui {
class Button;
class Image;
class ScrollRect;
class Text;
class UiRect;
}  // namespace ui

// One entry of the folder: a subfolder or a picture, with its thumbnail once made.
struct GalleryEntry {
    enum class Thumbnail { Waiting, Loading, Shown, Unreadable };

    std::filesystem::path path;
    bool folder = false;
    Thumbnail state = Thumbnail::Waiting;
    std::shared_ptr<Sprite> sprite;  // the thumbnail, when shown
};

// A tile of the grid: the browser keeps only as many as the view holds (a row more above and
// below) and hands them the entries that scroll into view.
class GalleryTile : public Component {
public:
    ui::Image* thumbnail = nullptr;
    ui::Text* name = nullptr;
    ui::Button* button = nullptr;
    int entry = -1;  // the entry shown, -1: none

private:
    friend class PictureBrowser;
    int dressedEntry_ = -1;
    GalleryEntry::Thumbnail dressedState_ = GalleryEntry::Thumbnail::Waiting;
    std::uint64_t dressedGeneration_ = 0;
};

class PictureBrowser : public Component {
public:
    // The chooser's answer: a picture, or nullopt when the player closed the browser. True when
    // the picture was taken (the browser closes); false keeps it open.
    using Chosen = std::function<bool(const std::optional<std::filesystem::path>&)>;

    // Set by the scene.
    GameObject* content = nullptr;     // the grid's content (anchored at its top): tiles go here
    ui::UiRect* viewport = nullptr;    // what of the grid is on screen
    ui::ScrollRect* scroll = nullptr;  // scrolled back to the top in each folder
    ui::Text* folderName = nullptr;    // the folder shown (a name, never translated)
    GameObject* upButton = nullptr;    // shown below the first folder
    ui::Text* note = nullptr;          // an empty or unreadable folder, no pictures folder
    GameObject* limitNote = nullptr;   // shown when the folder holds more than the grid keeps
    ObjectTemplate tileTemplate;       // an object with a GalleryTile
    glm::vec2 cellSize{300.0f, 380.0f};
    glm::vec2 spacing{24.0f, 24.0f};
    float topPadding = 10.0f;
    float bottomPadding = 30.0f;
    int columns = 3;
    std::shared_ptr<Sprite> folderSprite;      // drawn in the accent colour
    std::shared_ptr<Sprite> waitingSprite;     // a picture whose thumbnail is not made yet
    std::shared_ptr<Sprite> unreadableSprite;  // a picture that cannot be read
    Color folderColor = Color::white;
    Color waitingColor = Color::white;
    Color unreadableColor = Color::white;
    // The folder the browser opens on; empty: the player's pictures folder from the environment.
    std::filesystem::path rootOverride;
    int thumbnailSide = 256;
    int maxThumbnailsAtOnce = 4;

    // Opens on the pictures folder; `chosen` gets the answer.
    void Open(Chosen chosen);
    // The folder the player came from; at the first folder, the same as Close.
    void Up();
    // Closes without a picture (the chooser hears nullopt).
    void Close();
    // Closes without a word to the chooser: a picture arrived another way (a dropped file). The
    // menu's back action comes back unless `restoreBack` is false.
    void Dismiss(bool restoreBack = true);
    // Walks into a folder entry or hands a picture entry to the chooser.
    void Choose(int entry);
    // Places the tiles again after cellSize, spacing or columns changed (the window was
    // resized), keeping the folder and as much of the scroll as the new grid allows.
    void LayOutAgain();

    const std::filesystem::path& currentFolder() const { return current_; }
    bool isOpen() const { return open_; }
    const std::vector<GalleryEntry>& entries() const { return entries_; }
    // The index of the entry at `path`, -1 when the folder shown has none.
    int EntryIndex(const std::filesystem::path& path) const;
    // Thumbnails asked of the workers and not back yet.
    int thumbnailsInFlight() const { return inFlight_; }

protected:
    void LateUpdate() override;

private:
    void Show(const std::filesystem::path& folder);
    void SetNote(const std::string& text);
    // The content as tall as every row of the folder.
    void FitContent();
    // The rows [first, last) that are on screen now.
    void VisibleRows(int& first, int& last) const;
    void Place(int firstRow, int lastRow);
    void Dress(GalleryTile& tile);
    void AskThumbnails(int firstRow, int lastRow);
    Routine LoadThumbnail(int entry, std::uint64_t generation);
    void Finish(const std::optional<std::filesystem::path>& picked);

    Chosen chosen_;
    std::function<void()> menuBack_;
    std::filesystem::path current_;
    std::vector<std::filesystem::path> history_;
    std::vector<GalleryEntry> entries_;
    std::vector<Ref<GalleryTile>> tiles_;
    std::uint64_t generation_ = 0;
    int inFlight_ = 0;
    bool open_ = false;
};

}  // namespace pm
