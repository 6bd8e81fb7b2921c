// The controller of one puzzle in the game scene: it takes over a continued record, runs the
// play timer and the first-game tutorial, routes each press and release to the topmost piece
// under the pointer, opens the exit panel on the back key, notices when the picture is whole,
// rates the play time, credits coins and starts the end-of-game presentation.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/PuzzleBoard.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/io/NrbfFile.h"
#include "play/Rating.h"

namespace pm {

class GameObject;
class Input;
class PuzzlePiece;
class SpriteRenderer;
class Star;
namespace ui {
class Image;
class Text;
}  // namespace ui

class GameManager : public PuzzleBoard {
public:
    // The registered controller, or null. A second live controller logs "Two singletons" and
    // does not register.
    static GameManager* Instance();

    PuzzlePiece* selectedPiece = nullptr;
    GameObject* fullPicture = nullptr;  // the whole picture shown at completion
    float fadeOutSpeed = 1.5f;          // alpha per second of the pieces' fade at the end
    GameObject* gameOverItems = nullptr;
    GameObject* tutorial = nullptr;
    GameObject* uiCanvas = nullptr;
    GameObject* notEnoughSpacePopup = nullptr;
    GameObject* notEnoughSpacePopupNoBack = nullptr;
    ui::Text* timerText = nullptr;
    ui::Text* CoinTextGameOver = nullptr;
    RoutineHandle timerRoutine;
    std::vector<Star*> stars;
    GameObject* ExitPanel = nullptr;
    GameObject* pausePanel = nullptr;  // hides the board while the game is paused
    ui::Image* BackgroundImage = nullptr;
    // Run at the controller's start to apply the chosen board background (set by the menu).
    static inline std::function<void(GameManager&)> applyBackground;
    ui::Image* GameOverPreviewImage = nullptr;
    std::int32_t seconds = 0;
    std::int32_t minutes = 0;
    bool skipSave = false;
    // The rating thresholds in minutes: the game's one table (play/Rating), not a copy.
    const std::array<float, 12>& starRatings = kStarRatings;
    bool blockHintExecution = false;

    // --- Saving (the save controls call these) ----------------------------------------
    // Saves and stays in the game.
    void SaveButton();
    // Saves and leaves for the menu; a finished puzzle's record is removed instead.
    void BackToMenu();
    // Leaves for the menu; the record on disk keeps the state of the last save.
    void Back_To_Menu_WithoutSave();
    // The save over three frames: hide the interface, read the board back for the thumbnail at
    // the end of the next frame, write the record. Refused while the pieces are scattered, after
    // completion and while another save runs.
    Routine Save(bool backToMenu);
    // The errors of a full disk or quota (ENOSPC, EDQUOT).
    static bool IsDiskFull(int errorNumber);
    static bool IsDiskFull(const nrbf::FileWriteResult& result) { return result.diskFull; }
    // A save is running (from its request to its write).
    bool saving() const { return saving_; }

    bool IsPointerOverUIObject() const;
    void BackButton();

    // --- The fair pause: the timer counts only time played -----------------------------
    void Pause();
    void Resume();
    // The clock stands: the pause panel or the first-game card is up, or the window is minimised
    // or has lost the focus.
    bool paused() const;
    // Game time that counted as play: the world's time less every paused frame.
    double playedTime() const;
    // The keyboard acts on the board: no panel over it, not paused.
    bool keysReachBoard() const;
    void CheckForEndGame() override;
    void SetRating();
    void AssignCoins();
    void GameOverItemsActivate();
    Routine TimerRoutine();
    Routine ShowTutorial();
    // Hints (play/Hint.cpp): the hint control's request, its two flights, and the get-hints
    // popup's watch control.
    void Hint();
    Routine MovePieceCloserToConnect(PuzzlePiece* piece);
    Routine ConnectPieces(PuzzlePiece* piece, GameObject* connectorObject);
    void WatchFreeHintAd();
    // The stars the last rating gave (1–3), 0 before completion.
    int ratedStars() const { return ratedStars_; }
    // The catalogue picture (its id) this puzzle is cut from, whose card gets the stars; empty for
    // a picture of the player's own. A continued puzzle has it from beside its record.
    const std::string& cataloguePicture() const { return cataloguePicture_; }
    // Seconds on the play timer: a continued puzzle's count goes on from its last save.
    int secondsPlayed() const { return minutes * 60 + seconds; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    Routine FadeOut(std::vector<PuzzlePiece*> pieces);
    Routine RemoveAfterASecond(std::vector<Ref<PuzzlePiece>> pieces);
    Routine StarAnimation();
    Routine DelayCoinEffect(int coinscore);
    Routine ShowPreviewNextFrame();
    Routine SaveAndLeave();
    void KeyboardPlay(const Input& input);
    void ShowTime();
    std::string cataloguePicture_;
    double pausedSeconds_ = 0.0;
    int ratedStars_ = 0;
    bool saving_ = false;
    bool registered_ = false;
};

}  // namespace pm
