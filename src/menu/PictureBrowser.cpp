#include "menu/PictureBrowser.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "menu/Catalogue.h"
#include "menu/GalleryFolder.h"
#include "menu/MainMenu.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiScrollRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"

namespace pm {
namespace {

// Thumbnails made this run, so a folder walked into again shows them at once. Keyed by the path
// and the file's change time and size, so a picture replaced under the same name is made again.
// Bounded: past the cap the cache starts over.
constexpr std::size_t kCachedThumbnails = 128;

std::unordered_map<std::string, std::shared_ptr<Sprite>>& Cache() {
    static std::unordered_map<std::string, std::shared_ptr<Sprite>> cache;
    return cache;
}

std::string CacheKey(const std::filesystem::path& file) {
    std::error_code ec;
    const auto when = std::filesystem::last_write_time(file, ec);
    const auto size = std::filesystem::file_size(file, ec);
    return file.string() + '\n' + std::to_string(when.time_since_epoch().count()) + '\n' +
           std::to_string(ec ? 0 : size);
}

}  // namespace

void PictureBrowser::Open(Chosen chosen) {
    chosen_ = std::move(chosen);
    history_.clear();
    open_ = true;
    gameObject().SetActive(true);
    // While the browser shows, the back key walks up and finally closes it.
    if (MainMenu* menu = MainMenu::Instance()) {
        menuBack_ = menu->backButtonAction;
        menu->backButtonAction = [this] { Up(); };
    }
    const std::filesystem::path root = rootOverride.empty() ? PicturesFolderFromEnvironment() : rootOverride;
    Show(root);
}

void PictureBrowser::Up() {
    if (history_.empty()) {
        Close();
        return;
    }
    const std::filesystem::path back = std::move(history_.back());
    history_.pop_back();
    Show(back);
}

void PictureBrowser::Close() {
    Finish(std::nullopt);
}

void PictureBrowser::Finish(const std::optional<std::filesystem::path>& picked) {
    if (!open_) {
        return;
    }
    // The chooser may open panels that set the back key themselves: the menu's own comes back
    // first.
    if (MainMenu* menu = MainMenu::Instance()) {
        menu->backButtonAction = menuBack_;
    }
    Chosen chosen = chosen_;
    const bool taken = chosen ? chosen(picked) : true;
    if (picked && !taken) {
        // Not a picture the game can read: the player stays where they were.
        if (MainMenu* menu = MainMenu::Instance()) {
            menu->backButtonAction = [this] { Up(); };
        }
        return;
    }
    open_ = false;
    chosen_ = nullptr;
    ClearTiles();
    gameObject().SetActive(false);
}

void PictureBrowser::Choose(GalleryTile& tile) {
    if (!open_) {
        return;
    }
    if (!tile.folder) {
        Finish(tile.path);
        return;
    }
    // A folder reached through a link is shown under its real path, so a link to a folder above
    // it walks back there instead of growing the path without end.
    std::error_code ec;
    std::filesystem::path target = std::filesystem::canonical(tile.path, ec);
    if (ec) {
        target = tile.path;
    }
    history_.push_back(current_);
    Show(target);
}

void PictureBrowser::ClearTiles() {
    ++generation_;
    inFlight_ = 0;
    for (const Ref<GalleryTile>& tile : tiles_) {
        if (tile) {
            tile->gameObject().SetActive(false);
            World::Current().Destroy(tile->gameObject());
        }
    }
    tiles_.clear();
}

void PictureBrowser::SetNote(const std::string& text) {
    if (!note) {
        return;
    }
    note->gameObject().SetActive(!text.empty());
    if (!text.empty()) {
        ShowLocalized(*note, text);
    }
}

void PictureBrowser::Show(const std::filesystem::path& folder) {
    ClearTiles();
    current_ = folder;
    listedFrame_ = Time::frameCount();
    if (upButton) {
        upButton->SetActive(!history_.empty());
    }
    if (folderName) {
        const std::string name = folder.filename().string();
        folderName->text = name.empty() ? folder.string() : name;
    }
    if (scroll) {
        scroll->SetVerticalNormalizedPosition(1.0f);
    }
    if (limitNote) {
        limitNote->SetActive(false);
    }
    if (folder.empty()) {
        SetNote("No pictures folder was found.");
        return;
    }
    const GalleryListing listing = ListGalleryFolder(folder);
    if (!listing.error.empty()) {
        Log::Info("picture browser: " + folder.string() + ": " + listing.error);
        SetNote(history_.empty() ? "No pictures folder was found." : "This folder cannot be opened.");
        return;
    }
    SetNote(listing.folders.empty() && listing.pictures.empty() ? "No pictures here." : "");
    if (limitNote) {
        limitNote->SetActive(listing.truncated);
    }
    if (!content) {
        return;
    }
    const auto add = [this](const ObjectTemplate& tpl, const std::filesystem::path& path, bool isFolder) {
        if (!tpl) {
            return;
        }
        GameObject& object = World::Current().Instantiate(tpl, &content->transform());
        auto* tile = object.GetComponent<GalleryTile>();
        if (!tile) {
            return;
        }
        tile->path = path;
        tile->folder = isFolder;
        object.SetName(path.filename().string());  // a script reaches an entry by its name
        if (tile->name) {
            tile->name->text = path.filename().string();
        }
        if (tile->button) {
            tile->button->onClick.AddListener([this, ref = Ref<GalleryTile>(tile)] {
                if (GalleryTile* t = ref.get()) {
                    Choose(*t);
                }
            });
        }
        if (!isFolder) {
            auto found = Cache().find(CacheKey(path));
            if (found != Cache().end() && tile->thumbnail) {
                tile->thumbnail->sprite = found->second;
                tile->thumbnail->color = Color::white;
                tile->state = GalleryTile::Thumbnail::Shown;
            }
        }
        tiles_.emplace_back(tile);
    };
    for (const std::filesystem::path& sub : listing.folders) {
        add(folderTile, sub, true);
    }
    for (const std::filesystem::path& picture : listing.pictures) {
        add(pictureTile, picture, false);
    }
}

bool PictureBrowser::Visible(GalleryTile& tile) const {
    auto* rect = tile.gameObject().GetComponent<ui::UiRect>();
    if (!rect || !viewport) {
        return true;
    }
    const ui::RectF seen = viewport->canvasBounds();
    const ui::RectF at = rect->canvasBounds();
    const ui::RectF both = ui::RectF::Intersect(seen, at);
    return both.w > 0.0f && both.h > 0.0f;
}

void PictureBrowser::Update() {
    // New tiles are placed by the next layout pass; until then every tile sits at one spot.
    if (!open_ || Time::frameCount() <= listedFrame_) {
        return;
    }
    for (const Ref<GalleryTile>& ref : tiles_) {
        if (inFlight_ >= maxThumbnailsAtOnce) {
            break;
        }
        GalleryTile* tile = ref.get();
        if (!tile || tile->folder || tile->state != GalleryTile::Thumbnail::Waiting || !Visible(*tile)) {
            continue;
        }
        tile->state = GalleryTile::Thumbnail::Loading;
        ++inFlight_;
        StartCoroutine(LoadThumbnail(ref, generation_));
    }
}

Routine PictureBrowser::LoadThumbnail(Ref<GalleryTile> tile, std::uint64_t generation) {
    const std::filesystem::path file = tile->path;
    const int side = thumbnailSide;
    // Named awaitable, result assigned: the compiler mishandles temporaries with non-trivial
    // destructors inside a co_await initializer.
    RunAsync<std::optional<Texture>> work([file, side] { return MakeGalleryThumbnail(file, side); });
    std::optional<Texture> made;
    made = co_await work;
    if (generation != generation_) {
        co_return;  // the folder changed or the browser closed meanwhile
    }
    --inFlight_;
    GalleryTile* shown = tile.get();
    if (!shown || !shown->thumbnail) {
        co_return;
    }
    if (!made) {
        shown->state = GalleryTile::Thumbnail::Unreadable;
        if (unreadableSprite) {
            // A small faint mark in the middle of the frame, not a picture.
            shown->thumbnail->sprite = unreadableSprite;
            shown->thumbnail->color = Color{0.55f, 0.58f, 0.62f, 0.7f};
            if (auto* rect = shown->thumbnail->gameObject().GetComponent<ui::UiRect>()) {
                rect->SetAnchors({0.32f, 0.32f}, {0.68f, 0.68f});
                rect->sizeDelta = {0.0f, 0.0f};
                rect->anchoredPosition = {0.0f, 0.0f};
            }
        }
        co_return;
    }
    auto texture = std::make_shared<Texture>(std::move(*made));
    texture->name = file.stem().string();
    std::shared_ptr<Sprite> sprite = Sprite::Whole(texture);
    if (Cache().size() >= kCachedThumbnails) {
        Cache().clear();
    }
    Cache()[CacheKey(file)] = sprite;
    shown->thumbnail->sprite = std::move(sprite);
    shown->thumbnail->color = Color::white;
    shown->state = GalleryTile::Thumbnail::Shown;
}

}  // namespace pm
