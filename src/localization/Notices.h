// The messages code shows the player (the info box, the menu's notice), by key: each is its
// English wording and is in every language of data/localization.json (a test checks kAll
// against the shipped table). The log says what went wrong in full; these say it for the player.
#pragma once

#include <array>
#include <string_view>

namespace pm::Notices {

inline constexpr std::string_view kNoNetwork = "No network connection!";
inline constexpr std::string_view kSaved = "Successfully saved!";
inline constexpr std::string_view kNotSaved = "The puzzle was not saved.";
// The preferences (coins, hints, unlocks, stars) could not be written; told once a run.
inline constexpr std::string_view kProgressNotStored = "Progress cannot be stored on this device.";
inline constexpr std::string_view kAdNotLoaded =
    "We are sorry, there was a problem loading the ad. Please check your internet connection.";
inline constexpr std::string_view kUnreadablePicture = "This file is not a picture the game can read.";
// A picture the codec refuses for its size (PictureNotices.h picks one by the limit).
inline constexpr std::string_view kPictureSidesTooLong = "Picture too large: over 65500 pixels a side.";
inline constexpr std::string_view kPictureTooManyPixels = "Picture too large: over 134 million pixels.";
inline constexpr std::string_view kPictureTooManyPixelsWhole = "Picture too large: over 67 million pixels.";
inline constexpr std::string_view kSavedPuzzleCannotBeOpened = "The saved puzzle cannot be opened.";
inline constexpr std::string_view kSavedPuzzleMismatch = "The saved puzzle does not match its picture.";
inline constexpr std::string_view kSavedPuzzleDamaged = "The saved puzzle is damaged.";
inline constexpr std::string_view kNoPictureToCut = "There is no picture to cut.";
// Why a picture cannot be cut into the pieces asked for.
inline constexpr std::string_view kCannotCut = "This picture cannot be cut into so many pieces.";
inline constexpr std::string_view kTooNarrow = "The picture is too narrow for so many pieces across.";
inline constexpr std::string_view kTooWide = "The picture is too wide for its height.";
inline constexpr std::string_view kTooTall = "The picture is too tall for its width.";
inline constexpr std::string_view kTooManyPieces =
    "Cut this way, the picture gives more pieces than can be played.";
inline constexpr std::string_view kTooSmall = "The picture is too small for so many pieces.";
// The first start's gift of hints.
inline constexpr std::string_view kFreeHints = "You get 5 free hints!";
// A tapped image pack that did not come.
inline constexpr std::string_view kPackNotDownloaded =
    "The image pack could not be downloaded. Please try again later.";
inline constexpr std::string_view kPackNotAvailable = "This image pack is not available at the moment.";
inline constexpr std::string_view kPackServiceUntrusted =
    "A secure connection to the image pack service could not be made.";
// A tapped pack that came whole but is refused (an unsafe entry, a bomb, an oversized picture, a
// broken catalogue): trying again gives the same bundle.
inline constexpr std::string_view kPackRefused = "This image pack is damaged.";

inline constexpr std::array kAll{kNoNetwork,
                                 kSaved,
                                 kNotSaved,
                                 kProgressNotStored,
                                 kAdNotLoaded,
                                 kUnreadablePicture,
                                 kPictureSidesTooLong,
                                 kPictureTooManyPixels,
                                 kPictureTooManyPixelsWhole,
                                 kSavedPuzzleCannotBeOpened,
                                 kSavedPuzzleMismatch,
                                 kSavedPuzzleDamaged,
                                 kNoPictureToCut,
                                 kCannotCut,
                                 kTooNarrow,
                                 kTooWide,
                                 kTooTall,
                                 kTooManyPieces,
                                 kTooSmall,
                                 kPackNotDownloaded,
                                 kPackNotAvailable,
                                 kPackRefused,
                                 kPackServiceUntrusted,
                                 kFreeHints};

}  // namespace pm::Notices
