// What the in-game picture browser walks: the player's pictures folder (the one the desktop's
// user-dirs.dirs names, else ~/Pictures), the folders and pictures in one folder, and a picture's
// thumbnail, made off the game's thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/Texture.h"

namespace pm {

// XDG_PICTURES_DIR from `userDirsFile` (lines such as XDG_PICTURES_DIR="$HOME/Photos", "$HOME"
// standing for `home`; a path that is not absolute after that is ignored, as the desktop does),
// else home/Pictures. An empty `home` gives an empty path.
[[nodiscard]] std::filesystem::path PicturesFolder(const std::filesystem::path& home,
                                                   const std::filesystem::path& userDirsFile);
// The same from the environment: $HOME and $XDG_CONFIG_HOME (default ~/.config).
[[nodiscard]] std::filesystem::path PicturesFolderFromEnvironment();

struct GalleryListing {
    std::vector<std::filesystem::path> folders;   // not hidden, by name
    std::vector<std::filesystem::path> pictures;  // .png, .jpg, .jpeg in any case, by name
    std::string error;                            // why the folder cannot be read; empty: it can
    bool truncated = false;                       // more entries than the listing keeps
};

// What one listing keeps, folders first: a folder of thousands of photos still opens at once.
inline constexpr std::size_t kGalleryMaxEntries = 600;
// Entries looked at before the listing stops reading the folder at all.
inline constexpr std::size_t kGalleryMaxScanned = 50000;

// The folders and pictures in `folder`, by name, at most `maxEntries` of them (folders first).
// Links are followed for what they name; a link that loops or names nothing is left out.
[[nodiscard]] GalleryListing ListGalleryFolder(const std::filesystem::path& folder,
                                               std::size_t maxEntries = kGalleryMaxEntries);

// A thumbnail of at most `side` pixels on its longer side, upright as the photo is shown (its EXIF
// orientation applied, as every decode does); nullopt when the file cannot be read. Safe on a
// worker thread.
[[nodiscard]] std::optional<Texture> MakeGalleryThumbnail(const std::filesystem::path& file, int side);

}  // namespace pm
