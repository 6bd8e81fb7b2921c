// The in-game picture browser over the player's pictures folder: a grid of the folder's
// subfolders and pictures, walked into with a tap and left with "up"; each picture's thumbnail is
// made on a worker once its tile scrolls into view, a few at a time. A tapped picture goes to the
// chooser's callback (the menu's GalleryCallback); a picture it cannot read keeps the browser
// open, so the player can pick another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/World.h"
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

// One entry of the grid: a folder or a picture.
class GalleryTile : public Component {
public:
    enum class Thumbnail { Waiting, Loading, Shown, Unreadable };

    std::filesystem::path path;
    bool folder = false;
    ui::Image* thumbnail = nullptr;
    ui::Text* name = nullptr;
    ui::Button* button = nullptr;
    Thumbnail state = Thumbnail::Waiting;
};

class PictureBrowser : public Component {
public:
    // The chooser's answer: a picture, or nullopt when the player closed the browser. True when
    // the picture was taken (the browser closes); false keeps it open.
    using Chosen = std::function<bool(const std::optional<std::filesystem::path>&)>;

    // Set by the scene.
    GameObject* content = nullptr;             // the grid's content: tiles go here
    ui::UiRect* viewport = nullptr;            // what of the grid is on screen
    ui::ScrollRect* scroll = nullptr;          // scrolled back to the top in each folder
    ui::Text* folderName = nullptr;            // the folder shown (a name, never translated)
    GameObject* upButton = nullptr;            // shown below the first folder
    ui::Text* note = nullptr;                  // an empty or unreadable folder, no pictures folder
    GameObject* limitNote = nullptr;           // shown when the folder holds more than the grid keeps
    ObjectTemplate folderTile;                 // an object with a GalleryTile
    ObjectTemplate pictureTile;                // the same, for a picture
    std::shared_ptr<Sprite> unreadableSprite;  // the tile of a picture that cannot be read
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
    void Choose(GalleryTile& tile);

    const std::filesystem::path& currentFolder() const { return current_; }
    bool isOpen() const { return open_; }
    // Thumbnails asked of the workers and not back yet.
    int thumbnailsInFlight() const { return inFlight_; }

protected:
    void Update() override;

private:
    void Show(const std::filesystem::path& folder);
    void ClearTiles();
    void SetNote(const std::string& text);
    Routine LoadThumbnail(Ref<GalleryTile> tile, std::uint64_t generation);
    bool Visible(GalleryTile& tile) const;
    void Finish(const std::optional<std::filesystem::path>& picked);

    Chosen chosen_;
    std::function<void()> menuBack_;
    std::filesystem::path current_;
    std::vector<std::filesystem::path> history_;
    std::vector<Ref<GalleryTile>> tiles_;
    std::uint64_t generation_ = 0;
    std::uint64_t listedFrame_ = 0;
    int inFlight_ = 0;
    bool open_ = false;
};

}  // namespace pm
