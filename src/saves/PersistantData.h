// The shared game state that lives through every scene change: the player's choices for the
// next game, a continued record, the coin count in memory, the run-time copy of the catalogue,
// the overlays both scenes share and the result of the last game.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/render/Texture.h"
#include "saves/Catalogue.h"
#include "saves/SaveStruct.h"

namespace pm {

namespace ui {
class Text;
}

// A picture a worker thread is still making (a continued puzzle's, copied out of its record while
// the game scene loads). Wait() returns it once the worker has called Finish: null if the worker
// could not make it.
class PendingPicture {
public:
    // The picture's bytes as they already are, when the worker makes the texture by copying them
    // unchanged: the board can cut its pieces from them without waiting. `keep` holds them.
    struct Early {
        PixelView pixels;
        std::shared_ptr<const void> keep;
        std::string name;
    };

    PendingPicture() = default;
    explicit PendingPicture(Early early) : early_(std::move(early)) {}

    void Finish(std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> Wait();
    const std::optional<Early>& early() const { return early_; }

private:
    const std::optional<Early> early_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::shared_ptr<Texture> texture_;
};

class PersistantData : public Component {
public:
    // The single instance, registered when its object is created; a second copy destroys its
    // own object.
    static PersistantData* Instance() { return instance_.get(); }

    // How long an info box message stays.
    static constexpr float kInfoBoxSec = 2.0f;

    std::int32_t devision = 8;
    std::shared_ptr<Texture> texutre;
    // While `texutre` is null, the picture of the next game may still be on its way: Picture()
    // waits for it. Whoever sets `texutre` overrides it.
    std::shared_ptr<PendingPicture> pendingTexutre;
    // The picture of the next game: `texutre`, or the pending one once it has come.
    const std::shared_ptr<Texture>& Picture();
    // The pending picture's bytes, readable before it has come (see PendingPicture::Early);
    // nullopt when there is nothing pending or it will not be a plain copy.
    std::optional<PendingPicture::Early> EarlyPicture() const;
    Ref<GameObject> loading;                // the loading overlay; the game scene hides it
    Ref<GameObject> downloadLoadingScreen;  // the image-pack download screen
    Ref<GameObject> unlockPanel;            // the panel that offers to unlock a locked picture
    Ref<ui::Text> infoText;                 // the info box's text; the box is its parent object
    std::string selectedImageID;
    // The catalogue as configured (set by the scene before creation); replaced by a run-time copy
    // on creation, to which image packs are appended.
    DataHolder dataHolder;
    std::int32_t coinsCount = 0;
    float scrollPosition = 0.0f;
    std::int32_t assignStarsNum = 0;
    std::int32_t selectedCateogryIndex = -1;
    bool useRotation = false;
    bool useLoadedData = false;
    SaveStruct saveStruct;
    SavedCategory savedCategory = SavedCategory::None;
    std::int32_t puzzleType = 0;
    // The file the current puzzle's record lives in: the listed (or --continue) file it was read
    // from, or the file its last save wrote. Saves overwrite it and a finished puzzle's leaving
    // removes it; the record's own `savePath` is never trusted for either. Empty: no record yet.
    std::filesystem::path recordFile;
    // Why the last game could not start, for the player: a key of the localization table; the
    // menu shows it in the player's language and clears it. Empty: nothing to tell.
    std::string menuNotice;
    // The development keys S and E switch the language (and store it) only in a testing build:
    // settings.json's debug.enableTesting, set by the scene that builds the shared state.
    bool developmentKeys = false;

    std::int32_t CoinsCount() const { return coinsCount; }
    // Stores the count in memory and under the preference "Coins".
    void SetCoinsCount(std::int32_t coins);

    // Shows `text` (an English key, shown in the player's language) in the info box for 2 seconds;
    // a new message replaces the one shown and restarts the time.
    void InfoBox(const std::string& text);
    // Whether the player has been told this run that progress cannot be stored: the first frame
    // after a write of the preferences failed says so in the info box, and later failures do not.
    bool toldProgressNotStored() const { return toldProgressNotStored_; }
    void toggleLoad() { useLoadedData = true; }
    // The legacy record path of one catalogue picture.
    static std::filesystem::path GetSaveFilePath(const std::string& fileId);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    Routine InfoBoxTimer();
    bool toldProgressNotStored_ = false;
    RoutineHandle infoTimer_;
    RoutineHandle infoRelayout_;
    static inline Ref<PersistantData> instance_;
};

}  // namespace pm
