/*
 * Runs one game from start to reward: it registers the controller, restores a continued puzzle's
 * clock, turns pointer and keys into piece selection, turns and menu actions, and counts played
 * time. Update handles input and the pause total each frame, while routines run the clock and the
 * presentation. CheckForEndGame starts the ending: it stops the clock, then rates, since coins and
 * stars need the rating later. blockInput stops input, and skipSave marks the finished board for
 * the pause, the close and the state dump.
 */
#include "play/GameManager.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "ads/AdManager.h"
#include "board/PuzzlePiece.h"
#include "framework/CloseOnBack.h"
#include "platform/audio/SoundEffects.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/Preferences.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "play/GameOverPresentation.h"
#include "play/Rating.h"
#include "play/SavedPuzzleNotes.h"
#include "play/UiBridge.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {
Ref<GameManager> g_instance;
}

GameManager* GameManager::Instance() {
    return g_instance.get();
}

void GameManager::Awake() {
    // A second controller leaves before setting registered_, so its OnDestroy cannot unregister
    // the first one.
    if (g_instance && g_instance.get() != this) {
        Log::Info("Two singletons");
        return;
    }
    g_instance = this;
    registered_ = true;
    SetCurrent(this);
    PersistantData* data = PersistantData::Instance();
    if (data && data->useLoadedData) {
        saveStruct = data->saveStruct;
        data->puzzleType = saveStruct.puzzleType;
        // The clock goes on from the last save, and the stars still go to the picture's card.
        const SavedPuzzleNotes notes = SavedPuzzleNotes::Read(saveStruct.ID);
        // 754 seconds played come back as 12 minutes and 34 seconds.
        minutes = notes.secondsPlayed / 60;
        seconds = notes.secondsPlayed % 60;
        cataloguePicture_ = notes.pictureId;
    } else if (data && data->savedCategory == SavedCategory::None &&
               !StarKeyOfPicture(data->dataHolder, data->selectedImageID).empty()) {
        cataloguePicture_ = data->selectedImageID;  // not a picture named on the command line
    }
    if (data && data->loading) {
        data->loading->SetActive(false);
    }
}

void GameManager::OnDestroy() {
    if (registered_ && g_instance.stored() == this) {
        g_instance.reset();
        SetCurrent(nullptr);
    }
}

void GameManager::Start() {
    World::Current().SetTargetFrameRate(60);
    if (applyBackground) {
        applyBackground(*this);
    }
    if (secondsPlayed() > 0) {
        ShowTime();
    }
    timerRoutine = StartCoroutine(TimerRoutine());
    if (Preferences::Instance().GetInt("FirstGame", 0) != 1) {
        StartCoroutine(ShowTutorial());
    }
    StartCoroutine(ShowPreviewNextFrame());
}

Routine GameManager::ShowPreviewNextFrame() {
    co_await NextFrame{};
    if (tex && GameOverPreviewImage) {
        GameOverPreviewImage->sprite = Sprite::Whole(tex);
        GameOverPreviewImage->preserveAspect = true;
    }
}

Routine GameManager::ShowTutorial() {
    co_await Seconds{0.5f};
    if (tutorial) {
        tutorial->SetActive(true);
    }
    // Stored only after the half second and the panel's opening, so a game that ends sooner shows
    // the tutorial next time.
    Preferences::Instance().SetInt("FirstGame", 1);
    Preferences::Instance().Save();
}

double GameManager::playedTime() const {
    // World time less the pauses Update has added up: at 100 seconds with 30 paused this gives 70.
    // It stands still during a pause only because Update adds each paused frame.
    return World::Current().time() - pausedSeconds_;
}

bool GameManager::paused() const {
    // The pause panel counts by its own switch, the tutorial only while its parents are active
    // too. An inactive window also pauses.
    return (pausePanel && pausePanel->activeSelf()) || (tutorial && tutorial->activeInHierarchy()) ||
           !World::Current().input().windowActive();
}

void GameManager::Pause() {
    if (pausePanel && !skipSave) {
        pausePanel->SetActive(true);
    }
}

void GameManager::Resume() {
    if (pausePanel) {
        pausePanel->SetActive(false);
    }
}

bool GameManager::keysReachBoard() const {
    // Stricter than paused(): cards and ads also keep keys from the board, though they do not by
    // themselves stop the clock.
    const auto open = [](const GameObject* panel) { return panel && panel->activeInHierarchy(); };
    return !paused() && !blockInput && !open(ExitPanel) && !open(tutorial) && !open(notEnoughSpacePopup) &&
           !open(notEnoughSpacePopupNoBack) && !AdManager::IsShowingAd();
}

namespace {
// Waits for `durationSec` of play: like Seconds, but on the played clock.
WaitUntil PlayFor(const GameManager& gm, double durationSec) {
    // The end is fixed on the played clock when the wait is made, so a pause stretches the wait by
    // its own length. The condition holds a reference to gm, which must outlive it.
    const double until = gm.playedTime() + durationSec;
    // The tiny allowance absorbs rounding in the played time, which could otherwise cost a tick
    // one more frame.
    return WaitUntil{[&gm, until] { return gm.playedTime() + 1e-9 >= until; }};
}
}  // namespace

Routine GameManager::TimerRoutine() {
    // With this lead the first tick comes after about three seconds of play, and a new game's
    // clock then shows 0:01.
    co_await PlayFor(*this, 2.0);
    for (;;) {
        co_await PlayFor(*this, 1.0);
        if (seconds == 59) {
            ++minutes;
            seconds = 0;
        } else {
            ++seconds;
        }
        ShowTime();
    }
}

void GameManager::ShowTime() {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", minutes, seconds);
    SetGameText(timerText, text);
}

bool GameManager::IsPointerOverUIObject() const {
    return PointerOverWidget();
}

void GameManager::Update() {
    Input& input = World::Current().input();
    // Comes before the blockInput return, or time paused while the board is blocked would count as
    // played.
    if (paused()) {
        pausedSeconds_ += static_cast<double>(Time::deltaTime());
    }
    if (blockInput) {
        return;
    }
    // While a hint flies its two groups are the hint's: a press would tear them apart.
    if (input.GetMouseButtonDown(0) && !IsPointerOverUIObject() && !blockHintExecution) {
        Camera* cam = Camera::main();
        const glm::vec2 screen = input.mousePosition();
        const glm::vec3 world = cam ? cam->ScreenToWorldPoint({screen.x, screen.y, 0.0f}) : glm::vec3(0.0f);
        int best = -1;
        PuzzlePiece* hitPiece = nullptr;
        for (const RaycastHit2D& hit : Physics2D::RaycastAll({world.x, world.y}, {0.0f, 0.0f}, 0.0f)) {
            auto* piece = hit.collider->gameObject().GetComponent<PuzzlePiece>();
            // The highest sorting order is the piece drawn on top. Starting from -1 lets order 0
            // win, and equal orders keep the first hit: 3, 7, 7 picks the first 7.
            if (piece && piece->sortingOrder() > best) {
                best = piece->sortingOrder();
                hitPiece = piece;
            }
        }
        selectedPiece = hitPiece;
        if (selectedPiece) {
            selectedPiece->Select();
        }
    }
    if (input.GetMouseButtonUp(0) && selectedPiece) {
        PuzzlePiece* piece = selectedPiece;
        // Cleared before Deselect runs, so anything that call sets off already finds no group in
        // the hand.
        selectedPiece = nullptr;
        piece->Deselect();
    }
    // CloseTopmost has an effect, so it stands last: it runs only for an Escape with no ad
    // showing, and BackButton follows only if it closed nothing.
    if (input.GetKeyDown("Escape") && !AdManager::IsShowingAd() && !CloseOnBack::CloseTopmost()) {
        BackButton();  // no card open: ask to leave
    }
    KeyboardPlay(input);
}

void GameManager::KeyboardPlay(const Input& input) {
    if (!keysReachBoard()) {
        return;
    }
    if (selectedPiece) {
        // A held group turns, about the point under the pointer.
        if (input.GetKeyDown("R")) {
            selectedPiece->TurnWhileHeld(1);
        }
        if (const float wheel = input.ctrlScrollDelta(); wheel != 0.0f) {
            selectedPiece->TurnWhileHeld(wheel > 0.0f ? 1 : -1);
        }
        return;  // as with the buttons, no hint or save while a group is in the hand
    }
    if (input.GetKeyDown("H")) {
        Hint();
    }
    if (input.GetKeyDownWithCtrl("S")) {
        SaveButton();
    }
}

void GameManager::BackButton() {
    if (ExitPanel) {
        ExitPanel->SetActive(true);
    }
}

void GameManager::CheckForEndGame() {
    for (PuzzlePiece* piece : puzzlePieces) {
        if (!piece->IsFullyConnected()) {
            return;
        }
    }
    // An empty list passes the loop above, and so could a partly filled one; the count must match
    // too, 64 pieces for 8 x 8.
    if (static_cast<std::int32_t>(puzzlePieces.size()) != width * height) {
        return;
    }
    StopCoroutine(timerRoutine);
    SetRating();
    blockInput = true;
    SoundEffects::Instance().Play(Sound::Finish);
    float sumX = 0.0f, sumY = 0.0f;
    // The full picture goes to the mean of the piece positions, so it appears where the pieces
    // were put together rather than at a fixed place.
    for (PuzzlePiece* piece : puzzlePieces) {
        const glm::vec3 p = piece->transform().position();
        sumX += p.x;
        sumY += p.y;
    }
    // The routine takes its own copy of the list, because RemoveAfterASecond later erases from
    // puzzlePieces.
    StartCoroutine(FadeOut(puzzlePieces));
    if (fullPicture && tex) {
        const float count = static_cast<float>(width * height);
        fullPicture->transform().SetPosition({sumX / count, sumY / count, 0.0f});
        fullPicture->transform().SetRotation(glm::quat(1, 0, 0, 0));
        // For 8 x 8 the addition is 1.115 / 64, so each side is about 8.017 units.
        const glm::vec2 size(static_cast<float>(width) + 1.115f / count,
                             static_cast<float>(height) + 1.115f / count);
        if (auto* sr = fullPicture->GetComponent<SpriteRenderer>()) {
            sr->sprite = Sprite::Whole(tex);
            sr->drawSize = size;
        }
        if (auto* box = fullPicture->GetComponent<BoxCollider2D>()) {
            box->SetSize(size);
        }
        fullPicture->SetActive(true);
    }
    Invoke([this] { GameOverItemsActivate(); }, 1.0f);
    skipSave = true;
}

void GameManager::SetRating() {
    const float t = RatingTime(minutes, seconds);
    Log::Info(std::to_string(t));
    // Kept in a member because AssignCoins reads it a second later, and StarAnimation falls back
    // on it when there is no shared data.
    ratedStars_ = StarsFor(starRatings, width, t);
    if (PersistantData* data = PersistantData::Instance()) {
        data->assignStarsNum = ratedStars_;
        // Kept at once, so the card shows them whichever road the puzzle came by and whatever
        // ends the program next.
        KeepBestStars(data->dataHolder, cataloguePicture_, ratedStars_);
    }
    for (Star* star : stars) {
        star->Configure(false);
    }
    StartCoroutine(StarAnimation());
}

void GameManager::AssignCoins() {
    SetGameText(CoinTextGameOver, "+0");
    const int coins = CoinsFor(ratedStars_, width);
    PersistantData* data = PersistantData::Instance();
    const int current = data ? data->coinsCount : Preferences::Instance().GetInt("Coins", 0);
    Preferences::Instance().SetInt("Coins", AddCoins(current, coins));
    // Saved before the count-up begins, so ending the program during the effect loses no coins.
    Preferences::Instance().Save();
    StartCoroutine(DelayCoinEffect(coins));
}

void GameManager::GameOverItemsActivate() {
    AssignCoins();
    if (gameOverItems) {
        gameOverItems->SetActive(true);
    }
}

// --- End-of-game presentation ------------------------------------------------------------

Routine GameManager::FadeOut(std::vector<PuzzlePiece*> pieces) {
    // Every piece fades on its own terms, in list order each frame: its sprite off at once, its
    // highlights fading while its sprite's alpha is above zero, then a second's wait and it goes.
    // One routine for the whole board: a thousand routines cost more to start than the drop.
    struct Fading {
        Ref<PuzzlePiece> piece;
        std::size_t first = 0;  // its sprites in `sprites`
        std::size_t count = 0;
        bool done = false;
    };
    std::vector<Fading> fading;
    fading.reserve(pieces.size());
    std::vector<Ref<SpriteRenderer>> sprites;
    sprites.reserve(pieces.size() * 5);
    for (PuzzlePiece* pp : pieces) {
        // A piece with a sprite and four highlights takes entries 0 to 4, and the next piece
        // starts at 5.
        Fading f{Ref<PuzzlePiece>(pp), sprites.size(), 0, false};
        if (pp->spriteRenderer) {
            sprites.emplace_back(pp->spriteRenderer);
        }
        for (SpriteRenderer* h : pp->highlights) {
            sprites.emplace_back(h);
        }
        f.count = sprites.size() - f.first;
        if (pp->spriteRenderer) {
            // Hidden at once, yet its alpha still counts down below: that alpha is what times the
            // highlights' fade.
            pp->spriteRenderer->SetEnabled(false);
        }
        fading.push_back(f);
    }
    std::size_t left = fading.size();
    while (left > 0) {
        std::vector<Ref<PuzzlePiece>> faded;
        for (Fading& f : fading) {
            if (f.done) {
                continue;
            }
            PuzzlePiece* piece = f.piece.get();
            // Tested before the step, so a piece is finished one pass after its alpha reaches
            // zero: with a step of 0.25, four passes fade it from 1 and the fifth marks it done. A
            // destroyed piece or one without a sprite is done at once, so `left` still reaches
            // zero.
            if (!(piece && piece->spriteRenderer && piece->spriteRenderer->color.a > 0.0f)) {
                f.done = true;
                --left;
                faded.push_back(f.piece);
                continue;
            }
            const float step = fadeOutSpeed * Time::deltaTime();
            for (std::size_t i = f.first; i < f.first + f.count; ++i) {
                if (SpriteRenderer* sr = sprites[i].get()) {
                    sr->color.a = std::max(0.0f, sr->color.a - step);
                }
            }
        }
        if (!faded.empty()) {
            // Their second starts now, as each piece's own wait would.
            StartCoroutine(RemoveAfterASecond(std::move(faded)));
        }
        if (left > 0) {
            co_await NextFrame{};
        }
    }
}

Routine GameManager::RemoveAfterASecond(std::vector<Ref<PuzzlePiece>> pieces) {
    co_await Seconds{1.0f};
    for (const Ref<PuzzlePiece>& piece : pieces) {
        if (piece) {
            // Taken off the list before it is destroyed, so puzzlePieces does not keep a pointer
            // to a dead piece.
            std::erase(puzzlePieces, piece.get());
            World::Current().Destroy(piece->gameObject());
        }
    }
}

Routine GameManager::StarAnimation() {
    co_await Seconds{3.0f};
    PersistantData* data = PersistantData::Instance();
    const int count = data ? data->assignStarsNum : ratedStars_;
    for (int i = 0; i < count && i < static_cast<int>(stars.size()); ++i) {
        Star* star = stars[static_cast<std::size_t>(i)];
        star->Configure(true);
        co_await WaitRoutine{star->StartCoroutine(star->StarActiveAnim())};
    }
}

Routine GameManager::DelayCoinEffect(int coinscore) {
    co_await Seconds{3.0f};
    // A coin's ping each time the count moves on, but no closer together than this: a big
    // board's fifty coins in a second would make one buzz.
    constexpr float kTickGapSec = 0.075f;
    float lerp = 0.0f;
    int shown = 0;
    // Starts at the full gap so the first coin can ping at once.
    float sinceTick = kTickGapSec;
    while (lerp <= 1.0f) {
        // Truncated to whole coins: 50 coins at 0.5 show 25. The last frame may stop short of the
        // sum, at 0.99 showing 49, so the exact total is written after the loop.
        const int now = static_cast<int>(static_cast<float>(coinscore) * lerp);
        SetGameText(CoinTextGameOver, std::to_string(now));
        if (now != shown && sinceTick >= kTickGapSec) {
            SoundEffects::Instance().Play(Sound::Coin);
            sinceTick = 0.0f;
        }
        shown = now;
        lerp += Time::deltaTime();
        sinceTick += Time::deltaTime();
        co_await NextFrame{};
    }
    SetGameText(CoinTextGameOver, "+" + std::to_string(coinscore));
    SoundEffects::Instance().Play(Sound::Coin);  // the sum, as it lands
}

}  // namespace pm
