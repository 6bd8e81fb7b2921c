/*
 * Builds the advertising manager and its full-screen card in code and joins them through a desktop
 * provider. The card is passive: the provider holds a reference to it and works it through Open,
 * ShowSecondsLeft and Close. Both ways of leaving the card, the close control and the back key,
 * call the provider's CloseCard instead of hiding the panel themselves. The manager ends up owning
 * the provider, while the card and the button keep plain pointers to it, so the order of the last
 * steps in the builder matters.
 */
#include "data/AdCard.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "ads/AdsSettings.h"
#include "data/UiKit.h"
#include "localization/Localization.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/Sprite.h"
#include "platform/services/DesktopAdsProvider.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiFocus.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"
#include "play/GameOverPresentation.h"

namespace pm {
namespace {

using namespace UiKit;
using ui::Art::Icon;

// The card's view: shows the next of the game's pictures each time it opens.
class RewardedCard : public Component, public DesktopAdCard {
public:
    GameObject* panel = nullptr;
    ui::Image* picture = nullptr;
    ui::Text* countdownLabel = nullptr;  // "Reward in" / "Reward earned!"
    ui::Text* countdownNumber = nullptr;
    std::function<void()> closeCard;  // what the close control does

    // The picture is replaced while the panel is still hidden, so the one from the previous
    // opening does not show first.
    void Open() override {
        ShowNextPicture();
        if (panel) {
            panel->SetActive(true);
        }
    }
    // Zero or less counts as earned: 5 gives "Reward in" with a 5 beside it, 0 gives "Reward
    // earned!" and hides the number. Each call sets everything again, so a reused card carries
    // nothing over from its last countdown.
    void ShowSecondsLeft(int secondsLeft) override {
        if (countdownLabel) {
            Localization::DynamicKey(*countdownLabel, secondsLeft > 0 ? "Reward in" : "Reward earned!");
            // Once earned, the words take the whole pill.
            RectOf(countdownLabel->gameObject())
                .Stretch(36.0f, 10.0f, secondsLeft > 0 ? 110.0f : 36.0f, 10.0f);
            // The alignment changes together with the right inset above: left-aligned words leave
            // 110 units for the number, and centred words have the same 36 on both sides.
            countdownLabel->alignment =
                secondsLeft > 0 ? ui::TextAnchor::MiddleLeft : ui::TextAnchor::MiddleCenter;
        }
        if (countdownNumber) {
            countdownNumber->text = secondsLeft > 0 ? std::to_string(secondsLeft) : "";
            countdownNumber->gameObject().SetActive(secondsLeft > 0);
        }
    }
    void Close() override {
        if (panel) {
            panel->SetActive(false);
        }
    }

protected:
    // The back key closes the card, as it closes a full-screen advertisement on a phone. After
    // every update step, so the scene below (which leaves the key alone while the card is up)
    // cannot take the same press as well.
    void LateUpdate() override {
        // This component is not on the panel, so it has to check that the card is showing;
        // otherwise Escape in an ordinary scene would reach the provider. Calling an empty
        // std::function throws, hence the test of closeCard.
        if (panel && panel->activeSelf() && closeCard && World::Current().input().GetKeyDown("Escape")) {
            closeCard();
        }
    }

private:
    void ShowNextPicture() {
        if (!picture) {
            return;
        }
        // The folder is read on first use and the list is kept, so pictures added later are not
        // noticed. An empty list is not remembered as a result: the next opening looks again.
        if (files_.empty()) {
            // With an error code, a folder that cannot be opened gives an empty loop here instead
            // of an exception.
            std::error_code ec;
            for (const auto& entry :
                 std::filesystem::directory_iterator(AssetFolder::Path() / "pictures", ec)) {
                // The comparison is exact, so a file ending in ".JPG" is left out.
                const std::string ext = entry.path().extension().string();
                if (ext == ".jpg" || ext == ".png") {
                    files_.push_back(entry.path());
                }
            }
            // Directory order is unspecified; sorting makes the sequence the same on each run.
            std::sort(files_.begin(), files_.end());
        }
        if (files_.empty()) {
            return;
        }
        std::string error;
        // The counter wraps by remainder: with three files, successive openings take 0, 1, 2, 0,
        // 1.
        std::optional<Texture> decoded = DecodeImageFile(files_[next_ % files_.size()], &error);
        // Advanced before the result is checked, so a file that does not decode is passed over at
        // the next opening instead of blocking the sequence.
        ++next_;
        if (!decoded) {
            Log::Warning(error);
            picture->sprite = nullptr;
            return;
        }
        picture->sprite = Sprite::Whole(std::make_shared<Texture>(std::move(*decoded)));
    }

    std::vector<std::filesystem::path> files_;
    // Counts attempts, not a position in the list; take it modulo the list's size before indexing.
    std::size_t next_ = 0;
};

}  // namespace

AdManager& BuildAdManager() {
    const AdsSettings settings = LoadAdsSettings();
    GameObject& object = GameObject::Create("AdManager");
    auto& manager = object.AddComponent<AdManager>();
    manager.AdMob_appId = settings.appId;
    manager.AdMob_rewardedId = settings.rewardedId;
    manager.useTestAds = settings.useTestAds;

    GameObject& canvasObject = Node("AdCanvas", object);
    auto& canvas = canvasObject.AddComponent<ui::Canvas>();
    canvas.referenceResolution = {1080.0f, 1920.0f};
    canvas.sortingOrder = 40;  // over every scene; the info box (50) stays above it
    canvasObject.AddComponent<ScaleModifier>().canvasScaler = &canvas;

    GameObject& panel = Node("RewardedCard", canvasObject);
    RectOf(panel).Stretch();
    panel.AddComponent<ui::Image>().color = {0.07f, 0.08f, 0.10f, 1.0f};  // swallows every touch
    panel.AddComponent<ui::FocusTrap>();                                  // and keeps the keys on the card

    GameObject& pictureObject = Node("Picture", panel);
    RectOf(pictureObject).Stretch(40.0f, 330.0f, 40.0f, 360.0f);
    auto& picture = pictureObject.AddComponent<ui::Image>();
    picture.preserveAspect = true;
    picture.raycastTarget = false;

    ui::Text& title =
        Label(panel, "Title", "Piecemere", 84, Palette::kLight, ui::TextAnchor::MiddleCenter, true);
    // Anchored across the whole bottom edge, with 60 units free on each side (-120 in all). With
    // the pivot at its foot the title covers heights 200 to 310, and the message below it covers
    // 70 to 190.
    RectOf(title.gameObject()).SetAnchors({0, 0}, {1, 0});
    RectOf(title.gameObject()).pivot = {0.5f, 0.0f};
    RectOf(title.gameObject()).anchoredPosition = {0.0f, 200.0f};
    RectOf(title.gameObject()).sizeDelta = {-120.0f, 110.0f};
    ui::Text& message = Label(panel, "Message", "Every picture is a puzzle waiting for you.", 46,
                              Palette::kLight, ui::TextAnchor::MiddleCenter);
    RectOf(message.gameObject()).SetAnchors({0, 0}, {1, 0});
    RectOf(message.gameObject()).pivot = {0.5f, 0.0f};
    RectOf(message.gameObject()).anchoredPosition = {0.0f, 70.0f};
    RectOf(message.gameObject()).sizeDelta = {-120.0f, 120.0f};

    // The countdown, top right; the close control, top left: the player may leave at any time.
    GameObject& countdown = Node("Countdown", panel);
    RectOf(countdown).Pin({1.0f, 1.0f}, {-40.0f, -60.0f}, {460.0f, 120.0f});
    RectOf(countdown).pivot = {1.0f, 1.0f};
    Panel(countdown, Palette::kButtonOnBar, 60.0f).raycastTarget = false;
    ui::Text& countdownLabel =
        Label(countdown, "Label", "Reward in", 44, Palette::kLight, ui::TextAnchor::MiddleLeft, true);
    RectOf(countdownLabel.gameObject()).Stretch(36.0f, 10.0f, 110.0f, 10.0f);
    countdownLabel.wordWrap = false;
    ui::Text& countdownNumber =
        Label(countdown, "Seconds", "5", 56, Palette::kGold, ui::TextAnchor::MiddleCenter, true);
    RectOf(countdownNumber.gameObject()).Pin({1.0f, 0.5f}, {-60.0f, 0.0f}, {90.0f, 100.0f});

    // No click action is given yet because the provider it must call does not exist; the listener
    // is added at the end.
    IconButton(panel, "CloseButton", Icon::Close, 110.0f, Palette::kButtonOnBar, Palette::kLight, nullptr);
    GameObject& close = panel.transform().Find("CloseButton")->gameObject();
    RectOf(close).Pin({0.0f, 1.0f}, {40.0f, -65.0f}, {110.0f, 110.0f});

    // The component goes on the canvas object, not on the panel it switches off, so hiding the
    // card does not deactivate the component that must open it again.
    auto& card = canvasObject.AddComponent<RewardedCard>();
    card.panel = &panel;
    card.picture = &picture;
    card.countdownLabel = &countdownLabel;
    card.countdownNumber = &countdownNumber;
    panel.SetActive(false);

    auto provider = std::make_unique<DesktopAdsProvider>(manager, card, settings.desktop);
    // Taken before the move below, which empties the unique_ptr but leaves the provider at the
    // same address. Both lambdas stay valid only while the manager keeps this provider; replacing
    // it means setting them again.
    DesktopAdsProvider* desktop = provider.get();
    card.closeCard = [desktop] { desktop->CloseCard(); };
    close.GetComponent<ui::Button>()->onClick.AddListener([desktop] { desktop->CloseCard(); });
    manager.provider = std::move(provider);
    return manager;
}

}  // namespace pm
