/*
 * Finds the folder the picture browser starts from, lists a folder's subfolders and pictures, and
 * reduces one picture to a thumbnail. The start folder comes from the environment and a text file
 * parsed line by line, with a fixed fallback under the home folder. A listing is read, sorted and
 * then trimmed, in that order. The functions share no state, and failures come back as an empty
 * path, an error text or nullopt.
 */
#include "menu/GalleryFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/render/ImageCodec.h"
#include "platform/render/TextureScale.h"

namespace pm {
namespace {

std::string Lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which plain
    // char can give for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsPictureName(const std::filesystem::path& file) {
    const std::string ext = Lower(file.extension().string());
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

bool ByName(const std::filesystem::path& a, const std::filesystem::path& b) {
    return Lower(a.filename().string()) < Lower(b.filename().string());
}

}  // namespace

std::filesystem::path PicturesFolder(const std::filesystem::path& home,
                                     const std::filesystem::path& userDirsFile) {
    if (home.empty()) {
        return {};
    }
    std::ifstream in(userDirsFile);
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=";
    while (in && std::getline(in, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        // The key must be the first text on the line, so a line commented out with # doesn't
        // match.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
            continue;
        }
        std::string value = line.substr(start + key.size());
        // Trailing blanks go first, since the quote test below looks at the very last character.
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) {
            value.pop_back();
        }
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        std::filesystem::path folder;
        if (value.rfind("$HOME", 0) == 0) {
            std::string rest = value.substr(5);
            // Appending a path that starts with a slash would replace `home` altogether. With home
            // /home/u, "$HOME/Photos" leaves "/Photos", then "Photos", and gives /home/u/Photos.
            while (!rest.empty() && rest.front() == '/') {
                rest.erase(rest.begin());
            }
            folder = rest.empty() ? home : home / rest;
        } else {
            folder = value;
        }
        // "$HOME/" alone means the desktop turned the folder off; the fallback serves better.
        if (folder.is_absolute() && folder != home) {
            // The first usable entry wins; a rejected one lets the search go on to later lines.
            return folder;
        }
    }
    return home / "Pictures";
}

std::filesystem::path PicturesFolderFromEnvironment() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        return {};
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as an unset one is.
    const std::filesystem::path configDir = config != nullptr && *config == '/'
                                                ? std::filesystem::path(config)
                                                : std::filesystem::path(home) / ".config";
    return PicturesFolder(home, configDir / "user-dirs.dirs");
}

GalleryListing ListGalleryFolder(const std::filesystem::path& folder, std::size_t maxEntries) {
    GalleryListing listing;
    std::error_code ec;
    // No skip_permission_denied: with it a folder the player may not read lists as empty, and
    // the browser could not say it cannot be opened.
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        listing.error = ec.message();
        return listing;
    }
    std::size_t scanned = 0;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            break;
        }
        // Hidden entries and other file types count here too, so the limit bounds the work and not
        // just the result.
        if (++scanned > kGalleryMaxScanned) {
            listing.truncated = true;
            break;
        }
        const std::filesystem::path& path = it->path();
        if (path.filename().string().starts_with(".")) {
            continue;
        }
        // Kept apart from `ec`, so an entry whose type can't be read is skipped without ending the
        // loop.
        std::error_code kindError;
        if (it->is_directory(kindError)) {
            listing.folders.push_back(path);
        } else if (it->is_regular_file(kindError) && IsPictureName(path)) {
            listing.pictures.push_back(path);
        }
    }
    // Sorting before the trim keeps the first names rather than whichever the file system returned
    // first.
    std::sort(listing.folders.begin(), listing.folders.end(), ByName);
    std::sort(listing.pictures.begin(), listing.pictures.end(), ByName);
    if (listing.folders.size() > maxEntries) {
        listing.folders.resize(maxEntries);
        listing.truncated = true;
    }
    if (listing.folders.size() + listing.pictures.size() > maxEntries) {
        // The folders are already cut to `maxEntries`, so this subtraction can't wrap below zero.
        // With a limit of 600, 50 folders and 700 pictures keep 550 pictures.
        listing.pictures.resize(maxEntries - listing.folders.size());
        listing.truncated = true;
    }
    return listing;
}

std::optional<Texture> MakeGalleryThumbnail(const std::filesystem::path& file, int side) {
    // Reduced while it decodes: a panorama's thumbnail costs no more than a small picture's.
    std::optional<ReducedImage> decoded = DecodeImageFileReduced(file, std::max(1, side), nullptr);
    if (!decoded || decoded->texture.empty()) {
        return std::nullopt;
    }
    // The decoder's reduction need not land on the wanted size, so this step does the final fit.
    return TextureScale::ScaledToFit(decoded->texture, std::max(1, side));
}

}  // namespace pm
