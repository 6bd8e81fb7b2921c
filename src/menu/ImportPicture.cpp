#include "menu/ImportPicture.h"

#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "board/BoardLayout.h"
#include "board/BoardWidths.h"
#include "localization/PictureNotices.h"
#include "menu/MainMenu.h"
#include "menu/PictureBrowser.h"
#include "menu/ReferenceHolder.h"
#include "platform/app/StateDump.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/Sprite.h"
#include "platform/render/TextureScale.h"
#include "platform/ui/UiCanvasGroup.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "saves/PersistantData.h"
#include "saves/SaveStruct.h"

namespace pm {
namespace {

// The mutex guards the deque; both Post and Take hold it for every access.
struct Inbox {
    std::mutex lock;
    std::deque<std::filesystem::path> files;
};

// Every texture an import made, to tell which are still alive.
std::vector<std::weak_ptr<Texture>>& Imported() {
    static std::vector<std::weak_ptr<Texture>> made;
    return made;
}

Inbox& TheInbox() {
    // A function-local static is built on first use, and C++ makes that initialization
    // thread-safe, so the first Post may come from any thread.
    static Inbox inbox;
    return inbox;
}

// Does nothing when the persistent data or its overlay is absent, so callers need no check of
// their own.
void HideLoading() {
    PersistantData* data = PersistantData::Instance();
    if (GameObject* loading = data ? data->loading.get() : nullptr) {
        loading->SetActive(false);
    }
}

}  // namespace

ImportSize ImportedPictureSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        return {width, height};
    }
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    if (width <= kImportMaxSide && height <= kImportMaxSide) {
        return {width, height};
    }
    constexpr float side = static_cast<float>(kImportMaxSide);
    // The longer side becomes the limit and the other follows the ratio, cut to a whole number. If
    // the limit were 1000, 3000 × 1500 would become 1000 × 500. Squares take the last return,
    // where a ratio of 1 gives both sides the limit.
    if (width > height) {
        return {kImportMaxSide, static_cast<int>(side / ratio)};
    }
    return {static_cast<int>(ratio * side), kImportMaxSide};
}

std::optional<std::string> ImportRefusal(int width, int height) {
    if (width >= 1 && height >= 1 && !BoardRefusal(width, height, kMinDevision)) {
        return std::nullopt;
    }
    // The player hears which way the picture is wrong: the board's own reason names numbers and
    // a cut the player has not chosen yet.
    // (A strip the resize made 0 pixels across one way is the extreme of too wide or too tall.)
    const char* tooWide = "This picture is too wide to cut into pieces.";
    const char* tooTall = "This picture is too tall to cut into pieces.";
    if (height < 1) {
        return tooWide;
    }
    if (width < 1) {
        return tooTall;
    }
    const int rows = BoardRows(width, height, kMinDevision);
    // A picture narrower than the cut has no rows at all: they are told by its shape.
    const double rowsByShape = kMinDevision * static_cast<double>(height) / width;
    if (rows > kMaxBoardRows || (rows < 1 && rowsByShape > kMaxBoardRows)) {
        return tooTall;
    }
    if (rows < 1 && width >= kMinDevision * kMinCellPixels) {
        return tooWide;
    }
    return "This picture is too small to cut into pieces.";
}

namespace ImportInbox {

void Post(std::filesystem::path path) {
    Inbox& inbox = TheInbox();
    const std::lock_guard<std::mutex> held(inbox.lock);
    // The lock covers only the queue change; decoding happens after Take has returned, so a poster
    // never waits for it.
    inbox.files.push_back(std::move(path));
}

// Hands out paths in the order they were posted, and nullopt at once when none waits.
std::optional<std::filesystem::path> Take() {
    Inbox& inbox = TheInbox();
    const std::lock_guard<std::mutex> held(inbox.lock);
    if (inbox.files.empty()) {
        return std::nullopt;
    }
    std::filesystem::path path = std::move(inbox.files.front());
    inbox.files.pop_front();
    return path;
}

}  // namespace ImportInbox

bool GalleryCallback(MainMenu& menu, const std::optional<std::filesystem::path>& path) {
    if (!path) {
        HideLoading();
        return false;
    }
    PersistantData* data = PersistantData::Instance();
    const auto cancel = [&](const std::string& why, const char* words) {
        Log::Info("import of " + path->string() + " cancelled: " + why);
        HideLoading();
        if (data) {
            data->InfoBox(words);
        }
        return false;
    };
    std::string reason;
    std::optional<ImageSizeLimit> tooLarge;
    // Decoded at no less than the import keeps, so a panorama never costs its full size.
    std::optional<ReducedImage> decoded = DecodeImageFileReduced(*path, kImportMaxSide, &reason, &tooLarge);
    if (!decoded || decoded->texture.empty()) {
        return cancel(reason,
                      UnreadablePictureNotice(decoded ? std::nullopt : tooLarge).data());  // a literal
    }
    // The rule's size comes from the picture as stored (and shown upright), not from the decoder's
    // reduction of it.
    const ImportSize size = ImportedPictureSize(decoded->sourceWidth, decoded->sourceHeight);
    if (const std::optional<std::string> refusal = ImportRefusal(size.width, size.height)) {
        return cancel(std::to_string(decoded->sourceWidth) + "x" + std::to_string(decoded->sourceHeight) +
                          ", imported at " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                          ": " + *refusal,
                      refusal->c_str());
    }
    // The board is cut from an opaque picture.
    Texture picture = std::move(decoded->texture);
    if (picture.format() != TextureFormat::RGB24) {
        picture = TextureScale::Flattened(picture, kPictureBackdrop);
    }
    if (size.width != picture.width() || size.height != picture.height()) {
        TextureScale::Bilinear(picture, size.width, size.height);
    }
    picture.name = path->stem().string();
    auto texture = std::make_shared<Texture>(std::move(picture));
    Imported().push_back(texture);
    std::shared_ptr<Sprite> sprite =
        Sprite::Create(texture, PixelRect{0, 0, texture->width(), texture->height()}, {0.5f, 0.5f});
    HideLoading();
    if (data) {
        data->texutre = texture;
        data->savedCategory = SavedCategory::Imported;
    }
    // The previous import is let go here: only the latest imported picture stays.
    menu.proceduralTexture = texture;
    // A picture may arrive on any panel (a file dropped on the window): the shape panel steps
    // aside at once, so the picture panel is the only one shown.
    if (ui::CanvasGroup* shapes = menu.puzzleTypePanel; shapes && shapes->gameObject().activeSelf()) {
        shapes->alpha = 0.0f;
        shapes->gameObject().SetActive(false);
    }
    // A file dropped while the browser shows: the browser gives way to the picture.
    if (menu.pictureBrowser) {
        menu.pictureBrowser->Dismiss();
    }
    menu.ActivateSelectedPanel(std::move(sprite));
    return true;
}

void AddImportDumpSection() {
    // The lambda captures nothing and looks up its objects on each dump, so it holds no pointer
    // that could outlive a scene.
    StateDump::AddSection("import", []() -> nlohmann::json {
        nlohmann::json alive = nlohmann::json::array();
        for (const std::weak_ptr<Texture>& made : Imported()) {
            // Imports that have been released fail to lock and are left out, so the list shows
            // what is still held.
            if (std::shared_ptr<Texture> t = made.lock()) {
                alive.push_back({{"name", t->name}, {"width", t->width()}, {"height", t->height()}});
            }
        }
        nlohmann::json out{{"alive", alive}};
        if (PersistantData* data = PersistantData::Instance()) {
            out["savedCategory"] = static_cast<int>(data->savedCategory);
        }
        ReferenceHolder* refs = ReferenceHolder::Instance();
        const Sprite* shown = refs && refs->SelectedImage ? refs->SelectedImage->sprite.get() : nullptr;
        if (shown != nullptr && shown->texture) {
            out["selected"] = {
                {"name", shown->texture->name}, {"width", shown->rect.w}, {"height", shown->rect.h}};
        }
        return out;
    });
}

void OpenCamera(MainMenu& /*menu*/) {
    // Denied: the overlay goes and no picker opens.
    HideLoading();
}

void ImportReceiver::Update() {
    MainMenu* menu = MainMenu::Instance();
    if (menu == nullptr) {
        return;
    }
    // Without a menu this is not reached, so files stay queued until one exists. Taking one per
    // update spreads several dropped files over several frames.
    if (std::optional<std::filesystem::path> path = ImportInbox::Take()) {
        GalleryCallback(*menu, path);
    }
}

void ImageSizeSet::Start() {
    if (useAspectRatio) {
        WithAspectRatio();
    } else {
        Regular();
    }
}

void ImageSizeSet::Regular() {
    ui::UiRect* rect = gameObject().GetComponent<ui::UiRect>();
    const Sprite* s = image ? image->sprite.get() : nullptr;
    if (!rect || !s || s->rect.w <= 0 || s->rect.h <= 0) {
        return;
    }
    const float c = static_cast<float>(s->rect.h) / static_cast<float>(s->rect.w);
    const glm::vec2 size = rect->rect().size();
    // Fits the picture to the widget's own current size. From 400 × 400, an 800 × 600 picture (c =
    // 0.75) gives 400 × 300, and a 600 × 800 one gives 300 × 400.
    rect->sizeDelta = c < 1.0f ? glm::vec2{size.x, c * size.x} : glm::vec2{size.x / c, size.y};
}

// Fits the picture inside the parent's rectangle instead of the widget's own, so it needs a parent
// with a UiRect and otherwise changes nothing.
void ImageSizeSet::WithAspectRatio() {
    ui::UiRect* rect = gameObject().GetComponent<ui::UiRect>();
    const Sprite* s = image ? image->sprite.get() : nullptr;
    Transform* parent = gameObject().transform().parent();
    ui::UiRect* box = parent ? parent->gameObject().GetComponent<ui::UiRect>() : nullptr;
    if (!rect || !box || !s || s->rect.w <= 0 || s->rect.h <= 0) {
        return;
    }
    const float aspect = static_cast<float>(s->rect.w) / static_cast<float>(s->rect.h);
    const glm::vec2 room = box->rect().size();
    // Full width is tried first, and full height replaces it if that is too tall. In a 400 × 300
    // room, aspect 2 gives 400 × 200; aspect 0.75 would need a height of 533, so it becomes 225 ×
    // 300.
    glm::vec2 size{room.x, room.x / aspect};
    if (size.y > room.y) {
        size = {room.y * aspect, room.y};
    }
    // With both anchors at the parent's centre, sizeDelta is the widget's size itself and not an
    // offset from the parent's.
    rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect->sizeDelta = size;
}

}  // namespace pm
