// The catalogue on the menu: one button per category, the picture list of the open category
// with its coin lock, picture items with their stars and advertisement locks, and the popups
// they open.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Popup.h"
#include "platform/core/Component.h"
#include "platform/render/Sprite.h"
#include "platform/ui/UiEvents.h"
#include "play/SavedLists.h"
#include "saves/Catalogue.h"

namespace pm {

namespace ui {
class Image;
class RawImage;
class ScrollRect;
class Text;
class UiRect;
}  // namespace ui

class Star;

// A small copy of a catalogue picture, made once per run and shared by every widget that shows
// it (covers and list items never draw the full picture). Null when the picture cannot be read.
std::shared_ptr<Sprite> Thumbnail(const std::shared_ptr<PictureSource>& picture);
inline constexpr int kThumbnailSide = 320;
// The middle of `sprite` cut to width / height = `aspect` (the same texture, no copy), so a cover
// fills its frame without being stretched.
std::shared_ptr<Sprite> Cropped(const std::shared_ptr<Sprite>& sprite, float aspect);

// Shows the text of `key` in the player's language on `text` (the key itself where the table has
// no entry), and keeps the key for later language switches.
void ShowLocalized(ui::Text& text, const std::string& key);

// The templates the grid and the lists are made from (set by the menu scene).
struct CatalogueTemplates {
    ObjectTemplate categoryButton;
    ObjectTemplate scrollImageItem;
};

class CategoryScroll : public Component {
public:
    std::shared_ptr<ImageCategory> imageCategory;
    GameObject* lockObject = nullptr;
    ui::Text* _price = nullptr;
    GameObject* Content = nullptr;
    ui::ScrollRect* scrollRect = nullptr;

    void CheckLock();

protected:
    void Start() override { CheckLock(); }
};

class CategoryButton : public Component, public ui::IPointerClickHandler {
public:
    ui::Image* previewImage1 = nullptr;
    ui::Image* previewImage2 = nullptr;
    GameObject* categoryScroll = nullptr;
    std::shared_ptr<ImageCategory> CategoryData;
    ui::Text* categoryNameText = nullptr;
    CategoryScroll* _categoryInstance = nullptr;
    GameObject* _dolarObject = nullptr;
    ui::Text* _price = nullptr;
    // Width / height of the two cover frames (the covers are cropped to fill them).
    float coverAspect1 = 1.0f;
    float coverAspect2 = 1.0f;
    GameObject* NewObj = nullptr;
    GameObject* NewObjTag = nullptr;
    // The picture items are made from this.
    ObjectTemplate itemTemplate;

    void Init();
    // Shows the covers cropped to frames of these shapes (width / height): when the button is
    // made, and again when the grid's cells change shape with the window.
    void FitCovers(float aspect1, float aspect2);
    void OnPointerClick(ui::PointerEventData& e) override;
    void Tap();
    // Steps of a tap on a category that is not (or no longer) a preview: fill and open its
    // picture list, hide the grid, mark it active, set the back action and the title.
    void OpenCategory();
    // What a tap on a preview category does: ask the content service for the full pack. Set by
    // the scene that holds the content service; unset, the tap only logs.
    static inline std::function<void(CategoryButton&)> previewTapHandler;
    void PopulateCategory();
    void ClearCategory();
    void ReturnToCategories();
    float GetHorizontalScrollPosition() const;
    void SetHorizontalScrollPosition(float value);

protected:
    void OnEnable() override { Init(); }
};

// Builds the category grid from `holder` into the menu's category list.
void Populate(const DataHolder& holder, const CatalogueTemplates& templates);

// Categories that reached the catalogue after the grid was built (image packs): a button for each
// one without a button yet, after every existing one, in catalogue order. No existing tile is
// moved, remade or reordered. Returns how many were added.
int AddArrivedCategories(const DataHolder& holder, const CatalogueTemplates& templates);
// A press is held or the grid is being dragged or still coasting: the grid must not change now.
bool CategoryGridBusy();

// On the category grid: takes the categories that arrive while the menu shows, at a moment when
// no press or scroll is in progress, so a tap that began on a tile still lands on it and no tile
// moves under the player's finger. A hidden grid takes them at once.
class ArrivingCategories : public Component {
public:
    // The catalogue gained categories (the content service's notification).
    void CatalogueChanged();
    bool pending() const { return pending_; }

protected:
    void Update() override;

private:
    void Flush();
    bool pending_ = false;
};

class ScrollImageItem : public ScrollImage {
public:
    GameObject* _StarContainer = nullptr;
    std::vector<Star*> stars;
    GameObject* lockObj = nullptr;
    ui::Image* Image = nullptr;  // the same widget as the base's _Image

    void AssignStars(int num);
    void OnPointerClick_Handler() override;
    // The preference key of this picture's stars: the name of its texture.
    std::string StarKey() const;

protected:
    void StartStep() override;
};

class LockObj : public Component, public ui::IPointerClickHandler {
public:
    ImageData imageDataItem;

    void OnPointerClick(ui::PointerEventData& e) override;
    void UnlockAction();

protected:
    void Start() override;
};

class UnlockPanel : public Popup<UnlockPanel> {
public:
    std::function<void()> action;

    void Show(std::function<void()> unlock);
    // The watch control: shows a rewarded advertisement and unlocks when it is earned.
    void UnlockButton();
};

class IAPButtonManager : public Component {
public:
    CategoryScroll* categoryScroll = nullptr;

    void OnPackPurchase();
};

class NotEnoguhCoinsPopup : public Popup<NotEnoguhCoinsPopup> {
public:
    void Open() { gameObject().SetActive(true); }
    void Close() { gameObject().SetActive(false); }
};

}  // namespace pm

namespace pm {
// The grid's order for a catalogue whose categories carry a coin price or not (in catalogue
// order): the catalogue indices from the first grid position to the last. Priced ones among the
// first 14 take every second position from the second on; the fifteenth and later categories go
// to the top, the latest first.
std::vector<int> CategoryOrder(const std::vector<bool>& priced);
}  // namespace pm
