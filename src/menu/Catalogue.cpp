/*
 * Builds the menu's grid of category tiles and the picture list behind each tile, and handles
 * buying, unlocking and starring what they show. Populate makes the whole grid from the data
 * holder, while ArrivingCategories later adds new categories when nobody is touching it. A tap on
 * a tile fills the one shared picture list through PopulateCategory, and the back action empties
 * it again. Locks, purchases and stars are kept as integer preferences, so the tiles and items
 * read their state from there whenever they are set up. The single instances are looked up at each
 * use and may be null, in which case the step is skipped.
 */
#include "menu/Catalogue.h"

#include <algorithm>

#include <glm/geometric.hpp>
#include <unordered_map>

#include "ads/AdManager.h"
#include "localization/Localization.h"
#include "localization/LocalizationComponent.h"
#include "menu/MainMenu.h"
#include "menu/ReferenceHolder.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/io/Preferences.h"
#include "platform/render/TextureScale.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiScrollRect.h"
#include "platform/ui/UiText.h"
#include "play/GameOverPresentation.h"
#include "saves/PersistantData.h"

namespace pm {

// Scales each picture once and then answers from the table for the rest of the run. A source that
// yields no texture is remembered with a null sprite, so it is not asked again.
std::shared_ptr<Sprite> Thumbnail(const std::shared_ptr<PictureSource>& picture) {
    // Each entry keeps its source alive, so no later source can take a freed one's address.
    struct Made {
        std::shared_ptr<PictureSource> source;
        std::shared_ptr<Sprite> sprite;
    };
    static std::unordered_map<const PictureSource*, Made> made;
    if (!picture) {
        return nullptr;
    }
    auto found = made.find(picture.get());
    if (found != made.end()) {
        return found->second.sprite;
    }
    std::shared_ptr<Sprite> sprite;
    if (std::shared_ptr<Texture> full = picture->texture()) {
        sprite = Sprite::Whole(std::make_shared<Texture>(TextureScale::ScaledToFit(*full, kThumbnailSide)));
    }
    made.emplace(picture.get(), Made{picture, sprite});
    return sprite;
}

// The key is written to the widget first, so it stays readable if there is no translation or no
// LocalizationComponent. _CustomKey is set before DynamicKey refreshes, or the first refresh would
// take its key from the widget's text instead.
void ShowLocalized(ui::Text& text, const std::string& key) {
    text.text = key;
    if (auto* component = text.gameObject().GetComponent<LocalizationComponent>()) {
        component->_CustomKey = true;
        Localization::DynamicKey(text, key);
    }
}

// Cuts the longer direction evenly on both sides until the sprite has the wanted width-to-height
// ratio. A 200 by 100 sprite at aspect 1 becomes 100 by 100 with x moved by 50. The result shares
// the texture, and a null sprite, an empty rectangle or a non-positive aspect returns the input
// unchanged.
std::shared_ptr<Sprite> Cropped(const std::shared_ptr<Sprite>& sprite, float aspect) {
    if (!sprite || sprite->rect.w <= 0 || sprite->rect.h <= 0 || aspect <= 0.0f) {
        return sprite;
    }
    PixelRect r = sprite->rect;
    const float own = static_cast<float>(r.w) / static_cast<float>(r.h);
    if (own > aspect) {
        // Truncation could give 0 for a very narrow aspect, so at least one pixel is kept.
        const int w = std::max(1, static_cast<int>(static_cast<float>(r.h) * aspect));
        r.x += (r.w - w) / 2;
        r.w = w;
    } else {
        const int h = std::max(1, static_cast<int>(static_cast<float>(r.w) / aspect));
        r.y += (r.h - h) / 2;
        r.h = h;
    }
    return Sprite::Create(sprite->texture, r);
}

namespace {

void ShowCover(ui::Image* image, const std::shared_ptr<PictureSource>& picture, float aspect) {
    if (image) {
        image->sprite = Cropped(Thumbnail(picture), aspect);
        image->preserveAspect = true;
    }
}

void ShowPicture(ui::Image* image, const std::shared_ptr<PictureSource>& picture) {
    if (image) {
        image->sprite = Thumbnail(picture);
        image->preserveAspect = true;
        // A picture without a thumbnail leaves a faint white box in its place.
        image->color = image->sprite ? Color{1.0f, 1.0f, 1.0f, 1.0f} : Color{1.0f, 1.0f, 1.0f, 0.1f};
    }
}

void DestroyChildren(GameObject* content) {
    if (!content) {
        return;
    }
    Transform& t = content->transform();
    // Destruction waits for the end of the frame, so the child count holds still during this loop
    // and every index is reached. The old children are therefore still present when new ones are
    // added in the same frame.
    for (int i = 0; i < t.childCount(); ++i) {
        World::Current().Destroy(t.GetChild(i)->gameObject());
    }
}

// Only the value 1 counts as set, and an empty key is never set.
bool PrefSet(const std::string& key) {
    return !key.empty() && Preferences::Instance().GetInt(key, 0) == 1;
}

void SetTitle(const std::string& key) {
    ReferenceHolder* refs = ReferenceHolder::Instance();
    if (refs && refs->ScreenTitle) {
        ShowLocalized(*refs->ScreenTitle, key);
    }
}

}  // namespace

// Returns catalogue indices in display order. Among the first 14, priced categories are moved up
// to positions 1, 3, 5 and so on, so they alternate with the others. With only the third and
// fourth of four priced, the result is 0, 2, 1, 3.
std::vector<int> CategoryOrder(const std::vector<bool>& priced) {
    std::vector<int> order;
    int slot = 1;
    for (int i = 1; i <= static_cast<int>(priced.size()); ++i) {
        const int index = i - 1;
        order.push_back(index);
        // Slots are zero-based and i is one-based, so i > slot means enough entries are already
        // placed for the insertion to be in range. A priced category that comes too early stays
        // where it is and uses up no slot.
        if (i <= 14 && i > slot && priced[static_cast<std::size_t>(index)]) {
            order.pop_back();
            order.insert(order.begin() + slot, index);
            slot += 2;
        } else if (i >= 15) {
            // From the fifteenth on, each category goes to the very front, priced or not, so the
            // last one leads: 16 unpriced categories start 15, 14, 0, 1.
            order.pop_back();
            order.insert(order.begin(), index);
        }
    }
    return order;
}

namespace {

// One category's button, made from the template as the last child of the grid's container and
// appended to the menu's list (which keeps catalogue order). Null when the template has no
// CategoryButton.
CategoryButton* MakeButton(MainMenu& menu, ReferenceHolder& refs, GameObject& container,
                           const std::shared_ptr<ImageCategory>& category,
                           const CatalogueTemplates& templates) {
    GameObject& object = World::Current().Instantiate(templates.categoryButton, &container.transform());
    CategoryButton* button = object.GetComponent<CategoryButton>();
    if (!button) {
        World::Current().Destroy(object);
        return nullptr;
    }
    object.SetName(category->name);
    menu.categoryButtons.push_back(button);
    // The category must be set before FitCovers and Init, since both return at once without it.
    button->CategoryData = category;
    button->categoryScroll = refs.CategoryObj;
    button->itemTemplate = templates.scrollImageItem;
    button->FitCovers(button->coverAspect1, button->coverAspect2);
    if (button->categoryNameText) {
        ShowLocalized(*button->categoryNameText, category->name);
    }
    button->Init();
    return button;
}

GameObject* GridContainer(ReferenceHolder* refs) {
    return refs && refs->CategoryScroll ? refs->CategoryScroll->Content : nullptr;
}

}  // namespace

void Populate(const DataHolder& holder, const CatalogueTemplates& templates) {
    MainMenu* menu = MainMenu::Instance();
    ReferenceHolder* refs = ReferenceHolder::Instance();
    GameObject* container = GridContainer(refs);
    if (!menu || !container || !templates.categoryButton) {
        return;
    }
    // Built once per menu start; tiles made before it (a pack that arrived first) are replaced.
    Transform& tiles = container->transform();
    // Each tile is detached before it is destroyed. Destruction is deferred, so without the
    // detaching the child count would never fall and the loop would not end.
    while (tiles.childCount() > 0) {
        GameObject& old = tiles.GetChild(0)->gameObject();
        old.transform().SetParent(nullptr, false);
        World::Current().Destroy(old);
    }
    // Emptied along with the grid, so that positions in this list match positions in `priced`
    // below.
    menu->categoryButtons = {};
    std::vector<bool> priced;
    for (const std::shared_ptr<ImageCategory>& category : holder.imageCategories) {
        // A null category or a template without a CategoryButton adds to neither list, which keeps
        // the two in step and makes the indices from CategoryOrder valid for categoryButtons.
        if (category && MakeButton(*menu, *refs, *container, category, templates)) {
            priced.push_back(!category->inAppId.empty());
        }
    }
    // The sibling order: every button taken out and put back in grid order.
    const std::vector<int> order = CategoryOrder(priced);
    // Each button rejoins as the last child, so after one pass the children stand in the order of
    // the list. categoryButtons itself is not reordered.
    for (int index : order) {
        Transform& t = menu->categoryButtons[static_cast<std::size_t>(index)]->gameObject().transform();
        t.SetParent(nullptr, false);
        t.SetParent(&container->transform(), false);
    }
}

bool CategoryGridBusy() {
    const Input& input = World::Current().input();
    // Any touch or held button counts, wherever it is on the screen.
    if (input.touchCount() > 0 || input.GetMouseButton(0)) {
        return true;
    }
    ReferenceHolder* refs = ReferenceHolder::Instance();
    const ui::ScrollRect* scroll = refs && refs->CategoryScroll ? refs->CategoryScroll->scrollRect : nullptr;
    // Coasting after a fling counts until it is down to a crawl (a few canvas units a second).
    constexpr float kCoastingSpeed = 5.0f;
    return scroll && (scroll->isDragging() || glm::length(scroll->velocity()) > kCoastingSpeed);
}

int AddArrivedCategories(const DataHolder& holder, const CatalogueTemplates& templates) {
    MainMenu* menu = MainMenu::Instance();
    ReferenceHolder* refs = ReferenceHolder::Instance();
    GameObject* container = GridContainer(refs);
    if (!menu || !container || !templates.categoryButton) {
        return 0;
    }
    int added = 0;
    for (const std::shared_ptr<ImageCategory>& category : holder.imageCategories) {
        // Categories are matched by shared object, not by name, so calling this again adds nothing
        // twice. New tiles go to the end and skip CategoryOrder, which leaves the tiles already
        // shown where they are.
        const bool shown =
            std::any_of(menu->categoryButtons.begin(), menu->categoryButtons.end(),
                        [&](const CategoryButton* b) { return b && b->CategoryData == category; });
        if (category && !shown && MakeButton(*menu, *refs, *container, category, templates)) {
            ++added;
        }
    }
    return added;
}

void ArrivingCategories::CatalogueChanged() {
    pending_ = true;
    // A grid that is not on screen has no tile under a finger: it takes the categories now.
    if (!isActiveAndEnabled()) {
        Flush();
    }
}

void ArrivingCategories::Flush() {
    PersistantData* data = PersistantData::Instance();
    // Without the saved data the request stays pending, and Update tries again on later frames.
    if (!pending_ || !data) {
        return;
    }
    pending_ = false;
    CatalogueTemplates templates;
    templates.categoryButton = data->dataHolder.categoryButtonTemplate;
    templates.scrollImageItem = data->dataHolder.scrollImageItemTemplate;
    AddArrivedCategories(data->dataHolder, templates);
}

void ArrivingCategories::Update() {
    if (pending_ && !CategoryGridBusy()) {
        Flush();
    }
}

void CategoryButton::Init() {
    if (!CategoryData) {
        return;
    }
    const ImageCategory& c = *CategoryData;
    // The price shows only for a category that is sold, locked and not yet bought. OnPackPurchase
    // sets the preference read here and then calls Init again to take the tag away.
    const bool showPrice = !c.inAppId.empty() && c.locked && !PrefSet(c.inAppId);
    if (_dolarObject) {
        _dolarObject->SetActive(showPrice);
    }
    if (showPrice && _price) {
        _price->text = std::to_string(c.price);
    }
    if (NewObj) {
        NewObj->SetActive(c.isPreview);
    }
    if (NewObjTag) {
        NewObjTag->SetActive(c.isPreview);
    }
    if (categoryNameText) {
        if (auto* rect = categoryNameText->gameObject().GetComponent<ui::UiRect>()) {
            // The name moves down to make room while the category is a preview. Both cases are
            // written, so a repeated Init puts it back once the preview ends.
            rect->anchoredPosition.y = c.isPreview ? -17.0f : 0.0f;
        }
    }
}

void CategoryButton::FitCovers(float aspect1, float aspect2) {
    coverAspect1 = aspect1;
    coverAspect2 = aspect2;
    if (!CategoryData) {
        return;
    }
    const ImageCategory& c = *CategoryData;
    ShowCover(previewImage1, c.sprite, coverAspect1);
    // The second cover is the list's second picture. With fewer than two pictures the category's
    // own picture is used for both covers.
    ShowCover(previewImage2, c.imageDataList.size() > 1 ? c.imageDataList[1].sprite : c.sprite, coverAspect2);
}

void CategoryButton::OnPointerClick(ui::PointerEventData&) {
    Tap();
}

void CategoryButton::Tap() {
    if (!CategoryData) {
        return;
    }
    // A preview is handed to previewTapHandler instead of being opened. OpenCategory does not make
    // this check itself, so taps have to come through here.
    if (CategoryData->isPreview) {
        if (previewTapHandler) {
            previewTapHandler(*this);
        } else {
            Log::Warning("Preview category without a content service: " + CategoryData->name);
        }
        return;
    }
    OpenCategory();
}

void CategoryButton::OpenCategory() {
    if (!CategoryData) {
        return;
    }
    PopulateCategory();
    if (categoryScroll) {
        categoryScroll->SetActive(false);
    }
    if (MainMenu* menu = MainMenu::Instance()) {
        menu->MarkCaterogyActive(*this);
        // The action holds a plain pointer to this button, so it is valid only while the button
        // exists. ReturnToCategories replaces it with the menu's exit confirmation.
        menu->backButtonAction = [this] { ReturnToCategories(); };
    }
    SetTitle(CategoryData->name);
}

void CategoryButton::PopulateCategory() {
    // The list is shared by all categories, so the previous pictures are removed before this
    // category's are added.
    ClearCategory();
    ReferenceHolder* refs = ReferenceHolder::Instance();
    if (!refs || !refs->RegularPictureScroll || !CategoryData) {
        return;
    }
    CategoryScroll& list = *refs->RegularPictureScroll;
    // Set before CheckLock, which reads the category from the list to decide on the lock and the
    // price.
    list.imageCategory = CategoryData;
    list.CheckLock();
    if (list.Content && itemTemplate) {
        for (const ImageData& picture : CategoryData->imageDataList) {
            GameObject& object = World::Current().Instantiate(itemTemplate, &list.Content->transform());
            object.SetName(picture.id);
            if (auto* item = object.GetComponent<ScrollImageItem>()) {
                ShowPicture(item->Image, picture.sprite);
                // StartStep and LockObj::Start read this copy, so it has to be in place before the
                // item's start steps run.
                item->imageDataItem = picture;
            }
        }
    }
    // Marks this button as the one whose list is open. The scroll position methods and the hiding
    // in ClearCategory depend on it.
    _categoryInstance = &list;
    if (refs->SingleCategoryObj) {
        refs->SingleCategoryObj->SetActive(true);
    }
    if (list.scrollRect) {
        list.scrollRect->SetHorizontalNormalizedPosition(0.0f);
    }
}

void CategoryButton::ClearCategory() {
    ReferenceHolder* refs = ReferenceHolder::Instance();
    if (refs && refs->RegularPictureScroll) {
        DestroyChildren(refs->RegularPictureScroll->Content);
    }
    // Only a button that filled the list hides the picture view. Its own pointer also lets it
    // empty the list when ReferenceHolder is gone.
    if (_categoryInstance) {
        DestroyChildren(_categoryInstance->Content);
        if (refs && refs->SingleCategoryObj) {
            refs->SingleCategoryObj->SetActive(false);
        }
        _categoryInstance = nullptr;
    }
}

void CategoryButton::ReturnToCategories() {
    ClearCategory();
    if (categoryScroll) {
        categoryScroll->SetActive(true);
    }
    SetTitle("Pictures");
    if (MainMenu* menu = MainMenu::Instance()) {
        menu->backButtonAction = [menu] { menu->ExitConfirmActivate(); };
    }
}

// Gives 0, the start of the list, when this button has no list open.
float CategoryButton::GetHorizontalScrollPosition() const {
    if (!_categoryInstance || !_categoryInstance->scrollRect) {
        return 0.0f;
    }
    return _categoryInstance->scrollRect->horizontalNormalizedPosition();
}

void CategoryButton::SetHorizontalScrollPosition(float value) {
    if (_categoryInstance && _categoryInstance->scrollRect) {
        // The list was just filled: lay it out, so the position is taken against its real length.
        ui::Canvas::UpdateAllCanvases();
        _categoryInstance->scrollRect->SetHorizontalNormalizedPosition(value);
    }
}

void CategoryScroll::CheckLock() {
    if (!lockObject) {
        return;
    }
    // The lock goes by the category's own flag unless the purchase is stored. A locked category
    // with an empty inAppId therefore stays locked, although its tile shows no price.
    const bool locked = imageCategory && imageCategory->locked && !PrefSet(imageCategory->inAppId);
    lockObject->SetActive(locked);
    if (locked && _price) {
        _price->text = std::to_string(imageCategory->price);
    }
}

void IAPButtonManager::OnPackPurchase() {
    PersistantData* data = PersistantData::Instance();
    if (!data || !categoryScroll || !categoryScroll->imageCategory) {
        return;
    }
    const ImageCategory& category = *categoryScroll->imageCategory;
    // A balance equal to the price is enough: 300 coins buy a pack of 300 and leave 0, while 299
    // open the popup and change nothing.
    if (data->CoinsCount() < category.price) {
        if (NotEnoguhCoinsPopup* popup = NotEnoguhCoinsPopup::Instance()) {
            popup->Open();
        }
        return;
    }
    data->SetCoinsCount(data->CoinsCount() - category.price);
    if (!category.inAppId.empty()) {
        // Stored before CheckLock and Init run, since both read this preference to decide whether
        // the lock and the price still show.
        Preferences::Instance().SetInt(category.inAppId, 1);
    }
    Preferences::Instance().Save();
    categoryScroll->CheckLock();
    // The grid's price tag goes with the lock.
    if (MainMenu* menu = MainMenu::Instance()) {
        for (CategoryButton* button : menu->categoryButtons) {
            if (button && button->CategoryData == categoryScroll->imageCategory) {
                button->Init();
            }
        }
    }
}

// Stars are stored under the texture's name, whereas a picture's unlock is stored under its id. An
// empty result means there is nothing to look up or store, and callers treat it as no stars.
std::string ScrollImageItem::StarKey() const {
    if (!imageDataItem.sprite) {
        return {};
    }
    std::shared_ptr<Texture> texture = imageDataItem.sprite->texture();
    return texture ? texture->name : std::string();
}

void ScrollImageItem::StartStep() {
    if (_StarContainer) {
        _StarContainer->SetActive(false);
    }
    const std::string key = StarKey();
    const int num = key.empty() ? 0 : Preferences::Instance().GetInt(key, 0);
    AssignStars(num);
    PersistantData* data = PersistantData::Instance();
    // The puzzle just played can raise its stars but not lower them. With 1 stored and 3 earned
    // the item goes to 3; with 3 stored and 2 earned it stays at 3.
    if (data && data->selectedImageID == imageDataItem.id && num < data->assignStarsNum) {
        AssignStars(data->assignStarsNum);
    }
}

// Shows the stars and, for a non-zero number, also stores it. Zero only clears the display and
// leaves the stored value as it was.
void ScrollImageItem::AssignStars(int num) {
    if (num != 0) {
        if (_StarContainer) {
            _StarContainer->SetActive(true);
        }
        const std::string key = StarKey();
        // Stored at once; an unchanged value is not written again.
        if (!key.empty() && Preferences::Instance().GetInt(key, 0) != num) {
            Preferences::Instance().SetInt(key, num);
            Preferences::Instance().Save();
        }
        // All stars are switched off first, so a smaller number does not leave earlier ones lit.
        for (Star* star : stars) {
            star->Configure(false);
        }
        // The number may exceed the stars on the item: 5 with three stars lights all three.
        for (int i = 0; i < num && i < static_cast<int>(stars.size()); ++i) {
            stars[static_cast<std::size_t>(i)]->Configure(true);
        }
    } else {
        for (Star* star : stars) {
            star->Configure(false);
        }
        if (_StarContainer) {
            _StarContainer->SetActive(false);
        }
    }
}

void ScrollImageItem::OnPointerClick_Handler() {
    PersistantData* data = PersistantData::Instance();
    MainMenu* menu = MainMenu::Instance();
    if (!data || !menu || !imageDataItem.sprite) {
        return;
    }
    // Play needs the full picture, so it is taken from the source and not from the thumbnail on
    // the item. If it cannot be had, the previous selection is left untouched.
    std::shared_ptr<Sprite> full = imageDataItem.sprite->sprite();
    if (!full) {
        return;
    }
    data->texutre = full->texture;
    // StartStep later compares this id to find the item that the earned stars belong to.
    data->selectedImageID = imageDataItem.id;
    data->savedCategory = SavedCategory::None;
    menu->ActivateSelectedPanel(full);
}

void LockObj::Start() {
    // The picture is copied from the item directly above this lock; a ScrollImageItem higher up is
    // not found.
    Transform* parent = gameObject().transform().parent();
    if (parent) {
        if (auto* item = parent->gameObject().GetComponent<ScrollImageItem>()) {
            imageDataItem = item->imageDataItem;
        }
    }
    if (!imageDataItem.locked || PrefSet(imageDataItem.id)) {
        gameObject().SetActive(false);
    }
}

void LockObj::OnPointerClick(ui::PointerEventData&) {
    if (UnlockPanel* panel = UnlockPanel::Instance()) {
        // The panel is shared by all locks, so each tap hands it the action of the lock that was
        // tapped.
        panel->Show([this] { UnlockAction(); });
    }
}

void LockObj::UnlockAction() {
    if (!imageDataItem.id.empty()) {
        // The same preference that Start checks, so this lock hides itself the next time the list
        // is built.
        Preferences::Instance().SetInt(imageDataItem.id, 1);
        Preferences::Instance().Save();
    }
    gameObject().SetActive(false);
    if (UnlockPanel* panel = UnlockPanel::Instance()) {
        panel->gameObject().SetActive(false);
    }
}

void UnlockPanel::Show(std::function<void()> unlock) {
    // Replaces the action of any earlier tap, so UnlockButton works for the lock tapped last.
    action = std::move(unlock);
    gameObject().SetActive(true);
}

void UnlockPanel::UnlockButton() {
    if (AdManager* ads = AdManager::Instance()) {
        // The unlock action is handed to the ad manager and not run here. The panel stays open
        // until UnlockAction hides it, and without an ad manager the button does nothing.
        ads->ShowAdMobRewarded(action);
    }
}

}  // namespace pm
