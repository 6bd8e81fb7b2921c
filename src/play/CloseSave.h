// Closing the program in the middle of a game: the window's close button, Alt+F4, a logout or a
// SIGTERM save the puzzle first, as "Save and leave" does, so that it is in the in-progress list
// next time. The app asks ReadyToClose frame by frame until it answers true.
#pragma once

namespace pm {

// What the close's decision needs to know of the game scene.
struct CloseFacts {
    bool inGame = false;         // a game scene's controller is registered
    bool complete = false;       // the picture is whole: there is nothing to save
    bool settling = false;       // the board blocks input: the pieces are being scattered, or the
                                 // continued board is being restored (its record holds it still)
    bool moving = false;         // a gathering slide or a hint's flight is moving pieces
    bool saving = false;         // a save is running (the player's, or the close's own)
    bool savedForClose = false;  // the close has started its save already
};

enum class CloseStep {
    Close,  // end the program now
    Wait,   // run another frame and ask again
    Save,   // start the save, then wait for it
};

CloseStep NextCloseStep(const CloseFacts& facts);

// Asked by the app once the program is asked to close: true when it may end now. In a game that
// can be saved, starts the save (at the first call) and answers false until the record is on
// disk (written, flushed and renamed by the save's worker) or the save has failed (logged).
bool ReadyToClose();

}  // namespace pm
