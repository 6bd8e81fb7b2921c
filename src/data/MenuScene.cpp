/*
 * Builds the whole menu as a tree of objects under one canvas and connects each control to the
 * component that acts on it. BuildMenuScene makes MainMenu and ReferenceHolder first; the builders
 * store pointers to pages, labels and groups in them, and later builders read those pointers or
 * find objects by name, so the order of the calls matters. Widths come from CanvasWidth(), and
 * parts that follow the window add a step to ScreenRelayout. Card, item and tile templates are
 * functions kept for later calls; g_cell and g_itemWidth carry the laid-out sizes to two of them.
 */
#include "data/AppScenes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "board/BoardChoices.h"
#include "data/BoardBackgrounds.h"
#include "data/LanguageSetup.h"
#include "data/MenuArt.h"
#include "data/PanelAnimation.h"
#include "data/UiKit.h"
#include "framework/CloseOnBack.h"
#include "framework/LoadingScreen.h"
#include "localization/LocalizationComponent.h"
#include "menu/Catalogue.h"
#include "menu/ContinueSolvingPanel.h"
#include "menu/DificultySlider.h"
#include "menu/ImportPicture.h"
#include "menu/LinkButtons.h"
#include "menu/MainMenu.h"
#include "menu/PictureBrowser.h"
#include "menu/ReferenceHolder.h"
#include "menu/ScreenRelayout.h"
#include "menu/SettingsWidgets.h"
#include "menu/SoundToggle.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiAnimator.h"
#include "platform/ui/UiBuild.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiCanvasGroup.h"
#include "platform/ui/UiEvents.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiScrollRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"
#include "play/GameOverPresentation.h"
#include "play/SavedLists.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

using namespace UiKit;
using Icon = ui::Art::Icon;

// The bar's height and also the top inset of the browse, select and puzzle type panels, so a
// change here moves the bar and what lies under it together.
constexpr float kTopBar = 190.0f;
// Room for the tab strip at the top of the browse panel. The strip is 30 less than this, so 120
// tall, and sits 10 down, which leaves 20 between it and the pages.
constexpr float kTabs = 150.0f;
constexpr float kBottom = 250.0f;  // room for the language button under the pages
constexpr Color kSurface{1.0f, 1.0f, 1.0f, 0.06f};
constexpr Color kTabOff{1.0f, 1.0f, 1.0f, 0.0f};

// The canvas width at the current window: the canvas matches the width (1080) on screens taller
// than 9:16 and the height (1920) on wider ones.
float CanvasWidth() {
    // MatchFor also sets the canvas's own scaling in BuildMenuScene, so the builders and the
    // canvas agree on the width. A 1080 x 2400 window gives 1080; a 1920 x 1080 one gives 1920 *
    // 1920 / 1080, about 3413. The sizes are held to at least 1 so that a window without height
    // does not divide by zero.
    const World& world = World::Current();
    const float w = static_cast<float>(std::max(1, world.screenWidth()));
    const float h = static_cast<float>(std::max(1, world.screenHeight()));
    return ScaleModifier::MatchFor(world.screenWidth(), world.screenHeight()) == 0.0f ? 1080.0f
                                                                                      : 1920.0f * w / h;
}

ui::CanvasGroup& Group(GameObject& object) {
    return object.AddComponent<ui::CanvasGroup>();
}

// Taps pass through the image to the card or item that holds it, because it is no raycast target.
// The aspect is kept by default; BuildSelectPanel turns that off again for its own picture.
ui::Image& Picture(GameObject& parent, const std::string& name) {
    GameObject& o = Node(name, parent);
    auto& image = o.AddComponent<ui::Image>();
    image.preserveAspect = true;
    image.raycastTarget = false;
    return image;
}

// One size serves both the rect and the sprite made for it. A caller that pins the icon afterwards
// should pass the same size again, or the sprite is drawn at another size than it was made for.
ui::Image& IconImage(GameObject& parent, const std::string& name, Icon icon, float size, Color color) {
    GameObject& o = Node(name, parent);
    RectOf(o).sizeDelta = {size, size};
    auto& image = o.AddComponent<ui::Image>();
    image.sprite = ui::Art::IconSprite(icon, size);
    image.color = color;
    image.raycastTarget = false;
    return image;
}

// A price tag: a coin and a number on a dark pill.
ui::Text& PriceTag(GameObject& object, float height) {
    // Every part follows `height`. At 70 the pill's ends have a radius of 35, the coin is 49 wide
    // and starts 14 in, so it ends at 63, and the number runs from 70 to 17.5 short of the right
    // end. Its font size is 38.5 cut down to 38.
    Panel(object, {0.0f, 0.0f, 0.0f, 0.6f}, height * 0.5f).raycastTarget = false;
    ui::Image& coin = IconImage(object, "Coin", Icon::Coin, height * 0.7f, Palette::kGold);
    RectOf(coin.gameObject()).Pin({0.0f, 0.5f}, {height * 0.2f, 0.0f}, {height * 0.7f, height * 0.7f});
    ui::Text& price = Label(object, "Price", "0", static_cast<int>(height * 0.55f), Palette::kLight,
                            ui::TextAnchor::MiddleCenter, true);
    price.wordWrap = false;
    RectOf(price.gameObject()).Stretch(height, 0.0f, height * 0.25f, 0.0f);
    return price;
}

// ---- templates ------------------------------------------------------------------------------

// The category grid for a canvas `canvasWidth` units wide: as many columns as cards of about 520
// units fit (two at least), the cards as wide as the columns leave and a little less tall.
struct CategoryGridShape {
    int columns = 2;
    glm::vec2 cell{480.0f, 400.0f};
};
constexpr float kGridSideInset = 30.0f;  // the grid's own inset from the page on each side
constexpr float kGridPadding = 20.0f;    // the content's padding on each side
constexpr float kGridGap = 30.0f;

CategoryGridShape CategoryGridFor(float canvasWidth) {
    // On a canvas 1080 wide the grid has 1020. That holds one card of 520, so the minimum of two
    // columns applies, and each card gets (1020 - 40 - 30) / 2 = 475 by 389.5. At about 3413 there
    // are six columns of roughly 527. The cap of 520 on the height matters just below a new
    // column: a canvas of 1600 still has two columns, 735 wide, whose cards would otherwise be
    // about 603 tall.
    const float width = canvasWidth - 2.0f * kGridSideInset;
    CategoryGridShape shape;
    shape.columns = std::max(2, static_cast<int>(width / 520.0f));
    const float cellWidth = (width - 2.0f * kGridPadding - kGridGap * static_cast<float>(shape.columns - 1)) /
                            static_cast<float>(shape.columns);
    shape.cell = {cellWidth, std::min(cellWidth * 0.82f, 520.0f)};
    return shape;
}

// Cells of the category grid (set whenever the grid is laid out for the window): the template
// makes its cards for them.
glm::vec2 g_cell{480.0f, 400.0f};
// The strip at the card's foot kept for the name. The cover's height leaves it out and the second
// picture is pinned above it, so all three follow this value.
constexpr float kCardName = 100.0f;
constexpr float kCardInset = 16.0f;

// The parts of a category card that follow its cell: the cover fills the card's top, the second
// picture sits on its lower right corner; both cropped to their frames.
void FitCategoryCard(GameObject& card, glm::vec2 cell) {
    // For a cell of 475 x 389.5 the cover is 443 x 273.5: the inset comes off both sides, but in
    // height just once, since the name strip takes the foot. The second picture is then about 168
    // x 115.
    const glm::vec2 coverSize{cell.x - 2.0f * kCardInset, cell.y - kCardName - kCardInset};
    const glm::vec2 smallSize{coverSize.x * 0.38f, coverSize.y * 0.42f};
    // The parts are found by the names MakeCategoryButton gives them, so a rename has to be made
    // in both places. A part that is not found is passed over.
    if (Transform* cover = card.transform().Find("Preview1")) {
        RectOf(cover->gameObject()).sizeDelta = coverSize;
    }
    if (Transform* frame = card.transform().Find("Preview2Frame")) {
        // The frame is 10 larger each way because the picture inside it is stretched with a border
        // of 5 on every side; the picture itself so ends up at exactly `smallSize`.
        RectOf(frame->gameObject()).sizeDelta = smallSize + glm::vec2{10.0f};
    }
    if (auto* button = card.GetComponent<CategoryButton>()) {
        // The covers get width divided by height, not sizes: in the example above about 1.62 for
        // the first and 1.47 for the second.
        button->FitCovers(coverSize.x / coverSize.y, smallSize.x / smallSize.y);
    }
}

// Template for one category card, handed to the shared data holder by BuildMenuScene. The card is
// made without a parent, so the caller has to place it. The cover and the small frame are pinned
// with an empty size here, because FitCategoryCard gives them their real one a few lines on.
GameObject& MakeCategoryButton() {
    GameObject& o = GameObject::Create("Category");
    ui::EnsureRect(o);
    Panel(o, Palette::kCard, 36.0f, true);
    auto& button = o.AddComponent<CategoryButton>();
    ui::Image& first = Picture(o, "Preview1");
    RectOf(first.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -kCardInset}, {});
    GameObject& frame = Node("Preview2Frame", o);
    RectOf(frame).Pin({1.0f, 0.0f}, {-kCardInset - 12.0f, kCardName + 12.0f}, {});
    Panel(frame, Palette::kCard, 14.0f).raycastTarget = false;
    ui::Image& second = Picture(frame, "Preview2");
    RectOf(second.gameObject()).Stretch(5.0f, 5.0f, 5.0f, 5.0f);
    button.previewImage1 = &first;
    button.previewImage2 = &second;
    // Runs after both pictures and the button's pointers to them are in place, since it looks the
    // parts up on the card. Reading g_cell here lets a card made after a change of window size fit
    // the new cells without another layout pass.
    FitCategoryCard(o, g_cell);
    ui::Text& name = Label(o, "Name", "Category", 44, Palette::kInk, ui::TextAnchor::MiddleLeft, true);
    RectOf(name.gameObject()).SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    RectOf(name.gameObject()).pivot = {0.0f, 0.0f};
    // The rect is anchored across the card's whole width, so -56 means 56 narrower than the card;
    // together with the position of 28 this leaves 28 on either side.
    RectOf(name.gameObject()).sizeDelta = {-56.0f, kCardName - 8.0f};
    RectOf(name.gameObject()).anchoredPosition = {28.0f, 4.0f};
    name.lineSpacing = 0.9f;
    button.categoryNameText = &name;
    GameObject& tag = Node("Price", o);
    RectOf(tag).Pin({1.0f, 1.0f}, {-30.0f, -30.0f}, {170.0f, 70.0f});
    button._price = &PriceTag(tag, 70.0f);
    button._dolarObject = &tag;
    GameObject& isNew = Node("New", o);
    RectOf(isNew).Pin({0.0f, 1.0f}, {30.0f, -30.0f}, {120.0f, 56.0f});
    Panel(isNew, Palette::kGold, 28.0f).raycastTarget = false;
    ui::Text& newText = Label(isNew, "Text", "New", 32, Palette::kInk, ui::TextAnchor::MiddleCenter, true);
    RectOf(newText.gameObject()).Stretch();
    button.NewObj = &isNew;
    button.NewObjTag = &newText.gameObject();
    // The badge starts hidden. CategoryButton holds both the badge and its text object, so it can
    // show them without a lookup.
    isNew.SetActive(false);
    return o;
}

// Written by BuildBrowse and read by MakePictureItem, so BuildBrowse has to run before the first
// item is made. The value here is just a start until then.
float g_itemWidth = 760.0f;

// Template for one picture in a category's list, like the card template made without a parent. The
// image stops 120 above the foot, which leaves room for the star row of 110 and a gap of 10. The
// lock is added last because later children are drawn over earlier ones: it has to cover both the
// picture and the stars.
GameObject& MakePictureItem() {
    GameObject& o = GameObject::Create("Picture");
    ui::EnsureRect(o).sizeDelta = {g_itemWidth, 0.0f};
    Panel(o, Palette::kCard, 36.0f, true);
    auto& item = o.AddComponent<ScrollImageItem>();
    ui::Image& image = Picture(o, "Image");
    RectOf(image.gameObject()).Stretch(18.0f, 120.0f, 18.0f, 18.0f);
    item.Image = &image;
    item._Image = &image;
    GameObject& starRow = Node("Stars", o);
    RectOf(starRow).SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    RectOf(starRow).pivot = {0.5f, 0.0f};
    RectOf(starRow).sizeDelta = {0.0f, 110.0f};
    auto& row = starRow.AddComponent<ui::HorizontalLayoutGroup>();
    row.spacing = 12.0f;
    row.childAlignment = ui::TextAnchor::MiddleCenter;
    row.childForceExpandWidth = false;
    row.childForceExpandHeight = false;
    // Each star starts with the empty look and is given both sprites, so it can change its look
    // without making a new one. They are added in the order the row lays them out, so
    // item.stars[0] is the first star of the row.
    for (int i = 0; i < 3; ++i) {
        ui::Image& starImage =
            IconImage(starRow, "Star" + std::to_string(i + 1), Icon::StarEmpty, 80.0f, Palette::kGold);
        auto& star = starImage.gameObject().AddComponent<Star>();
        star._Image = &starImage;
        star._Filled = ui::Art::IconSprite(Icon::StarFilled, 80.0f);
        star._Empty = ui::Art::IconSprite(Icon::StarEmpty, 80.0f);
        item.stars.push_back(&star);
    }
    item._StarContainer = &starRow;
    // The advertisement lock: covers the item, so a tap reaches the lock and not the picture.
    GameObject& lock = Node("UnlockPicture", o);
    RectOf(lock).Stretch();
    Panel(lock, {0.05f, 0.06f, 0.08f, 0.72f}, 36.0f);
    lock.AddComponent<LockObj>();
    IconImage(lock, "LockIcon", Icon::LockClosed, 150.0f, Palette::kLight);
    ui::Text& watch =
        Label(lock, "Text", "Watch an ad to unlock", 40, Palette::kLight, ui::TextAnchor::MiddleCenter, true);
    RectOf(watch.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 150.0f}, {560.0f, 120.0f});
    item.lockObj = &lock;
    return o;
}

// ---- parts of the screen ----------------------------------------------------------------------

// A browsing tab: its accent pill shows while it is the active one; the label stays light on
// both looks, so only the pill takes the toggle's colours.
MenuScrollToggle& Tab(GameObject& parent, const std::string& name, const std::string& label, Icon icon,
                      GameObject* page) {
    // The background is fully clear but stays a raycast target and the button's graphic, so the
    // whole tab takes taps, while the accent pill above it lets them through. The row with icon
    // and label comes after the pill and is therefore drawn over it. The click is not connected
    // here; BuildBrowse does that with `bind`.
    GameObject& o = Node(name, parent);
    ui::Image& background = Panel(o, kTabOff, 56.0f);
    GameObject& on = Node("On", o);
    RectOf(on).Stretch();
    ui::Image& onImage = Panel(on, Palette::kAccent, 56.0f);
    onImage.raycastTarget = false;
    GameObject& row = Node("Row", o);
    RectOf(row).Stretch(16.0f, 0.0f, 16.0f, 0.0f);
    auto& layout = row.AddComponent<ui::HorizontalLayoutGroup>();
    layout.spacing = 14.0f;
    layout.childAlignment = ui::TextAnchor::MiddleCenter;
    layout.childForceExpandWidth = false;
    layout.childForceExpandHeight = false;
    IconImage(row, "Icon", icon, 54.0f, Palette::kLight);
    ui::Text& text = Label(row, "Label", label, 40, Palette::kLight, ui::TextAnchor::MiddleLeft, true);
    text.wordWrap = false;
    RectOf(text.gameObject()).sizeDelta = {300.0f, 80.0f};
    auto& toggle = o.AddComponent<MenuScrollToggle>();
    // The same ID on all three tabs is what makes them one group.
    toggle.ID = "MenuScroll";
    toggle.image = &onImage;
    toggle.activeColor = Palette::kAccent;
    // The accent's own red, green and blue with no opacity, so a blend between the two colours
    // changes just how solid the pill is and never passes through a darker shade.
    toggle.inactiveColor = {Palette::kAccent.r, Palette::kAccent.g, Palette::kAccent.b, 0.0f};
    toggle.objToActivate = page;
    o.AddComponent<ui::Button>().targetGraphic = &background;
    return toggle;
}

// A saved list's page: its records as a vertical list, filled each time the page shows and
// emptied when it hides; a tap continues a puzzle through the menu's LoadGame.
GameObject& SavedPage(GameObject& parent, MainMenu& menu, const std::string& name, bool imported,
                      ScreenRelayout& relayout) {
    GameObject& page = Node(name, parent);
    RectOf(page).Stretch();
    // Leaves 40 on each side of a narrow canvas and stops growing at 1400: a canvas of 1080 gives
    // 1000, one of 3413 gives 1400.
    const float width = std::min(CanvasWidth() - 80.0f, 1400.0f);
    const ui::ScrollView view =
        ui::MakeScrollView(page, "Scroll", ui::Place::At(ui::Anchor::Top, {0.0f, -20.0f}, {width, 0.0f}),
                           /*vertical=*/true, 24.0f);
    ui::UiRect& scrollRect = *view.scroll.gameObject().GetComponent<ui::UiRect>();
    scrollRect.SetAnchors({0.5f, 0.0f}, {0.5f, 1.0f});
    scrollRect.sizeDelta = {width, -40.0f};
    // Repeats the width formula from above, so the two have to be changed together. `scrollRect`
    // is a reference to the component and not a local copy, which is why the stored step can still
    // use it after this function has returned.
    relayout.steps.push_back([&scrollRect] {
        scrollRect.sizeDelta = {std::min(CanvasWidth() - 80.0f, 1400.0f), -40.0f};
    });
    ui::Text& empty =
        Label(page, "Empty", imported ? "No imported pictures yet" : "No puzzles in progress yet", 46,
              {0.75f, 0.79f, 0.84f, 1.0f}, ui::TextAnchor::MiddleCenter);
    RectOf(empty.gameObject()).Pin({0.5f, 0.5f}, {0.0f, 0.0f}, {900.0f, 240.0f});
    auto& populator = page.AddComponent<Populator>();
    populator._content = &view.content.gameObject();
    populator.imported = imported;
    populator.emptyNote = &empty.gameObject();
    populator.startGame = [&menu] { menu.LoadGame(); };
    const SavedCategory category = imported ? SavedCategory::Imported : SavedCategory::InProgress;
    // The category is captured by value because the local no longer exists when the list asks for
    // its items. The menu, in the line that starts a game, is captured by reference and has to
    // live as long as the page.
    populator.itemTemplate = [category]() -> GameObject& { return SavedItem(category); };
    if (imported) {
        // The player's own pictures come in here: the button sits in the room under the pages.
        ui::Button& choose = TextButton(page, "OpenGallery", "Choose a picture", {640.0f, 130.0f},
                                        Palette::kAccent, Palette::kLight, [&menu] { menu.OpenGallery(); });
        // The negative offset puts the button below the page: 60 - 250 = -190, and the page ends
        // 250 above the safe area's foot, so the button spans 60 to 190 of that strip. The
        // language button would sit in the same place, but BuildLanguageRow removes it before the
        // menu is done.
        RectOf(choose.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 60.0f - kBottom}, {640.0f, 130.0f});
    }
    // Starts hidden; the tab made for this page gets it as its object to activate.
    page.SetActive(false);
    return page;
}

// A card with a title, a line of text and up to two buttons; the overlay starts hidden.
GameObject& Dialog(GameObject& parent, const std::string& name, const std::string& title,
                   const std::string& body, Icon icon, Color iconColor) {
    // The parts are stacked from the card's top: the icon from 60 to 190, the title from 210 to
    // 310, the body from 320 to 470. DialogButtons takes 60 to 190 from the foot, which on a card
    // of 700 begins at 510, so 40 stay free under the body. A longer body needs a taller card.
    GameObject& overlay = Overlay(parent, name, {900.0f, 700.0f});
    GameObject& card = CardOf(overlay);
    ui::Image& mark = IconImage(card, "Icon", icon, 130.0f, iconColor);
    RectOf(mark.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -60.0f}, {130.0f, 130.0f});
    ui::Text& t = Label(card, "Title", title, 60, Palette::kInk, ui::TextAnchor::MiddleCenter, true);
    RectOf(t.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -210.0f}, {800.0f, 100.0f});
    ui::Text& b = Label(card, "Body", body, 42, Palette::kMutedInk, ui::TextAnchor::MiddleCenter);
    RectOf(b.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -320.0f}, {800.0f, 150.0f});
    return overlay;
}

// Adds the button row to a card made by Dialog. The declining button is created first and so comes
// first in the row. An empty `noName` leaves it out; `no` is then not used and may be null, and
// the layout centres the single button. Two buttons take 360 + 40 + 360 = 760 of the row's 800.
void DialogButtons(GameObject& overlay, const std::string& yesName, const std::string& yesLabel,
                   std::function<void()> yes, const std::string& noName, const std::string& noLabel,
                   std::function<void()> no) {
    GameObject& card = CardOf(overlay);
    GameObject& row = Node("Buttons", card);
    RectOf(row).Pin({0.5f, 0.0f}, {0.0f, 60.0f}, {800.0f, 130.0f});
    auto& layout = row.AddComponent<ui::HorizontalLayoutGroup>();
    layout.spacing = 40.0f;
    layout.childAlignment = ui::TextAnchor::MiddleCenter;
    layout.childForceExpandWidth = false;
    layout.childForceExpandHeight = false;
    if (!noName.empty()) {
        TextButton(row, noName, noLabel, {360.0f, 130.0f}, Palette::kAccentSoft, Palette::kInk,
                   std::move(no));
    }
    TextButton(row, yesName, yesLabel, {360.0f, 130.0f}, Palette::kAccent, Palette::kLight, std::move(yes));
}

// Back on the left, the title in the middle, the coins on the right. The back button ends at 156
// and the coins begin 266 from the right edge, so the title's insets of 190 and 300 clear both.
// The title goes into refs.ScreenTitle, which BuildSettingsScreen needs later, when it puts the
// gear between title and coins and has to shorten the title.
void BuildTopBar(GameObject& safe, MainMenu& menu, ReferenceHolder& refs) {
    GameObject& bar = Node("TopBar", safe);
    RectOf(bar).SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    RectOf(bar).pivot = {0.5f, 1.0f};
    RectOf(bar).sizeDelta = {0.0f, kTopBar};
    RectOf(bar).anchoredPosition = {0.0f, 0.0f};
    ui::Button& back = IconButton(bar, "BackButton", Icon::Back, 120.0f, Palette::kButtonOnBar,
                                  Palette::kLight, [&menu] { menu.BackButton(); });
    RectOf(back.gameObject()).Pin({0.0f, 0.5f}, {36.0f, 0.0f}, {120.0f, 120.0f});
    ui::Text& title =
        Label(bar, "Title", "Pictures", 72, Palette::kLight, ui::TextAnchor::MiddleCenter, true);
    title.wordWrap = false;
    RectOf(title.gameObject()).SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    RectOf(title.gameObject()).SetOffsetMin({190.0f, 20.0f});
    RectOf(title.gameObject()).SetOffsetMax({-300.0f, -20.0f});
    refs.ScreenTitle = &title;
    GameObject& coins = Node("Coins", bar);
    RectOf(coins).Pin({1.0f, 0.5f}, {-36.0f, 0.0f}, {230.0f, 110.0f});
    Panel(coins, Palette::kButtonOnBar, 55.0f);
    ui::Image& coin = IconImage(coins, "CoinIcon", Icon::Coin, 72.0f, Palette::kGold);
    RectOf(coin.gameObject()).Pin({0.0f, 0.5f}, {16.0f, 0.0f}, {72.0f, 72.0f});
    ui::Text& coinText =
        Label(coins, "CoinText", "0", 52, Palette::kLight, ui::TextAnchor::MiddleCenter, true);
    coinText.wordWrap = false;
    RectOf(coinText.gameObject()).Stretch(92.0f, 0.0f, 18.0f, 0.0f);
    coins.AddComponent<CoinsUpdate>().coinsText = &coinText;
}

// Builds the browsing half of the menu. The order follows the pointers: the panel's group goes
// into menu.scroll, which later becomes the language button's parent, and the catalogue and the
// two saved pages are made before the tabs, since a tab takes the page it shows.
void BuildBrowse(GameObject& safe, MainMenu& menu, ReferenceHolder& refs, ScreenRelayout& relayout) {
    GameObject& browse = Node("Browse", safe);
    RectOf(browse).Stretch(0.0f, kBottom, 0.0f, kTopBar);
    menu.scroll = &Group(browse);

    // The three tabs.
    GameObject& tabs = Node("Tabs", browse);
    RectOf(tabs).SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    RectOf(tabs).pivot = {0.5f, 1.0f};
    // Kept as a function so that the same sizing runs now and after each change of window size. On
    // a canvas of 1080 the strip is 1020 wide; from 1460 on it stays at 1400.
    const auto fitTabs = [&tabs] {
        RectOf(tabs).sizeDelta = {std::min(CanvasWidth() - 60.0f, 1400.0f), kTabs - 30.0f};
    };
    fitTabs();
    relayout.steps.push_back(fitTabs);
    RectOf(tabs).anchoredPosition = {0.0f, -10.0f};
    Panel(tabs, kSurface, 60.0f).raycastTarget = false;
    auto& tabRow = tabs.AddComponent<ui::HorizontalLayoutGroup>();
    tabRow.padding = {8, 8, 8, 8};
    tabRow.spacing = 8.0f;
    tabRow.childControlWidth = true;
    tabRow.childControlHeight = true;

    GameObject& pages = Node("Pages", browse);
    RectOf(pages).Stretch(0.0f, 0.0f, 0.0f, kTabs);

    // The catalogue: the category grid, and one category's picture list in its place.
    GameObject& catalogue = Node("Catalogue", pages);
    RectOf(catalogue).Stretch();
    menu.cataloguePage = &catalogue;

    GameObject& grid = Node("Categories", catalogue);
    // The inset here and the padding and gap below are the constants CategoryGridFor subtracts, so
    // the cards fill the width exactly. For 1080 that is 30 + 20 + 475 + 30 + 475 + 20 + 30.
    // Changing a number in just one of the places makes the columns overflow or leaves a gap.
    RectOf(grid).Stretch(kGridSideInset, 0.0f, kGridSideInset, 10.0f);
    const auto [viewport, content] = MakeScrollInside(grid);
    ui::UiRect& contentRect = RectOf(content);
    auto& cells = content.AddComponent<ui::GridLayoutGroup>();
    cells.spacing = {kGridGap, kGridGap};
    cells.padding = {static_cast<int>(kGridPadding), static_cast<int>(kGridPadding), 20, 40};
    cells.constraint = ui::GridLayoutGroup::Constraint::FixedColumnCount;
    // The columns follow the window: laid out now and again whenever it changes size, the cards
    // already made (and those that arrive later, from the template) fitted to the new cells.
    const auto layOutGrid = [&cells, &content] {
        // Three things change together: the grid's cells, g_cell for cards still to come, and the
        // cards already there. The last need the loop because a new cell size alone does not
        // resize the cover and the small frame inside a card. The call made while building works
        // the same with no cards yet.
        const CategoryGridShape shape = CategoryGridFor(CanvasWidth());
        cells.cellSize = shape.cell;
        cells.constraintCount = shape.columns;
        g_cell = shape.cell;
        Transform& cards = content.transform();
        for (int i = 0; i < cards.childCount(); ++i) {
            FitCategoryCard(cards.GetChild(i)->gameObject(), shape.cell);
        }
    };
    layOutGrid();
    relayout.steps.push_back(layOutGrid);
    // The content grows with its rows, which is what gives the scroll view something to scroll.
    content.AddComponent<ui::ContentSizeFitter>().verticalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
    auto& gridScroll = grid.AddComponent<ui::ScrollRect>();
    gridScroll.content = &contentRect;
    gridScroll.viewport = &RectOf(viewport);
    gridScroll.horizontal = false;
    auto& categoryList = grid.AddComponent<CategoryScroll>();
    categoryList.Content = &content;
    categoryList.scrollRect = &gridScroll;
    grid.AddComponent<ArrivingCategories>();
    refs.CategoryObj = &grid;
    refs.CategoryScroll = &categoryList;

    GameObject& single = Node("Category", catalogue);
    RectOf(single).Stretch();
    // Items are as wide as a phone screen allows; the list is as tall as a landscape picture
    // in such an item needs.
    const float itemWidth = std::min(CanvasWidth() - 260.0f, 900.0f);
    // 820 wide items on a canvas of 1080 give 820 * 0.75 + 200 = 815. The 200 covers what is not
    // picture: 18 above and 120 below the image inside an item, and the row's own padding of 20
    // and 40, 198 together. If one of those grows, this has to grow too.
    const float listHeight = itemWidth * 0.75f + 200.0f;
    ui::ScrollView list = ui::MakeScrollView(
        single, "Pictures", ui::Place::At(ui::Anchor::Center, {0.0f, 40.0f}, {0.0f, listHeight}), false,
        40.0f);
    list.scroll.gameObject().GetComponent<ui::UiRect>()->SetAnchors({0.0f, 0.5f}, {1.0f, 0.5f});
    // Passes the width on to MakePictureItem, which runs later and cannot see this local.
    g_itemWidth = itemWidth;
    if (auto* row = list.content.gameObject().GetComponent<ui::HorizontalLayoutGroup>()) {
        row->padding = {60, 60, 20, 40};
    }
    auto& pictures = single.AddComponent<CategoryScroll>();
    pictures.Content = &list.content.gameObject();
    pictures.scrollRect = &list.scroll;
    // The coin lock over the whole list: the pictures dimmed behind a card with the price.
    GameObject& lock = Node("Lock", single);
    RectOf(lock).Stretch();
    // Stays a raycast target, unlike the decorative images, so taps on the dimmed list end here
    // and do not reach the pictures.
    lock.AddComponent<ui::Image>().color = {0.06f, 0.07f, 0.09f, 0.72f};
    GameObject& lockCard = Node("Card", lock);
    RectOf(lockCard).Pin({0.5f, 0.5f}, {0.0f, 0.0f}, {860.0f, 760.0f});
    Panel(lockCard, Palette::kCard, 48.0f, true);
    ui::Image& lockIcon = IconImage(lockCard, "LockIcon", Icon::LockClosed, 150.0f, Palette::kInk);
    RectOf(lockIcon.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -60.0f}, {150.0f, 150.0f});
    ui::Text& lockTitle = Label(lockCard, "Title", "Unlock this category", 56, Palette::kInk,
                                ui::TextAnchor::MiddleCenter, true);
    RectOf(lockTitle.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -230.0f}, {780.0f, 100.0f});
    GameObject& buyPrice = Node("Cost", lockCard);
    RectOf(buyPrice).Pin({0.5f, 1.0f}, {0.0f, -350.0f}, {240.0f, 90.0f});
    pictures._price = &PriceTag(buyPrice, 90.0f);
    // Made without a callback because the handler belongs to a component on the button itself,
    // which can be added just after the button exists. The component is told which list it unlocks
    // before the listener is connected.
    ui::Button& buy = TextButton(lockCard, "OnPackPurchase", "Unlock", {520.0f, 140.0f}, Palette::kGold,
                                 Palette::kInk, nullptr);
    RectOf(buy.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 60.0f}, {520.0f, 140.0f});
    auto& iap = buy.gameObject().AddComponent<IAPButtonManager>();
    iap.categoryScroll = &pictures;
    buy.onClick.AddListener([&iap] { iap.OnPackPurchase(); });
    pictures.lockObject = &lock;
    lock.SetActive(false);
    refs.SingleCategoryObj = &single;
    refs.RegularPictureScroll = &pictures;
    // The catalogue opens on the grid; this view takes the grid's place when a category is chosen.
    single.SetActive(false);

    // Both pages have to exist here, since the tabs below take these pointers.
    menu.inProgressPage = &SavedPage(pages, menu, "InProgress", false, relayout);
    menu.importedPage = &SavedPage(pages, menu, "Imported", true, relayout);

    // The three tabs: one toggle group, the catalogue's active at first.
    menu.CatalogueButton = &Tab(tabs, "ActivateCatalogueTab", "Pictures", Icon::Gallery, &catalogue);
    menu.InProgressButton =
        &Tab(tabs, "ActivateInProgressTab", "In progress", Icon::Save, menu.inProgressPage);
    menu.ImportButton = &Tab(tabs, "ActivateImportedTab", "Imported", Icon::Camera, menu.importedPage);
    menu.CatalogueButton->activeOnStart = true;
    // Connects a tab's click: first the toggle itself, so its look and page change, then the
    // menu's own method for that tab. `show` is moved into the listener because the parameter is
    // gone once `bind` returns. Tab() puts a ui::Button on each tab, so the lookup finds one.
    const auto bind = [](MenuScrollToggle& tab, std::function<void()> show) {
        tab.gameObject().GetComponent<ui::Button>()->onClick.AddListener([&tab, show = std::move(show)] {
            tab.OnClick();
            show();
        });
    };
    bind(*menu.CatalogueButton, [&menu] { menu.ActivateCatalogueTab(false); });
    bind(*menu.InProgressButton, [&menu] { menu.ActivateInProgressTab(); });
    bind(*menu.ImportButton, [&menu] { menu.ActivateImportedTab(); });
}

// Builds the panel for choosing the cut: the picture with its mask, and a card with the slider,
// the step buttons and the piece count. The widgets the menu updates are left in `refs`; the
// panel's group goes into menu.selectPanel. It comes before BuildImport, which needs
// refs.SelectedImage.
void BuildSelectPanel(GameObject& safe, MainMenu& menu, ReferenceHolder& refs) {
    GameObject& panel = Node("SelectPanel", safe);
    RectOf(panel).Stretch(0.0f, 0.0f, 0.0f, kTopBar);
    menu.selectPanel = &Group(panel);
    // On canvases that match the height this means a window wider than about 0.78 of its height. A
    // 3:4 window is 1440 units wide and keeps the stacked layout; a 4:3 one is 2560 wide and gets
    // the two columns.
    const bool wide = CanvasWidth() > 1500.0f;
    // Portrait: the picture above the controls. Landscape: the picture left, the controls right.
    GameObject& box = Node("PictureBox", panel);
    GameObject& controls = Node("Controls", panel);
    if (wide) {
        // The split is at 58% of the width. The box ends 30 before it and the controls begin 30
        // after it, so the two stay 60 apart at any width.
        RectOf(box).SetAnchors({0.0f, 0.0f}, {0.58f, 1.0f});
        RectOf(box).SetOffsetMin({60.0f, 60.0f});
        RectOf(box).SetOffsetMax({-30.0f, -40.0f});
        RectOf(controls).SetAnchors({0.58f, 0.0f}, {1.0f, 1.0f});
        RectOf(controls).SetOffsetMin({30.0f, 60.0f});
        RectOf(controls).SetOffsetMax({-60.0f, -40.0f});
    } else {
        // The controls are 720 tall and raised by 20, so they end at 740; the picture box begins
        // at 760, which leaves 20 between them.
        RectOf(box).Stretch(50.0f, 760.0f, 50.0f, 40.0f);
        RectOf(controls).SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
        RectOf(controls).pivot = {0.5f, 0.0f};
        RectOf(controls).sizeDelta = {-100.0f, 720.0f};
        RectOf(controls).anchoredPosition = {0.0f, 20.0f};
    }
    ui::Image& picture = Picture(box, "SelectedImage");
    // A starting size. BuildImport attaches ImageSizeSet to this same image, and the mask is
    // stretched over the image so that it takes on whatever size the image gets.
    RectOf(picture.gameObject()).sizeDelta = {900.0f, 900.0f};
    picture.preserveAspect = false;  // the widget itself is fitted to the picture
    GameObject& mask = Node("DevisionMask", picture.gameObject());
    RectOf(mask).Stretch();
    refs.SelectedImage = &picture;
    refs.SelectedImageBox = &box;
    refs.DevisionMask = &mask;

    Panel(controls, Palette::kCard, 48.0f, true);
    ui::Text& caption =
        Label(controls, "Caption", "Difficulty", 48, Palette::kMutedInk, ui::TextAnchor::MiddleLeft, true);
    RectOf(caption.gameObject()).Pin({0.0f, 1.0f}, {60.0f, -50.0f}, {520.0f, 90.0f});
    GameObject& number = Node("DifficultyText", controls);
    RectOf(number).Pin({1.0f, 1.0f}, {-60.0f, -40.0f}, {160.0f, 110.0f});
    Panel(number, Palette::kAccentSoft, 55.0f).raycastTarget = false;
    ui::Text& value = Label(number, "Value", "5", 64, Palette::kInk, ui::TextAnchor::MiddleCenter, true);
    value.wordWrap = false;
    RectOf(value.gameObject()).Stretch();
    refs.DifficultyText = &value;

    // The slider: a track, its fill drawn by fill amount, a handle placed along it by code. The
    // handle's centre reaches the track's ends, so the track stops half a handle and a gap short
    // of the step buttons (40 in from the card's sides, 100 wide).
    constexpr float kStepButtonEnd = 140.0f;
    constexpr float kHandleSide = 90.0f;
    // 140 + 20 + 45 = 205 from each side of the card. On a canvas of 1080 the card is 980 wide, so
    // the track is 980 - 410 = 570 long.
    constexpr float kTrackInset = kStepButtonEnd + 20.0f + kHandleSide / 2.0f;
    GameObject& sliderObject = Node("DifficultySlider", controls);
    ui::UiRect& sliderRect = RectOf(sliderObject);
    sliderRect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    sliderRect.pivot = {0.5f, 1.0f};
    sliderRect.sizeDelta = {-2.0f * kTrackInset, 110.0f};
    sliderRect.anchoredPosition = {0.0f, -190.0f};
    GameObject& track = Node("Track", sliderObject);
    RectOf(track).SetAnchors({0.0f, 0.5f}, {1.0f, 0.5f});
    RectOf(track).sizeDelta = {0.0f, 26.0f};
    Panel(track, Palette::kAccentSoft, 13.0f);
    GameObject& fill = Node("Fill", track);
    RectOf(fill).Stretch();
    auto& fillImage = fill.AddComponent<ui::Image>();
    fillImage.color = Palette::kAccent;
    fillImage.fillMethod = ui::Image::FillMethod::Horizontal;
    fillImage.raycastTarget = false;
    GameObject& handle = Node("Handle", track);
    ui::UiRect& handleRect = RectOf(handle);
    // Anchored to the middle of the track's left end, so the handle's x position is simply its
    // distance along the track.
    handleRect.SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
    handleRect.sizeDelta = {kHandleSide, kHandleSide};
    auto& knob = handle.AddComponent<ui::Image>();
    knob.sprite = ui::Art::Circle(kHandleSide);
    knob.color = Palette::kAccent;
    auto& slider = sliderObject.AddComponent<DificultySlider>();
    slider.minValue = static_cast<float>(kMinDevision);
    slider.maxValue = static_cast<float>(MaxOfferedDevision());
    slider.wholeNumbers = true;
    slider._FillImage = &fillImage;
    slider._Handle = &handleRect;
    slider.handleRect = &handleRect;
    slider.targetGraphic = &knob;
    PersistantData* data = PersistantData::Instance();
    // The stored number of pieces may lie outside the range on offer, so it is clamped before it
    // is shown; without shared data the slider starts from 8, clamped the same way. The value is
    // set without notice and before the listener is added, so building the panel does not call the
    // menu. std::clamp needs the upper limit to be no smaller than kMinDevision.
    slider.SetValueWithoutNotify(
        static_cast<float>(std::clamp(data ? data->devision : 8, kMinDevision, MaxOfferedDevision())));
    slider.onValueChanged.AddListener([&menu, &slider](float) { menu.DifficultySlider(slider); });
    refs.DifficultySlider = &slider;
    // Steps of one, for a finger that finds the slider fiddly.
    ui::Button& less = TextButton(controls, "DecreaseDifficulty", "−", {100.0f, 100.0f}, Palette::kAccentSoft,
                                  Palette::kInk, [&slider] {
                                      slider.SetValue(slider.value() - 1.0f);
                                      slider.Refresh();
                                  });
    // 100 tall and 195 down puts the centre at 245, the same as the slider's: 110 tall and 190
    // down. Both step buttons use this, so moving the slider means moving them too.
    RectOf(less.gameObject()).Pin({0.0f, 1.0f}, {40.0f, -195.0f}, {100.0f, 100.0f});
    ui::Button& more = TextButton(controls, "IncreaseDifficulty", "+", {100.0f, 100.0f}, Palette::kAccentSoft,
                                  Palette::kInk, [&slider] {
                                      slider.SetValue(slider.value() + 1.0f);
                                      slider.Refresh();
                                  });
    RectOf(more.gameObject()).Pin({1.0f, 1.0f}, {-40.0f, -195.0f}, {100.0f, 100.0f});

    ui::Text& hint = Label(controls, "Hint", "Pieces across the picture", 38, Palette::kMutedInk,
                           ui::TextAnchor::MiddleCenter);
    RectOf(hint.gameObject()).SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    RectOf(hint.gameObject()).pivot = {0.5f, 1.0f};
    RectOf(hint.gameObject()).sizeDelta = {-120.0f, 80.0f};
    RectOf(hint.gameObject()).anchoredPosition = {0.0f, -320.0f};
    // The board the slider's cut gives: columns, rows and pieces (numbers only, in every language).
    ui::Text& count = ui::MakeText(controls, "PieceCount", "", ui::Place::Center({100.0f, 100.0f}), 40,
                                   ui::TextAnchor::MiddleCenter, Palette::kInk, true);
    count.bestFit = true;
    count.wordWrap = false;
    RectOf(count.gameObject()).SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    RectOf(count.gameObject()).pivot = {0.5f, 1.0f};
    RectOf(count.gameObject()).sizeDelta = {-120.0f, 70.0f};
    RectOf(count.gameObject()).anchoredPosition = {0.0f, -400.0f};
    refs.PieceCountText = &count;
    ui::Button& next =
        TextButton(controls, "ActivatePickAPuzzleType", "Next", {560.0f, 150.0f}, Palette::kAccent,
                   Palette::kLight, [&menu] { menu.ActivatePickAPuzzleType(); });
    RectOf(next.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 60.0f}, {560.0f, 150.0f});
    panel.SetActive(false);
}

// Builds the last step before a game: the four piece shapes, the rotation toggle and the Play
// button. The shape toggles and the rotation toggle are handed to the menu, so it can reach them
// later.
void BuildPuzzleTypePanel(GameObject& safe, MainMenu& menu) {
    GameObject& panel = Node("PuzzleTypePanel", safe);
    RectOf(panel).Stretch(0.0f, 0.0f, 0.0f, kTopBar);
    menu.puzzleTypePanel = &Group(panel);
    GameObject& card = Node("Card", panel);
    RectOf(card).sizeDelta = {980.0f, 1380.0f};
    if (CanvasWidth() > 1500.0f) {
        RectOf(card).sizeDelta = {1900.0f, 1100.0f};
    }
    Panel(card, Palette::kCard, 48.0f, true);
    ui::Text& title =
        Label(card, "Title", "Piece shape", 60, Palette::kInk, ui::TextAnchor::MiddleCenter, true);
    RectOf(title.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -50.0f}, {860.0f, 100.0f});
    GameObject& shapes = Node("Shapes", card);
    const bool wide = CanvasWidth() > 1500.0f;
    // The area is cut to the cells. Stacked, two columns need 2 * 410 + 40 = 860 and two rows need
    // 2 * 340 + 40 = 720, exactly its size. Side by side, four columns need 4 * 410 + 3 * 40 =
    // 1760 of the 1780.
    RectOf(shapes).Pin({0.5f, 1.0f}, {0.0f, -180.0f},
                       wide ? glm::vec2{1780.0f, 420.0f} : glm::vec2{860.0f, 720.0f});
    auto& cells = shapes.AddComponent<ui::GridLayoutGroup>();
    cells.cellSize = {410.0f, 340.0f};
    cells.spacing = {40.0f, 40.0f};
    cells.constraint = ui::GridLayoutGroup::Constraint::FixedColumnCount;
    cells.constraintCount = wide ? 4 : 2;
    cells.childAlignment = ui::TextAnchor::UpperCenter;
    PersistantData* data = PersistantData::Instance();
    // Clamped so that one of the four shapes is marked at the start whatever number is stored;
    // without shared data it is the first.
    const int chosen = data ? std::clamp(data->puzzleType, 0, 3) : 0;
    for (int i = 0; i < 4; ++i) {
        GameObject& o = Node("SetPuzzleType" + std::to_string(i), shapes);
        ui::Image& background = Panel(o, Palette::kAccentSoft, 36.0f);
        GameObject& ring = Node("Chosen", o);
        RectOf(ring).Stretch();
        auto& ringImage = ring.AddComponent<ui::Image>();
        ringImage.sprite = ui::Art::RoundedOutline(36.0f, 8.0f);
        ringImage.type = ui::Image::Type::Sliced;
        ringImage.color = Palette::kAccent;
        ringImage.raycastTarget = false;
        ui::Image& piece = Picture(o, "Piece");
        // The loop's index is the shape's variant and has to stay within 0 to 3, the range
        // ShapeIcon takes.
        piece.sprite = MenuArt::ShapeIcon(i, {46, 163, 153, 255}, 256);
        RectOf(piece.gameObject()).Stretch(50.0f, 40.0f, 50.0f, 40.0f);
        // The ring shows on the chosen shape only.
        auto& toggle = o.AddComponent<PuzzleShapeToggleButton>();
        toggle.ID = "PuzzleShape";
        toggle.activeOnStart = i == chosen;
        toggle._PuzzleShapeIndex = i;
        toggle._Image = &ringImage;
        toggle._ActiveColor = Palette::kAccent;
        // The ring's colour without opacity: an unchosen ring is still there but cannot be seen,
        // so choosing changes a colour and no object has to be switched on.
        toggle._InactiveColor = {Palette::kAccent.r, Palette::kAccent.g, Palette::kAccent.b, 0.0f};
        auto& button = o.AddComponent<ui::Button>();
        button.targetGraphic = &background;
        button.onClick.AddListener([&toggle] { toggle.OnClick(); });
        // Added in order, so a toggle's place in this list equals its shape index.
        menu.shapeToggles.push_back(&toggle);
    }
    ui::Toggle& rotation =
        ui::MakeToggle(card, "SetRotation", "Turn pieces", ui::Place{}, data && data->useRotation);
    RectOf(rotation.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 270.0f}, {620.0f, 100.0f});
    if (auto* label =
            rotation.gameObject().transform().Find("Label")->gameObject().GetComponent<ui::Text>()) {
        // This label comes from MakeToggle, so its translation is attached here by hand. A
        // translated text may be longer, hence the fit between 30 and 50.
        LocalizationComponent::Attach(*label);
        label->fontSize = 50;
        label->bestFit = true;
        label->bestFitMinSize = 30;
        label->bestFitMaxSize = 50;
    }
    // Connected after the toggle was created with its starting value, so that value does not reach
    // the menu as if the player had changed it.
    rotation.onValueChanged.AddListener([&menu](bool on) { menu.SetRotation(on); });
    menu.rotationToggle = &rotation;
    ui::Button& play = TextButton(card, "StartGameButton", "Play", {560.0f, 150.0f}, Palette::kAccent,
                                  Palette::kLight, [&menu] { menu.StartGameButton(); });
    RectOf(play.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 60.0f}, {560.0f, 150.0f});
    panel.SetActive(false);
}

// ---- the settings screen --------------------------------------------------------------------

constexpr float kSwitchWidth = 200.0f;
// Also sets the switch's shape: half of it is the radius of the track's ends and the handle's
// distance from either end.
constexpr float kSwitchHeight = 100.0f;

// A row of the settings card: a label on the left, its control on the right.
GameObject& SettingsRow(GameObject& list, const std::string& name, const std::string& label) {
    // 820 is the settings card's 960 less the list's 70 on each side. The label stops 240 before
    // the right end, which is the switch's 200 and a gap of 40. Callers that need another height
    // set the size again after this call.
    GameObject& row = Node(name, list);
    RectOf(row).sizeDelta = {820.0f, 140.0f};
    ui::Text& text = Label(row, "Label", label, 54, Palette::kInk, ui::TextAnchor::MiddleLeft, true);
    text.wordWrap = false;
    RectOf(text.gameObject()).Stretch(0.0f, 0.0f, kSwitchWidth + 40.0f, 0.0f);
    return row;
}

// A switch on the right of `row`: the track filled from the left in the accent colour, and a
// round handle; the track takes the taps.
struct SwitchParts {
    GameObject* object = nullptr;
    ui::Image* fill = nullptr;
    ui::UiRect* handle = nullptr;
    glm::vec2 on{0.0f, 0.0f};
    glm::vec2 off{0.0f, 0.0f};
};

SwitchParts MakeSwitch(GameObject& row, const std::string& name) {
    SwitchParts parts;
    GameObject& track = Node(name, row);
    RectOf(track).Pin({1.0f, 0.5f}, {0.0f, 0.0f}, {kSwitchWidth, kSwitchHeight});
    Panel(track, Palette::kAccentSoft, kSwitchHeight * 0.5f);
    // Added without a listener: the caller first puts its own component on the track and then
    // connects the click to it.
    track.AddComponent<ui::Button>();
    GameObject& fill = Node("Fill", track);
    RectOf(fill).Stretch();
    auto& fillImage = fill.AddComponent<ui::Image>();
    fillImage.sprite = ui::Art::RoundedRect(kSwitchHeight * 0.5f);
    fillImage.color = Palette::kAccent;
    fillImage.fillMethod = ui::Image::FillMethod::Horizontal;
    fillImage.raycastTarget = false;
    GameObject& handle = Node("Handle", track);
    // The handle is 84 across, 8 less than the track on every side. Its centre goes from 50 (off)
    // to 150 (on), both counted from the track's left end, so it covers 8 to 92 or 108 to 192 of
    // the 200.
    const float d = kSwitchHeight - 16.0f;
    RectOf(handle).SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
    RectOf(handle).pivot = {0.5f, 0.5f};
    RectOf(handle).sizeDelta = {d, d};
    auto& knob = handle.AddComponent<ui::Image>();
    knob.sprite = ui::Art::Circle(d);
    knob.color = Palette::kLight;
    knob.raycastTarget = false;
    parts.object = &track;
    parts.fill = &fillImage;
    parts.handle = &RectOf(handle);
    parts.off = {kSwitchHeight * 0.5f, 0.0f};
    parts.on = {kSwitchWidth - kSwitchHeight * 0.5f, 0.0f};
    // Every switch starts in the off look, handle and fill alike, until its component sets the
    // stored state.
    RectOf(handle).anchoredPosition = parts.off;
    fillImage.fillAmount = 0.0f;
    return parts;
}

// A switch component's look: its background, handle and the handle's two places.
template <class Switch>
void LookOf(Switch& component, const SwitchParts& parts) {
    // A template because the two switch components are used here just through these four members.
    // A further switch works with it if it has members of the same names.
    component._BackgroundImage = parts.fill;
    component._Handle = parts.handle;
    component._ActivePoint = parts.on;
    component._InactivePoint = parts.off;
}

// The music starts here (once a run) and takes the stored setting at once; the switch's look
// follows when the screen first opens.
void BuildSoundRow(GameObject& list) {
    GameObject& row = SettingsRow(list, "SoundRow", "Sound");
    SwitchParts parts = MakeSwitch(row, "SoundToggle");
    auto& sound = parts.object->AddComponent<SoundToggle>();
    parts.object->GetComponent<ui::Button>()->onClick.AddListener([&sound] { sound.SoundToggleClick(); });
    LookOf(sound, parts);
    // The order counts: the switch already has its parts from LookOf, the music is started, and
    // then Init applies the stored setting to it.
    SoundToggle::StartMusic();
    sound.Init();
}

void BuildRotationRow(GameObject& list) {
    GameObject& row = SettingsRow(list, "RotationRow", "Turn pieces");
    SwitchParts parts = MakeSwitch(row, "RotationSwichButton");
    auto& rotation = parts.object->AddComponent<RotationSwichButton>();
    parts.object->GetComponent<ui::Button>()->onClick.AddListener([&rotation] { rotation.OnClick(); });
    LookOf(rotation, parts);
    // The shared setting follows the stored one from the menu's start, whether or not the
    // screen has been opened.
    if (PersistantData* data = PersistantData::Instance()) {
        data->useRotation = StoredUseRotation();
    }
}

// The language buttons move here from the menu's language panel, which goes.
void BuildLanguageRow(GameObject& list, GameObject& canvas, MainMenu& menu) {
    GameObject& row = SettingsRow(list, "LanguageRow", "Language");
    RectOf(row).sizeDelta = {820.0f, 150.0f};
    // Relies on BuildLanguageChoice having run on the same canvas, and on the names it gives its
    // objects. Each lookup is guarded, so without the panel the row keeps just its label.
    Transform* panel = canvas.transform().Find("LanguagePanel");
    Transform* card = panel ? panel->Find("Card") : nullptr;
    if (Transform* languages = card ? card->Find("Languages") : nullptr) {
        // The finished buttons are moved, not built anew, so their handlers and their links to the
        // outlines stay as they were. This has to happen before the panel is destroyed, or they
        // would go with it.
        languages->SetParent(&row.transform(), false);
        GameObject& choices = languages->gameObject();
        RectOf(choices).Pin({1.0f, 0.5f}, {0.0f, 0.0f}, {500.0f, 130.0f});
        // The column layout is taken off before a row layout is added, so that two layouts do not
        // both place the same children.
        if (auto* column = choices.GetComponent<ui::VerticalLayoutGroup>()) {
            World::Current().Destroy(*column);
        }
        auto& line = choices.AddComponent<ui::HorizontalLayoutGroup>();
        line.spacing = 16.0f;
        line.childAlignment = ui::TextAnchor::MiddleRight;
        line.childForceExpandWidth = false;
        // Two holders of 240 and the gap of 16 take 496 of the 500. The button inside a holder
        // fills it with a border of 8, so resizing the holder carries the button and its outline
        // along.
        for (Transform* holder : languages->children()) {
            RectOf(holder->gameObject()).sizeDelta = {240.0f, 110.0f};
        }
        // Switched off first, so the panel is out of sight at once, whenever the destruction
        // itself takes effect.
        panel->gameObject().SetActive(false);
        World::Current().Destroy(panel->gameObject());
    }
    // BuildMenuScene has moved the opening button under the browse group, so it is looked for
    // there and not on the canvas. It has to go together with the panel because its click handler
    // refers to the panel's object.
    if (menu.scroll) {
        if (Transform* button = menu.scroll->gameObject().transform().Find("LanguageButton")) {
            button->gameObject().SetActive(false);
            World::Current().Destroy(button->gameObject());
        }
    }
}

// Makes the panel with the board backgrounds and the settings row that opens it. The same set of
// backgrounds goes to InstallBoardBackgrounds and to the panel's holder, so what can be chosen and
// what is installed for the board cannot differ. The panel hangs on the canvas and is created
// after the settings screen, so it opens over it.
void BuildBackgroundPanel(GameObject& canvas, GameObject& list) {
    const std::vector<BackgroundDataClass> backgrounds = DrawnBackgrounds();
    InstallBoardBackgrounds(backgrounds);

    GameObject& overlay = Overlay(canvas, "ChangeBackgroundPanel", {960.0f, 1200.0f});
    auto& panel = overlay.AddComponent<ChangeBackgroundPanel>();
    AddPanelAnimation(overlay, panel);
    overlay.AddComponent<CloseOnBack>().close = [&panel] { panel.Close(); };
    GameObject& card = CardOf(overlay);
    ui::Text& title =
        Label(card, "Title", "Board background", 60, Palette::kInk, ui::TextAnchor::MiddleCenter, true);
    RectOf(title.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -50.0f}, {860.0f, 100.0f});
    ui::Text& hint = Label(card, "Hint", "Tap the chosen one again for none.", 40, Palette::kMutedInk);
    RectOf(hint.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -150.0f}, {860.0f, 70.0f});
    GameObject& grid = Node("Backgrounds", card);
    // Room for two columns and two rows: 2 * 370 + 40 = 780 wide and 2 * 340 + 40 = 720 tall. More
    // than four backgrounds need smaller cells or a larger area.
    RectOf(grid).Pin({0.5f, 1.0f}, {0.0f, -250.0f}, {780.0f, 720.0f});
    auto& cells = grid.AddComponent<ui::GridLayoutGroup>();
    cells.cellSize = {370.0f, 340.0f};
    cells.spacing = {40.0f, 40.0f};
    cells.constraint = ui::GridLayoutGroup::Constraint::FixedColumnCount;
    cells.constraintCount = 2;
    auto& holder = overlay.AddComponent<BackgroundDataHolder>();
    holder.backgroundDatas = backgrounds;
    holder.screen = &grid;
    // Makes one background button without its picture or number. It captures nothing; the
    // component, its image and its ring are wired to each other here. The picture is the tap
    // target and the ring lets taps through.
    holder.backgroundButtonTemplate = []() -> GameObject& {
        GameObject& o = GameObject::Create("Background");
        ui::EnsureRect(o);
        auto& picture = o.AddComponent<ui::Image>();
        auto& choice = o.AddComponent<BackgroundButton>();
        choice.ID = "Background";
        choice._ButtonImage = &picture;
        GameObject& mark = Node("Chosen", o);
        RectOf(mark).Stretch();
        auto& ring = mark.AddComponent<ui::Image>();
        ring.sprite = ui::Art::RoundedOutline(24.0f, 10.0f);
        ring.type = ui::Image::Type::Sliced;
        ring.color = Palette::kAccent;
        ring.raycastTarget = false;
        choice._ObjToActivate = &mark;
        auto& button = o.AddComponent<ui::Button>();
        button.targetGraphic = &picture;
        button.onClick.AddListener([&choice] { choice.OnClick(); });
        return o;
    };
    // Comes after the data, the grid and the template are set, because these are what Setup works
    // from. The loop that follows needs its buttons.
    holder.Setup();
    for (Transform* child : grid.transform().children()) {
        if (auto* choice = child->gameObject().GetComponent<BackgroundButton>()) {
            // Gives each button a name of its own from its id, such as Background_2, since the
            // template names them all alike.
            child->gameObject().SetName("Background_" + std::to_string(choice->id));
        }
    }
    ui::Button& close = TextButton(card, "CloseBackgrounds", "Close", {420.0f, 110.0f}, Palette::kAccent,
                                   Palette::kLight, [&panel] { panel.Close(); });
    RectOf(close.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 50.0f}, {420.0f, 110.0f});

    GameObject& row = SettingsRow(list, "BackgroundRow", "Board background");
    ui::Button& choose = TextButton(row, "ChangeBackground", "Choose", {240.0f, 100.0f}, Palette::kAccentSoft,
                                    Palette::kInk, [&panel] { panel.Open(); });
    RectOf(choose.gameObject()).Pin({1.0f, 0.5f}, {0.0f, 0.0f}, {240.0f, 100.0f});
}

void BuildLinks(GameObject& list) {
    // The block is exactly as large as its cells: 2 * 400 + 20 = 820 wide and 2 * 115 + 30 = 260
    // tall. A fifth link would need a third row, and the settings list has no height left for one.
    GameObject& links = Node("Links", list);
    RectOf(links).sizeDelta = {820.0f, 260.0f};
    auto& cells = links.AddComponent<ui::GridLayoutGroup>();
    cells.cellSize = {400.0f, 115.0f};
    cells.spacing = {20.0f, 30.0f};
    cells.constraint = ui::GridLayoutGroup::Constraint::FixedColumnCount;
    cells.constraintCount = 2;
    cells.childAlignment = ui::TextAnchor::MiddleCenter;
    const glm::vec2 size{400.0f, 115.0f};
    TextButton(links, "ShareAppButton", "Share", size, Palette::kAccentSoft, Palette::kInk,
               [] { ShareAppButton::ShareApp(); });
    TextButton(links, "RateUsButton", "Rate us", size, Palette::kAccentSoft, Palette::kInk,
               [] { RateUsButton::RateUs(); });
    TextButton(links, "MoreAppsButton", "More apps", size, Palette::kAccentSoft, Palette::kInk,
               [] { MoreAppsButton::MoreApps(); });
    TextButton(links, "PrivacyPolicyButton", "Privacy policy", size, Palette::kAccentSoft, Palette::kInk,
               [] { PrivacyPolicyButton::PrivacyPolicy(); });
}

// The keyboard and mouse shortcuts of the game: a settings row that opens their list over the
// settings card. While the list shows, the back key closes it first.
void BuildShortcutsRow(GameObject& screen, GameObject& list, MainMenu& menu) {
    // What to press, and what it does.
    static constexpr std::pair<const char*, const char*> kShortcuts[] = {
        {"F11", "Full screen on or off"},
        {"Escape", "Back, or close the card on top"},
        {"Tab, Shift + Tab, arrows", "Move between buttons"},
        {"Enter or Space", "Press the chosen button"},
        {"Click a piece", "Turn it"},
        {"R or Ctrl + wheel", "Turn the piece you hold"},
        {"Wheel, + and -", "Zoom in and out"},
        {"Right-drag, arrows", "Move the board"},
        {"F", "Fit the whole board in view"},
        {"H", "Ask for a hint"},
        {"Ctrl + S", "Save the puzzle"},
    };
    // As tall as the settings card, so it fits wherever that one does.
    GameObject& overlay = Overlay(screen, "ShortcutsPanel", {960.0f, 1420.0f});
    // The overlay is a child of the settings screen, so hiding that screen hides this list too.
    GameObject& card = CardOf(overlay);
    ui::Text& title =
        Label(card, "Title", "Keyboard and mouse", 60, Palette::kInk, ui::TextAnchor::MiddleCenter, true);
    RectOf(title.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -50.0f}, {860.0f, 100.0f});
    GameObject& lines = Node("Lines", card);
    RectOf(lines).Stretch(60.0f, 190.0f, 60.0f, 170.0f);
    auto& column = lines.AddComponent<ui::VerticalLayoutGroup>();
    column.spacing = 12.0f;
    column.childAlignment = ui::TextAnchor::UpperLeft;
    column.childForceExpandHeight = false;
    int n = 0;
    for (const auto& [keys, action] : kShortcuts) {
        GameObject& line = Node("Line" + std::to_string(++n), lines);
        RectOf(line).sizeDelta = {840.0f, 78.0f};
        ui::Text& keyText = Label(line, "Keys", keys, 40, Palette::kInk, ui::TextAnchor::MiddleLeft, true);
        // The keys take 340 on the left and the action 480 on the right of a line of 840, which
        // leaves 20 between them.
        RectOf(keyText.gameObject()).Pin({0.0f, 0.5f}, {0.0f, 0.0f}, {340.0f, 78.0f});
        ui::Text& actionText = Label(line, "Does", action, 40, Palette::kInk, ui::TextAnchor::MiddleLeft);
        RectOf(actionText.gameObject()).Pin({1.0f, 0.5f}, {0.0f, 0.0f}, {480.0f, 78.0f});
    }
    ui::Text& note = Label(lines, "Note", "Moving and zooming work while the lock is open.", 36,
                           Palette::kMutedInk, ui::TextAnchor::MiddleLeft);
    RectOf(note.gameObject()).sizeDelta = {840.0f, 78.0f};
    // Holds the back action that was in force before the list opened. `close` is copied into the
    // button, the Show handler and the menu's back action, so the copies need one shared place for
    // it; a local captured by reference would be gone once this function returns.
    auto previous = std::make_shared<std::function<void()>>();
    auto close = [&overlay, &menu, previous] {
        overlay.SetActive(false);
        if (*previous) {
            menu.backButtonAction = *previous;
            *previous = nullptr;
        }
    };
    ui::Button& closeButton = TextButton(card, "CloseShortcuts", "Close", {420.0f, 110.0f}, Palette::kAccent,
                                         Palette::kLight, close);
    RectOf(closeButton.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 50.0f}, {420.0f, 110.0f});
    GameObject& row = SettingsRow(list, "ShortcutsRow", "Keyboard and mouse");
    RectOf(row).sizeDelta = {820.0f, 110.0f};  // the card holds one more row only this tall
    ui::Button& show = TextButton(row, "ShowShortcuts", "Show", {240.0f, 90.0f}, Palette::kAccentSoft,
                                  Palette::kInk, [&overlay, &menu, previous, close] {
                                      // A second press while the list is open must do nothing: it
                                      // would store `close` itself as the earlier action, and the
                                      // real one would be lost.
                                      if (overlay.activeSelf()) {
                                          return;
                                      }
                                      overlay.SetActive(true);
                                      *previous = menu.backButtonAction;
                                      menu.backButtonAction = close;
                                  });
    RectOf(show.gameObject()).Pin({1.0f, 0.5f}, {0.0f, 0.0f}, {240.0f, 90.0f});
}

// The settings screen, opened from the top bar's gear ("SettingsButton"): a dimmed page with a
// card of rows, opened and closed by animation.
void BuildSettingsScreen(GameObject& canvas, MainMenu& menu, ReferenceHolder& refs) {
    GameObject& screen = Overlay(canvas, "SettingsScreen", {960.0f, 1420.0f});
    refs.SettingsScreen = &screen;
    auto& panel = screen.AddComponent<SettingsPanel>();
    AddPanelAnimation(screen, panel);
    GameObject& card = CardOf(screen);
    ui::Text& title = Label(card, "Title", "Settings", 64, Palette::kInk, ui::TextAnchor::MiddleCenter, true);
    RectOf(title.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -50.0f}, {820.0f, 100.0f});
    GameObject& list = Node("Rows", card);
    // Leaves 1420 - 190 - 170 = 1060 for the rows, and they use all of it: 140 + 140 + 150 + 140 +
    // 110 + 260 = 940, plus five gaps of 24. A new or taller row needs a taller card.
    RectOf(list).Stretch(70.0f, 190.0f, 70.0f, 170.0f);
    auto& column = list.AddComponent<ui::VerticalLayoutGroup>();
    column.spacing = 24.0f;
    column.childAlignment = ui::TextAnchor::UpperCenter;
    column.childForceExpandHeight = false;
    // The column shows the rows in the order of these calls.
    BuildSoundRow(list);
    BuildRotationRow(list);
    BuildLanguageRow(list, canvas, menu);
    BuildBackgroundPanel(canvas, list);
    BuildShortcutsRow(screen, list, menu);
    BuildLinks(list);
    // The gear is a top-bar toggle: while the screen shows, the back key closes it.
    Transform* safe = canvas.transform().Find("SafeArea");
    // Without the top bar neither the gear nor the Close button is made, because Close works with
    // the gear's toggle.
    if (Transform* bar = safe ? safe->Find("TopBar") : nullptr) {
        ui::Button& open = IconButton(bar->gameObject(), "SettingsButton", Icon::Settings, 110.0f,
                                      Palette::kButtonOnBar, Palette::kLight, nullptr);
        auto& toggle = open.gameObject().AddComponent<MenuTopContainerToggleButtons>();
        toggle.ID = "TopContainer";
        toggle.ObjectToActivate = &screen;
        // The handler needs the toggle, which can be added just after the button exists. Clearing
        // first makes the listener below the sole one.
        open.onClick.RemoveAllListeners();
        open.onClick.AddListener([&toggle, &panel] {
            toggle.Click();
            panel.Open();
        });
        ui::Button& close = TextButton(card, "CloseSettings", "Close", {420.0f, 110.0f}, Palette::kAccent,
                                       Palette::kLight, [&toggle, &panel, &menu] {
                                           // The earlier back action is put back just when the
                                           // current one still belongs to this toggle and an
                                           // earlier one was kept. If something else has set the
                                           // back action since, it is left alone.
                                           if (toggle.BackActionIsMine() && toggle.prevBackButton) {
                                               menu.backButtonAction = toggle.prevBackButton;
                                           }
                                           panel.Close();
                                       });
        RectOf(close.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 50.0f}, {420.0f, 110.0f});
        // The coins end 266 from the right edge, so the gear starts 20 beyond them and reaches
        // 396; the title is then drawn in to 420 to clear it.
        RectOf(open.gameObject()).Pin({1.0f, 0.5f}, {-286.0f, 0.0f}, {110.0f, 110.0f});
        open.gameObject().AddComponent<MenuButtonSelectAnim>();
        if (refs.ScreenTitle) {
            RectOf(refs.ScreenTitle->gameObject()).SetOffsetMax({-420.0f, -20.0f});
            refs.ScreenTitle->gameObject().AddComponent<ScreenTitle>()._TextObj = refs.ScreenTitle;
        }
    }
}

// The picture browser: a card over the whole menu with the folder's name between "up" and close,
// a grid of folders and pictures, and the notes for an empty, unreadable or very full folder.
// The browser's card for a canvas `canvasWidth` units wide (a phone's card on a portrait window, as
// wide as the window allows on a landscape one) and its grid: columns of tiles of about 300 units.
struct BrowserShape {
    glm::vec2 card{1000.0f, 1760.0f};
    int columns = 3;
    glm::vec2 cell{300.0f, 384.0f};
};
constexpr float kBrowserGap = 24.0f;
constexpr float kTileName = 84.0f;  // the name's room under a tile's frame

// A canvas of 1080 gets the card of 1000; 920 are left inside, and the minimum of three columns
// gives tiles of about 291. At about 3413 the card stops at 2600, 2520 are left, and seven columns
// of about 339 fit. The gap is added to both sides of the division because a row has one gap fewer
// than it has tiles.
BrowserShape PictureBrowserFor(float canvasWidth) {
    BrowserShape shape;
    shape.card.x = canvasWidth > 1500.0f ? std::min(canvasWidth - 200.0f, 2600.0f) : 1000.0f;
    const float room = shape.card.x - 80.0f;
    shape.columns = std::max(3, static_cast<int>((room + kBrowserGap) / (300.0f + kBrowserGap)));
    const float cellWidth =
        (room - kBrowserGap * static_cast<float>(shape.columns - 1)) / static_cast<float>(shape.columns);
    shape.cell = {cellWidth, cellWidth + kTileName};
    return shape;
}

// Builds the browser once for the present width and registers a step that fits it again. The
// overlay starts with the header buttons, then the grid and the notes; the browser component
// receives pointers to all of them and the template for its tiles.
void BuildPictureBrowser(GameObject& canvas, MainMenu& menu, ScreenRelayout& relayout) {
    const BrowserShape shape = PictureBrowserFor(CanvasWidth());
    const glm::vec2 cardSize = shape.card;
    GameObject& overlay = Overlay(canvas, "PictureBrowser", cardSize);
    GameObject& card = CardOf(overlay);
    auto& browser = overlay.AddComponent<PictureBrowser>();
    menu.pictureBrowser = &browser;

    ui::Button& up = IconButton(card, "Up", Icon::Back, 110.0f, Palette::kAccentSoft, Palette::kInk,
                                [&browser] { browser.Up(); });
    RectOf(up.gameObject()).Pin({0.0f, 1.0f}, {40.0f, -40.0f}, {110.0f, 110.0f});
    browser.upButton = &up.gameObject();
    ui::Button& close = IconButton(card, "Close", Icon::Close, 110.0f, Palette::kAccentSoft, Palette::kInk,
                                   [&browser] { browser.Close(); });
    RectOf(close.gameObject()).Pin({1.0f, 1.0f}, {-40.0f, -40.0f}, {110.0f, 110.0f});
    // A folder's own name: shown as it is, in no language.
    ui::Text& name = ui::MakeText(card, "FolderName", "",
                                  ui::Place::At({0.5f, 1.0f}, {0.0f, -40.0f}, {cardSize.x - 400.0f, 110.0f}),
                                  56, ui::TextAnchor::MiddleCenter, Palette::kInk, true);
    // Folder names can be of any length, so the name stays on one line and shrinks from 56 down to
    // 28. Its width, 400 less than the card, clears the 150 each header button takes with its
    // margin and leaves 50 beside each.
    name.wordWrap = false;
    name.bestFit = true;
    name.bestFitMinSize = 28;
    name.bestFitMaxSize = 56;
    browser.folderName = &name;

    GameObject& grid = Node("Grid", card);
    // 180 at the top clears the header, which ends at 150; 110 at the foot clears the limit note,
    // which ends at 95. The 40 on each side are the 80 PictureBrowserFor takes off the card's
    // width.
    RectOf(grid).Stretch(40.0f, 110.0f, 40.0f, 180.0f);
    const auto [viewport, content] = MakeScrollInside(grid);
    ui::UiRect& contentRect = RectOf(content);
    // The browser places the tiles itself: only the rows in view have one.
    browser.cellSize = shape.cell;
    browser.spacing = {kBrowserGap, kBrowserGap};
    browser.columns = shape.columns;
    auto& scroll = grid.AddComponent<ui::ScrollRect>();
    scroll.content = &contentRect;
    scroll.viewport = &RectOf(viewport);
    scroll.horizontal = false;
    browser.content = &content;
    browser.viewport = &RectOf(viewport);
    browser.scroll = &scroll;

    ui::Text& note =
        Label(card, "Note", "No pictures here.", 46, Palette::kMutedInk, ui::TextAnchor::MiddleCenter);
    RectOf(note.gameObject()).Pin({0.5f, 0.5f}, {0.0f, 0.0f}, {cardSize.x - 160.0f, 200.0f});
    // Both notes start hidden. The browser gets this one as a text, so its words can be changed,
    // and the other just as an object to show or hide.
    note.gameObject().SetActive(false);
    browser.note = &note;
    ui::Text& limit = Label(card, "LimitNote", "Only the first 600 are shown.", 38, Palette::kMutedInk,
                            ui::TextAnchor::MiddleCenter);
    RectOf(limit.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 25.0f}, {cardSize.x - 160.0f, 70.0f});
    limit.gameObject().SetActive(false);
    browser.limitNote = &limit.gameObject();
    browser.folderSprite = ui::Art::IconSprite(Icon::Folder, 160.0f);
    browser.folderColor = Palette::kAccent;
    browser.waitingSprite = ui::Art::IconSprite(Icon::Gallery, 120.0f);
    browser.waitingColor = Palette::kMutedInk;
    browser.unreadableSprite = ui::Art::IconSprite(Icon::Close, 120.0f);
    browser.unreadableColor = {0.55f, 0.58f, 0.62f, 0.7f};

    // The card and its grid follow the window; the tiles in view are placed again.
    relayout.steps.push_back([&browser, &card, &name, &note, &limit] {
        // The sizes repeat the margins used while building (400 and 160), so they have to be
        // changed in both places. The browser gets its new cell size and columns before
        // LayOutAgain, which places the tiles by them.
        const BrowserShape now = PictureBrowserFor(CanvasWidth());
        RectOf(card).sizeDelta = now.card;
        RectOf(name.gameObject()).sizeDelta.x = now.card.x - 400.0f;
        RectOf(note.gameObject()).sizeDelta.x = now.card.x - 160.0f;
        RectOf(limit.gameObject()).sizeDelta.x = now.card.x - 160.0f;
        browser.cellSize = now.cell;
        browser.columns = now.columns;
        browser.LayOutAgain();
    });

    // A tile: a soft square with the folder's icon or the picture's thumbnail, its name below.
    browser.tileTemplate = [&browser]() -> GameObject& {
        GameObject& o = GameObject::Create("Entry");
        // Read at each call, so a tile made after a change of window size gets the new size.
        ui::EnsureRect(o).sizeDelta = browser.cellSize;
        auto& face = o.AddComponent<ui::Image>();
        // Cannot be seen, but it is the button's graphic and covers the whole tile. The frame, the
        // thumbnail and the label let taps through, so a tap on the name counts as well as one on
        // the picture.
        face.color = {0.0f, 0.0f, 0.0f, 0.0f};
        auto& entry = o.AddComponent<GalleryTile>();
        GameObject& frame = Node("Frame", o);
        // A cell is its width plus kTileName tall, so leaving kTileName free at the foot makes the
        // frame a square.
        RectOf(frame).Stretch(0.0f, kTileName, 0.0f, 0.0f);
        Panel(frame, Palette::kAccentSoft, 24.0f).raycastTarget = false;
        GameObject& art = Node("Thumbnail", frame);
        RectOf(art).Stretch(10.0f, 10.0f, 10.0f, 10.0f);
        auto& image = art.AddComponent<ui::Image>();
        image.preserveAspect = true;
        image.raycastTarget = false;
        entry.thumbnail = &image;
        ui::Text& label = ui::MakeText(o, "Name", "", ui::Place::Fill(4.0f, 0.0f, 4.0f, 0.0f), 36,
                                       ui::TextAnchor::MiddleCenter, Palette::kInk);
        // Along the tile's foot, whatever size the tile takes.
        RectOf(label.gameObject()).SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
        RectOf(label.gameObject()).pivot = {0.5f, 0.0f};
        RectOf(label.gameObject()).sizeDelta = {-8.0f, kTileName - 4.0f};
        RectOf(label.gameObject()).anchoredPosition = {0.0f, 0.0f};
        label.wordWrap = false;
        label.bestFit = true;
        label.bestFitMinSize = 20;
        label.bestFitMaxSize = 36;
        label.raycastTarget = false;
        entry.name = &label;
        auto& button = o.AddComponent<ui::Button>();
        button.targetGraphic = &face;
        entry.button = &button;
        return o;
    };
}

}  // namespace

// The player's own pictures: the receiver of dropped and --import files, and the sizer of the
// selected-picture widget.
void BuildImport(GameObject& menuObject, ReferenceHolder& refs) {
    // The receiver is added in any case; the sizer needs the picture widget, so BuildSelectPanel
    // has to have filled refs.SelectedImage before this.
    menuObject.AddComponent<ImportReceiver>();
    if (refs.SelectedImage) {
        refs.SelectedImage->gameObject().AddComponent<ImageSizeSet>().image = refs.SelectedImage;
    }
}

// Builds the scene from nothing, in an order the parts depend on: menu and references, canvas, top
// bar, the three panels, the language choice, the popups, and the settings last, since they
// rearrange earlier parts. Each PersistantData lookup is checked, so the menu can also be built
// without the shared data.
void BuildMenuScene() {
    if (PersistantData* data = PersistantData::Instance()) {
        data->recordFile.clear();  // no record is current while the player chooses
    }
    GameObject& events = GameObject::Create("EventSystem");
    events.AddComponent<ui::EventSystem>();

    GameObject& camera = GameObject::Create("Main Camera");
    camera.transform().SetPosition({0.0f, 0.0f, -10.0f});
    camera.AddComponent<Camera>().backgroundColor = Palette::kBoard;

    GameObject& menuObject = GameObject::Create("MainMenu");
    MainMenu& menu = menuObject.AddComponent<MainMenu>();
    ReferenceHolder& refs = menuObject.AddComponent<ReferenceHolder>();

    GameObject& canvasObject = GameObject::Create("Canvas");
    auto& canvas = canvasObject.AddComponent<ui::Canvas>();
    canvas.referenceResolution = {1080.0f, 1920.0f};
    // The same rule CanvasWidth() follows. It is set here at once, because the builders below
    // already measure by it.
    canvas.matchWidthOrHeight =
        ScaleModifier::MatchFor(World::Current().screenWidth(), World::Current().screenHeight());
    canvasObject.AddComponent<ScaleModifier>().canvasScaler = &canvas;
    GameObject& safe = Node("SafeArea", canvasObject);
    RectOf(safe).Stretch();
    // Fits the area that holds the bar, the panels and the popups within the canvas; the overlays
    // put on the canvas itself are not bound by it.
    safe.AddComponent<SaveArea>()._CanvasRect = &RectOf(canvasObject);

    BuildTopBar(safe, menu, refs);
    // Parts laid out for the window's width do it again when the window changes size.
    auto& relayout = canvasObject.AddComponent<ScreenRelayout>();
    // The relayout component has to exist first, because this builder adds its steps to it.
    BuildBrowse(safe, menu, refs, relayout);
    BuildSelectPanel(safe, menu, refs);
    BuildPuzzleTypePanel(safe, menu);
    BuildImport(menuObject, refs);

    // The cut preview's lines.
    const MenuArt::CutLineArt vertical = MenuArt::CutLine(160, false);
    const MenuArt::CutLineArt horizontal = MenuArt::CutLine(160, true);
    // Width over height, for sizing the line by its length. The fallback is there so that art
    // without height does not lead to a division by zero.
    menu.verticalDeviderAspect = vertical.sizePx.y > 0.0f ? vertical.sizePx.x / vertical.sizePx.y : 0.3f;
    // The art is captured by value: the local ends with this function, while the copy keeps the
    // shared sprite alive as long as the menu holds the template. The horizontal line below does
    // the same.
    menu.verticalDevider = [vertical]() -> GameObject& {
        GameObject& o = GameObject::Create("VerticalDevider");
        ui::UiRect& r = ui::EnsureRect(o);
        // Placed from the top left corner, while the horizontal line is placed from the bottom
        // left. The pivot from the art sits at the line's start, so a position given to the object
        // is where the line begins, whatever room the tab takes.
        r.SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
        r.pivot = vertical.pivot;
        auto& image = o.AddComponent<ui::Image>();
        image.sprite = vertical.sprite;
        image.raycastTarget = false;
        return o;
    };
    menu.horizontalDevider = [horizontal]() -> GameObject& {
        GameObject& o = GameObject::Create("HorizontalDevider");
        ui::UiRect& r = ui::EnsureRect(o);
        r.SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
        r.pivot = horizontal.pivot;
        auto& image = o.AddComponent<ui::Image>();
        image.sprite = horizontal.sprite;
        image.raycastTarget = false;
        return o;
    };

    // The language choice sits under the browsing panel's pages and fades with it; its panel
    // covers the whole screen.
    BuildLanguageChoice(canvasObject);
    // BuildLanguageChoice puts the button on the canvas; here it moves under the browse group. 70
    // - 250 = -180 places it below the group's lower edge, 70 above the safe area's foot.
    // BuildLanguageRow later looks for it at this new place.
    if (Transform* language = canvasObject.transform().Find("LanguageButton")) {
        language->SetParent(&menu.scroll->gameObject().transform(), false);
        RectOf(language->gameObject()).Pin({0.5f, 0.0f}, {0.0f, 70.0f - kBottom}, {420.0f, 110.0f});
    }

    // Popups.
    GameObject& exit = Dialog(safe, "ExitConfirm", "Leave the game?", "Your progress in the menu is kept.",
                              Icon::Exit, Palette::kAccent);
    DialogButtons(
        exit, "ExitApplication", "Leave", [&menu] { menu.ExitApplication(); }, "ExitConfirmHide", "Stay",
        [&menu] { menu.ExitConfirmHide(); });
    menu.ExitConfirm = &exit;
    // The back key does the same as Stay: it closes the question and the game goes on.
    exit.AddComponent<CloseOnBack>().close = [&menu] { menu.ExitConfirmHide(); };

    GameObject& poor = Dialog(safe, "NotEnoughCoins", "Not enough coins",
                              "Finish puzzles to earn coins, then come back.", Icon::Coin, Palette::kGold);
    auto& poorPopup = poor.AddComponent<NotEnoguhCoinsPopup>();
    // Empty names leave out the second button, so this popup has just the one that closes it.
    DialogButtons(
        poor, "Close", "OK", [&poorPopup] { poorPopup.Close(); }, "", "", nullptr);
    menu.notEnoguhCoinsPopup = &poorPopup;
    poor.AddComponent<CloseOnBack>().close = [&poorPopup] { poorPopup.Close(); };

    GameObject& unlock = Dialog(safe, "UnlockPanel", "Unlock this picture",
                                "Watch a short ad to unlock it for good.", Icon::LockOpen, Palette::kAccent);
    auto& unlockPanel = unlock.AddComponent<UnlockPanel>();
    DialogButtons(
        unlock, "UnlockButton", "Watch", [&unlockPanel] { unlockPanel.UnlockButton(); }, "Close", "Not now",
        [&unlock] { unlock.SetActive(false); });
    unlock.AddComponent<CloseOnBack>().close = [&unlock] { unlock.SetActive(false); };
    // Gives the shared data this scene's unlock panel and the two templates. Both are plain
    // functions without captured state and take their sizes from g_cell and g_itemWidth at each
    // call, which BuildBrowse has set by now.
    if (PersistantData* data = PersistantData::Instance()) {
        data->unlockPanel = &unlock;
        data->dataHolder.categoryButtonTemplate = MakeCategoryButton;
        data->dataHolder.scrollImageItemTemplate = MakePictureItem;
    }

    GameObject& continuePanel =
        Dialog(safe, "ContinueSolvingPanel", "Continue this puzzle?",
               "You have a saved game of this picture.", Icon::Save, Palette::kAccent);
    auto& continueSolving = continuePanel.AddComponent<ContinueSolvingPanel>();
    DialogButtons(
        continuePanel, "Yes", "Continue", [&continueSolving] { continueSolving.Yes(); }, "No", "New game",
        [&continueSolving] { continueSolving.No(); });
    // Back just hides the question. It is not the same as No, which stands for a new game.
    continuePanel.AddComponent<CloseOnBack>().close = [&continuePanel] { continuePanel.SetActive(false); };

    // A loading screen for long waits (the game's own flows use the shared loading overlay).
    GameObject& loadingScreen = Node("LoadingScreen", safe);
    RectOf(loadingScreen).Stretch();
    loadingScreen.AddComponent<ui::Image>().color = Palette::kBoard;
    auto& screen = loadingScreen.AddComponent<LoadingScreen>();
    GameObject& bar = Node("Bar", loadingScreen);
    RectOf(bar).Pin({0.5f, 0.5f}, {0.0f, -60.0f}, {600.0f, 24.0f});
    Panel(bar, {1.0f, 1.0f, 1.0f, 0.15f}, 12.0f);
    GameObject& barFill = Node("Fill", bar);
    RectOf(barFill).Stretch();
    auto& barImage = barFill.AddComponent<ui::Image>();
    barImage.sprite = ui::Art::RoundedRect(12.0f);
    barImage.color = Palette::kAccent;
    // Progress is shown by how much of the image is drawn, so the rounded bar keeps its full size
    // and needs no resizing.
    barImage.fillMethod = ui::Image::FillMethod::Horizontal;
    screen.progressImage = &barImage;
    ui::Text& loadingLine =
        ui::MakeText(loadingScreen, "Text", "", ui::Place::Center({900.0f, 90.0f}, {0.0f, 40.0f}), 44,
                     ui::TextAnchor::MiddleCenter, Palette::kLight);
    screen.loadingText = &loadingLine;
    // Hidden until something needs it, like the popups above.
    loadingScreen.SetActive(false);

    // These go on the canvas after the safe area, so they are drawn over everything inside it. The
    // settings come after the language choice, whose parts they take over.
    BuildDeleteConfirmation(canvasObject);
    BuildPictureBrowser(canvasObject, menu, relayout);
    BuildSettingsScreen(canvasObject, menu, refs);
    AddMenuNotice(canvasObject);
}

}  // namespace pm
