/*
 * Shows a folder of pictures as a scrolling grid and hands the picked one to a callback. Show
 * turns a folder into entries_, then LateUpdate keeps matching a reused set of tiles to the rows
 * in view and starts LoadThumbnail coroutines for pictures still waiting. Tiles and coroutines
 * refer to entries by index, so whenever entries_ is emptied generation_ goes up, and a late
 * result can tell that its index is stale. Open borrows the menu's back action for Up; Finish
 * gives it back before the chooser runs.
 */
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

// Holds shared pointers, so emptying the cache drops only its own hold: sprites still used by
// entries_ stay alive.
std::unordered_map<std::string, std::shared_ptr<Sprite>>& Cache() {
    static std::unordered_map<std::string, std::shared_ptr<Sprite>> cache;
    return cache;
}

// Neither query throws. If the file cannot be read, the time is the library's error value and the
// size counts as 0, so a key always comes out. The second call overwrites ec, so the check at the
// end speaks for the size alone.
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
    // Moved out before pop_back destroys the element, and popped before Show, which reads history_
    // to decide on the up button. Show itself never adds to history_, so going up leaves no step
    // to return to.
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
    // A copy, because the chooser may call Dismiss, which empties chosen_ while the function is
    // still running. The member stays set for another pick when the answer is false.
    Chosen chosen = chosen_;
    // Without a chooser the pick counts as taken. On a plain close the answer is ignored, since
    // only a refused picture keeps the browser open.
    const bool taken = chosen ? chosen(picked) : true;
    if (picked && !taken) {
        // Not a picture the game can read: the player stays where they were.
        if (MainMenu* menu = MainMenu::Instance()) {
            menu->backButtonAction = [this] { Up(); };
        }
        return;
    }
    Dismiss(false);  // the menu's back action came back before the chooser ran
}

void PictureBrowser::Dismiss(bool restoreBack) {
    if (!open_) {
        return;
    }
    if (MainMenu* menu = MainMenu::Instance(); menu && restoreBack) {
        menu->backButtonAction = menuBack_;
    }
    open_ = false;
    chosen_ = nullptr;
    // Running thumbnail coroutines see the new number and stop without touching inFlight_, which
    // is why the count can be zeroed here.
    ++generation_;
    inFlight_ = 0;
    entries_.clear();
    // The tiles are hidden but kept, so the next Open reuses them instead of instantiating new
    // ones.
    for (const Ref<GalleryTile>& tile : tiles_) {
        if (tile) {
            tile->entry = -1;
            Dress(*tile);
        }
    }
    gameObject().SetActive(false);
}

void PictureBrowser::Choose(int entry) {
    if (!open_ || entry < 0 || entry >= static_cast<int>(entries_.size())) {
        return;
    }
    // A copy, because both ways on from here can clear entries_ while the path is still needed.
    const GalleryEntry chosen = entries_[static_cast<std::size_t>(entry)];
    if (!chosen.folder) {
        Finish(chosen.path);
        return;
    }
    // A folder reached through a link is shown under its real path, so a link to a folder above
    // it walks back there instead of growing the path without end.
    std::error_code ec;
    std::filesystem::path target = std::filesystem::canonical(chosen.path, ec);
    if (ec) {
        target = chosen.path;
    }
    // Must come before Show, which overwrites current_ and shows the up button only when history_
    // has something in it. From Pictures into Trips, history_ holds Pictures, and Up returns
    // there.
    history_.push_back(current_);
    Show(target);
}

// Compares the paths as written, without asking the file system, so a link and its target count as
// different entries.
int PictureBrowser::EntryIndex(const std::filesystem::path& path) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].path == path) {
            return static_cast<int>(i);
        }
    }
    return -1;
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
    ++generation_;  // thumbnails still on their way belong to the folder left
    inFlight_ = 0;
    entries_.clear();
    current_ = folder;
    if (upButton) {
        upButton->SetActive(!history_.empty());
    }
    if (folderName) {
        // A root such as "/" has no last part, so its whole path is shown instead.
        const std::string name = folder.filename().string();
        folderName->text = name.empty() ? folder.string() : name;
    }
    if (limitNote) {
        limitNote->SetActive(false);
    }
    if (folder.empty()) {
        SetNote("No pictures folder was found.");
    } else if (const GalleryListing listing = ListGalleryFolder(folder); !listing.error.empty()) {
        Log::Info("picture browser: " + folder.string() + ": " + listing.error);
        // With no history this is the folder the browser opened on, so a failure there reads as
        // having no pictures folder at all.
        SetNote(history_.empty() ? "No pictures folder was found." : "This folder cannot be opened.");
    } else {
        SetNote(listing.folders.empty() && listing.pictures.empty() ? "No pictures here." : "");
        if (limitNote) {
            limitNote->SetActive(listing.truncated);
        }
        for (const std::filesystem::path& sub : listing.folders) {
            // Subfolders come before pictures, and their state is Shown from the start because
            // they never need a thumbnail.
            entries_.push_back({sub, true, GalleryEntry::Thumbnail::Shown, nullptr});
        }
        for (const std::filesystem::path& picture : listing.pictures) {
            GalleryEntry entry{picture, false, GalleryEntry::Thumbnail::Waiting, nullptr};
            // A cached picture starts out as Shown, so AskThumbnails passes over it and no worker
            // is used.
            if (auto found = Cache().find(CacheKey(picture)); found != Cache().end()) {
                entry.state = GalleryEntry::Thumbnail::Shown;
                entry.sprite = found->second;
            }
            entries_.push_back(std::move(entry));
        }
    }
    // The view starts at the top.
    FitContent();
    if (auto* rect = content ? content->GetComponent<ui::UiRect>() : nullptr) {
        rect->anchoredPosition = {rect->anchoredPosition.x, 0.0f};
    }
    if (scroll) {
        scroll->StopMovement();
    }
    // An index from the previous folder would name a different entry here, so all tiles are freed
    // before Place hands them out again.
    for (const Ref<GalleryTile>& tile : tiles_) {
        if (tile) {
            tile->entry = -1;
        }
    }
    int first = 0;
    int last = 0;
    VisibleRows(first, last);
    Place(first, last);
}

// The row count rounds up: 7 entries in 3 columns give (7 + 2) / 3 = 3 rows. With the default
// sizes the height is 10 + 30 + 3 * 380 + 2 * 24 = 1228. An empty folder gets 0, without padding.
void PictureBrowser::FitContent() {
    if (auto* rect = content ? content->GetComponent<ui::UiRect>() : nullptr) {
        const int rows =
            (static_cast<int>(entries_.size()) + std::max(1, columns) - 1) / std::max(1, columns);
        const float height = rows == 0 ? 0.0f
                                       : topPadding + bottomPadding + static_cast<float>(rows) * cellSize.y +
                                             static_cast<float>(rows - 1) * spacing.y;
        rect->sizeDelta = {rect->sizeDelta.x, height};
    }
}

// The entries and their indices don't change, so generation_ stays as it is and thumbnails being
// loaded still arrive.
void PictureBrowser::LayOutAgain() {
    FitContent();
    if (auto* rect = content ? content->GetComponent<ui::UiRect>() : nullptr) {
        // No further down than the new grid reaches.
        const float view = viewport ? viewport->rect().h : 0.0f;
        const float furthest = std::max(0.0f, rect->sizeDelta.y - view);
        // With a content height of 1228 and a view of 800 the furthest position is 428, so a
        // scroll of 600 is pulled back to 428.
        rect->anchoredPosition.y = std::clamp(rect->anchoredPosition.y, 0.0f, furthest);
    }
    int first = 0;
    int last = 0;
    VisibleRows(first, last);
    Place(first, last);
}

void PictureBrowser::VisibleRows(int& first, int& last) const {
    const int count = static_cast<int>(entries_.size());
    const int rows = (count + std::max(1, columns) - 1) / std::max(1, columns);
    // Kept at 1 or more, so odd sizes cannot cause a division by zero.
    const float pitch = std::max(1.0f, cellSize.y + spacing.y);
    auto* rect = content ? content->GetComponent<ui::UiRect>() : nullptr;
    // The content is pinned at its top: scrolled down, its position grows.
    const float offset = rect ? std::max(0.0f, rect->anchoredPosition.y) : 0.0f;
    const float view = viewport ? viewport->rect().h : cellSize.y * 4.0f;
    // With the default pitch of 404, an offset of 900 and a view of 800, first is 890 / 404 = 2
    // and last is 1690 / 404 + 1 = 5, so rows 2 to 4 show. Clamping first to rows also keeps the
    // bounds of the next clamp in order.
    first = std::clamp(static_cast<int>((offset - topPadding) / pitch), 0, rows);
    last = std::clamp(static_cast<int>((offset + view - topPadding) / pitch) + 1, first, rows);
}

void PictureBrowser::Place(int firstRow, int lastRow) {
    if (!content || !tileTemplate) {
        return;
    }
    const int cols = std::max(1, columns);
    // A row more on either side, so a fling never shows a gap before the tiles follow.
    const int from = std::max(0, firstRow - 1) * cols;
    const int to = std::min(static_cast<int>(entries_.size()), (lastRow + 1) * cols);
    const std::size_t wanted = static_cast<std::size_t>(std::max(0, to - from));
    while (tiles_.size() < wanted) {
        GameObject& object = World::Current().Instantiate(tileTemplate, &content->transform());
        auto* tile = object.GetComponent<GalleryTile>();
        if (!tile) {
            return;
        }
        if (tile->button) {
            // The entry is read at the moment of the click, not captured, because the same tile
            // shows different entries as the grid scrolls.
            tile->button->onClick.AddListener([this, ref = Ref<GalleryTile>(tile)] {
                if (GalleryTile* t = ref.get()) {
                    Choose(t->entry);
                }
            });
        }
        tiles_.emplace_back(tile);
    }
    // Tiles keep the entry they show where they can, so a scroll moves few of them.
    std::vector<bool> covered(wanted, false);
    std::vector<GalleryTile*> free;
    for (const Ref<GalleryTile>& ref : tiles_) {
        GalleryTile* tile = ref.get();
        if (!tile) {
            continue;
        }
        // The first tile on an index keeps it; duplicates and tiles outside the range are freed.
        // Moving from entries 3-17 to 6-20 frees only the tiles of 3, 4 and 5, which then take 18,
        // 19 and 20.
        if (tile->entry >= from && tile->entry < to &&
            !covered[static_cast<std::size_t>(tile->entry - from)]) {
            covered[static_cast<std::size_t>(tile->entry - from)] = true;
        } else {
            tile->entry = -1;
            free.push_back(tile);
        }
    }
    std::size_t next = 0;
    for (int i = from; i < to && next < free.size(); ++i) {
        if (!covered[static_cast<std::size_t>(i - from)]) {
            free[next++]->entry = i;
        }
    }
    // Tiles left without an entry are hidden by Dress. For unchanged ones it stops early, which
    // keeps this affordable in every frame.
    for (const Ref<GalleryTile>& ref : tiles_) {
        if (GalleryTile* tile = ref.get()) {
            Dress(*tile);
        }
    }
}

void PictureBrowser::Dress(GalleryTile& tile) {
    GameObject& object = tile.gameObject();
    if (tile.entry < 0 || tile.entry >= static_cast<int>(entries_.size())) {
        object.SetActive(false);
        tile.dressedEntry_ = -1;
        return;
    }
    const GalleryEntry& entry = entries_[static_cast<std::size_t>(tile.entry)];
    const int cols = std::max(1, columns);
    const int row = tile.entry / cols;
    const int col = tile.entry % cols;
    // Done before the early return below, so a new cell size or column count moves even tiles
    // whose picture is unchanged. Entry 7 in 3 columns is row 2, column 1, at x = 324 and y = -(10
    // + 2 * 404) = -818.
    if (auto* rect = object.GetComponent<ui::UiRect>()) {
        rect->SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
        rect->pivot = {0.0f, 1.0f};
        rect->sizeDelta = cellSize;
        rect->anchoredPosition = {static_cast<float>(col) * (cellSize.x + spacing.x),
                                  -(topPadding + static_cast<float>(row) * (cellSize.y + spacing.y))};
    }
    object.SetActive(true);
    // All three must match: the same index means another picture in a new folder, and a finished
    // thumbnail changes only the state.
    if (tile.dressedEntry_ == tile.entry && tile.dressedState_ == entry.state &&
        tile.dressedGeneration_ == generation_) {
        return;
    }
    tile.dressedEntry_ = tile.entry;
    tile.dressedState_ = entry.state;
    tile.dressedGeneration_ = generation_;
    const std::string name = entry.path.filename().string();
    object.SetName(name);  // a script reaches an entry by its name
    if (tile.name) {
        tile.name->text = name;
    }
    ui::Image* image = tile.thumbnail;
    if (!image) {
        return;
    }
    // Where the picture or mark sits in the frame: a thumbnail fills it, marks keep to the middle.
    glm::vec2 lo{0.0f, 0.0f};
    glm::vec2 hi{1.0f, 1.0f};
    glm::vec2 inset{10.0f, 10.0f};
    if (entry.folder) {
        image->sprite = folderSprite;
        image->color = folderColor;
        lo = {0.2f, 0.16f};
        hi = {0.8f, 0.84f};
        inset = {0.0f, 0.0f};
    } else if (entry.state == GalleryEntry::Thumbnail::Shown && entry.sprite) {
        image->sprite = entry.sprite;
        // Resets the tint that a reused tile may have kept from a folder or a mark.
        image->color = Color::white;
    } else if (entry.state == GalleryEntry::Thumbnail::Unreadable) {
        image->sprite = unreadableSprite;
        image->color = unreadableColor;
        lo = {0.32f, 0.32f};
        hi = {0.68f, 0.68f};
        inset = {0.0f, 0.0f};
    } else {
        image->sprite = waitingSprite;
        image->color = waitingColor;
    }
    if (auto* rect = image->gameObject().GetComponent<ui::UiRect>()) {
        rect->SetAnchors(lo, hi);
        rect->pivot = {0.5f, 0.5f};
        rect->sizeDelta = -2.0f * inset;
        rect->anchoredPosition = {0.0f, 0.0f};
    }
}

// Takes only rows really in view, not the spare ones Place adds. With 9 pictures waiting and a
// limit of 4, four start now and the others in later frames as places come free.
void PictureBrowser::AskThumbnails(int firstRow, int lastRow) {
    const int cols = std::max(1, columns);
    const int to = std::min(static_cast<int>(entries_.size()), lastRow * cols);
    for (int i = firstRow * cols; i < to && inFlight_ < maxThumbnailsAtOnce; ++i) {
        GalleryEntry& entry = entries_[static_cast<std::size_t>(i)];
        if (entry.folder || entry.state != GalleryEntry::Thumbnail::Waiting) {
            continue;
        }
        // Set before the coroutine starts, so the next frame doesn't ask for the same picture
        // again.
        entry.state = GalleryEntry::Thumbnail::Loading;
        ++inFlight_;
        StartCoroutine(LoadThumbnail(i, generation_));
    }
}

void PictureBrowser::LateUpdate() {
    if (!open_) {
        return;
    }
    int first = 0;
    int last = 0;
    VisibleRows(first, last);
    Place(first, last);
    AskThumbnails(first, last);
}

Routine PictureBrowser::LoadThumbnail(int index, std::uint64_t generation) {
    // Path and side are copied, since entries_ may be rebuilt during the wait and the worker must
    // not read the browser's members.
    const std::filesystem::path file = entries_[static_cast<std::size_t>(index)].path;
    const int side = thumbnailSide;
    // Named awaitable, result assigned: the compiler mishandles temporaries with non-trivial
    // destructors inside a co_await initializer.
    RunAsync<std::optional<Texture>> work([file, side] { return MakeGalleryThumbnail(file, side); });
    std::optional<Texture> made;
    made = co_await work;
    // Returns before the decrement: Show and Dismiss have already zeroed inFlight_, and lowering
    // it again would let too many loads start.
    if (generation != generation_ || index >= static_cast<int>(entries_.size())) {
        co_return;  // the folder changed or the browser closed meanwhile
    }
    --inFlight_;
    // Looked up only after the wait, as an earlier reference could dangle once entries_ changed.
    GalleryEntry& entry = entries_[static_cast<std::size_t>(index)];
    if (!made) {
        // Failures are not cached, so the picture is tried again when its folder is next shown.
        entry.state = GalleryEntry::Thumbnail::Unreadable;
        co_return;
    }
    auto texture = std::make_shared<Texture>(std::move(*made));
    texture->name = file.stem().string();
    entry.sprite = Sprite::Whole(texture);
    entry.state = GalleryEntry::Thumbnail::Shown;
    if (Cache().size() >= kCachedThumbnails) {
        Cache().clear();
    }
    Cache()[CacheKey(file)] = entry.sprite;
}

}  // namespace pm
