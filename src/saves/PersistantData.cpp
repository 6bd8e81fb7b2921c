#include "saves/PersistantData.h"

#include "framework/PersonalUtility.h"
#include "localization/Localization.h"
#include "localization/LocalizationComponent.h"
#include "localization/Notices.h"
#include "platform/core/World.h"
#include "platform/io/Preferences.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiText.h"
#include "saves/LegacyConversion.h"
#include "saves/SaveImportedManager.h"

namespace pm {

void PendingPicture::Finish(std::shared_ptr<Texture> texture) {
    {
        std::lock_guard lock(mutex_);
        texture_ = std::move(texture);
        done_ = true;
    }
    finished_.notify_all();
}

std::shared_ptr<Texture> PendingPicture::Wait() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return done_; });
    return texture_;
}

const std::shared_ptr<Texture>& PersistantData::Picture() {
    if (pendingTexutre) {
        if (!texutre) {
            texutre = pendingTexutre->Wait();
        }
        pendingTexutre.reset();
    }
    return texutre;
}

std::optional<PendingPicture::Early> PersistantData::EarlyPicture() const {
    if (texutre || !pendingTexutre) {
        return std::nullopt;
    }
    return pendingTexutre->early();
}

void PersistantData::Awake() {
    if (instance_ && instance_.get() != this) {
        World::Current().Destroy(gameObject());
        return;
    }
    instance_ = this;
    World::Current().DontDestroyOnLoad(gameObject());
    // The run-time copy: a new list of the same category records, the same templates, no folder.
    DataHolder copy;
    copy.imageCategories = dataHolder.imageCategories;
    copy.categoryScrollTemplate = dataHolder.categoryScrollTemplate;
    copy.categoryButtonTemplate = dataHolder.categoryButtonTemplate;
    copy.scrollImageItemTemplate = dataHolder.scrollImageItemTemplate;
    dataHolder = std::move(copy);
}

void PersistantData::Start() {
    if (instance_.get() != this) {
        return;
    }
    SetCoinsCount(Preferences::Instance().GetInt("Coins", 0));
    Preferences& prefs = Preferences::Instance();
    if (prefs.GetInt("MajorUpdate1.0.4", 0) != 0) {
        return;
    }
    // A legacy file that cannot be read stays in place and the flag is still stored: trying it
    // again at every start would not make it readable.
    ConvertLegacyRecords(dataHolder, InProgressFolder());
    prefs.SetInt("MajorUpdate1.0.4", 1);
    prefs.Save();
}

void PersistantData::Update() {
    // What is in memory stays, and the store writes again at the next change and at the end; the
    // player hears once that it is not kept for now.
    if (!toldProgressNotStored_ && instance_.get() == this && Preferences::Instance().SaveFailed() &&
        infoText) {
        toldProgressNotStored_ = true;
        InfoBox(std::string(Notices::kProgressNotStored));
    }
    if (!developmentKeys) {
        return;
    }
    Input& input = World::Current().input();
    if (input.GetKeyDown("S") && !input.GetKeyDownWithCtrl("S")) {  // Ctrl+S saves the puzzle
        Localization::SetLanguage("sr");
    } else if (input.GetKeyDown("E")) {
        Localization::SetLanguage("en");
    }
}

void PersistantData::SetCoinsCount(std::int32_t coins) {
    coinsCount = coins;
    Preferences::Instance().SetInt("Coins", coins);
}

std::filesystem::path PersistantData::GetSaveFilePath(const std::string& fileId) {
    return LegacyRecordPath(fileId);
}

void PersistantData::InfoBox(const std::string& text) {
    // The previous message's timer and relayout stop; the language switch's one-frame relayout,
    // hosted here too, is left to run: stopped, it would leave the scene's fitters switched off.
    StopCoroutine(infoTimer_);
    StopCoroutine(infoRelayout_);
    ui::Text* label = infoText.get();
    if (!label) {
        return;
    }
    GameObject* box = label->transform().parent() ? &label->transform().parent()->gameObject() : nullptr;
    if (box) {
        box->SetActive(true);
    }
    label->text = text;
    if (label->gameObject().GetComponent<LocalizationComponent>()) {
        Localization::DynamicKey(*label, text);
    }
    infoTimer_ = StartCoroutine(InfoBoxTimer());
    // Laid out again for the new text: the box's layout rests one frame, then runs anew.
    ui::Canvas::UpdateAllCanvases();
    if (auto* layout = box ? box->GetComponent<ui::VerticalLayoutGroup>() : nullptr) {
        layout->SetEnabled(false);
        Ref<ui::VerticalLayoutGroup> held(layout);
        infoRelayout_ = PersonalUtility::DelayByFrames(
            [held] {
                if (held) {
                    held.get()->SetEnabled(true);
                    ui::Canvas::UpdateAllCanvases();
                }
            },
            1, *this);
    }
}

Routine PersistantData::InfoBoxTimer() {
    co_await Seconds{kInfoBoxSec};
    if (ui::Text* label = infoText.get(); label && label->transform().parent()) {
        label->transform().parent()->gameObject().SetActive(false);
    }
}

}  // namespace pm
