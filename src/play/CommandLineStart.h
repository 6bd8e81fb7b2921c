// Starting a game straight from the command line (--picture FILE --across N [--shape K]
// [--rotate], or --continue RECORD for a saved puzzle): the picture or record is read and checked
// before the window opens, and the choices go into
// the shared game state, as the menu would put them. The reading is the one every picture the
// player picks goes through.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/app/LaunchOptions.h"
#include "platform/render/Texture.h"

namespace pm {

// Largest side of a picture the board is cut from; larger pictures are shrunk on loading (keeping
// their aspect): a cut of at most 14 across cannot show more, and a full 8192-pixel picture costs
// a gigabyte of pieces.
inline constexpr int kMaxPictureSide = 4096;

// A picture file ready to be cut `across`: decoded upright (a JPEG's EXIF orientation applied)
// and reduced while it decodes when it is larger than the game cuts, laid on the board's backdrop
// when it is transparent, shrunk to kMaxPictureSide, and checked with the board's rule. Null when it cannot
// be played, with the reason in `error` (for the log and the command line: the file, its size and
// why) and in `notice` (for the player: only why).
[[nodiscard]] std::shared_ptr<Texture> LoadPlayablePicture(const std::filesystem::path& path, int across,
                                                           std::string* error, std::string* notice = nullptr);

// Why the start-up options ask for a board the game does not offer (board/BoardChoices.h), in
// the command line's words ("--across wants a piece count from 4 to 14 (got 3)"), or empty.
[[nodiscard]] std::string LaunchChoiceProblem(const LaunchOptions& options);

// Reads the picture the start-up options name (when they name one). False, with the reason, when
// it cannot be played: the game then should not start.
[[nodiscard]] bool LoadCommandLinePicture(std::string* error);

// The scene to open after the splash: "GameScene" when the start-up options name a picture that
// can be played, else "MainMenu" (with the reason in the log and on the menu).
std::string PrepareCommandLineGame();

}  // namespace pm
