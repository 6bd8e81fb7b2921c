#include "content/DownloadLoadingScreen.h"

#include <algorithm>

#include "data/UiKit.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"

namespace pm {

void DownloadLoadingScreen::Open() {
    gameObject().SetActive(true);
}

void DownloadLoadingScreen::Close() {
    gameObject().SetActive(false);
}

void DownloadLoadingScreen::UpdateProgress(float progress) {
    if (ui::Image* fill = imageFill.get()) {
        fill->fillAmount = std::clamp(progress, 0.0f, 1.0f);
    }
}

void DownloadLoadingScreen::Cancel() {
    Close();
    if (OnCancelAction) {
        OnCancelAction();
    }
}

DownloadLoadingScreen& BuildDownloadLoadingScreen(GameObject& canvas) {
    GameObject& overlay = UiKit::Overlay(canvas, "DownloadLoadingScreen", {820.0f, 520.0f});
    auto& screen = overlay.AddComponent<DownloadLoadingScreen>();
    GameObject& card = UiKit::CardOf(overlay);

    ui::Text& title = UiKit::Label(card, "Title", "Downloading pictures", 52, Palette::kInk,
                                   ui::TextAnchor::MiddleCenter, true);
    ui::UiRect& titleRect = UiKit::RectOf(title.gameObject());
    titleRect.anchoredPosition = {0.0f, 150.0f};
    titleRect.sizeDelta = {720.0f, 90.0f};

    GameObject& bar = UiKit::Node("Bar", card);
    UiKit::RectOf(bar).sizeDelta = {680.0f, 44.0f};
    UiKit::Panel(bar, Palette::kSurfaceDim, 22.0f);
    GameObject& fillObject = UiKit::Node("Fill", bar);
    UiKit::RectOf(fillObject).Stretch();
    ui::Image& fill = UiKit::Panel(fillObject, Palette::kAccent, 22.0f);
    fill.fillMethod = ui::Image::FillMethod::Horizontal;
    fill.fillOrigin = 0;
    fill.fillAmount = 0.0f;
    fill.raycastTarget = false;
    screen.imageFill = fill;

    ui::Button& cancel = UiKit::TextButton(card, "Cancel", "Cancel", {360.0f, 110.0f}, Palette::kAccent,
                                           Palette::kLight, [&screen] { screen.Cancel(); });
    UiKit::RectOf(cancel.gameObject()).anchoredPosition = {0.0f, -150.0f};
    return screen;
}

}  // namespace pm
