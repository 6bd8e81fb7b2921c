/*
 * Keeps a saved puzzle's notes in the preferences and raises a catalogue picture's best stars
 * there. Read, Store and Forget build their keys with the same helpers, so all three must agree on
 * the identity; an empty one reads, stores and removes nothing. Forget and KeepBestStars write to
 * disk only when something changed.
 */
#include "play/SavedPuzzleNotes.h"

#include <algorithm>

#include "platform/io/Preferences.h"
#include "saves/Catalogue.h"
#include "saves/SavedPictureNames.h"

namespace pm {

std::string SavedPuzzleNotes::TimePlayedKey(const std::string& id) {
    return "TimePlayed." + id;
}

std::string SavedPuzzleNotes::PictureKey(const std::string& id) {
    return "Picture." + id;
}

SavedPuzzleNotes SavedPuzzleNotes::Read(const std::string& id) {
    SavedPuzzleNotes notes;
    if (id.empty()) {
        return notes;
    }
    const Preferences& prefs = Preferences::Instance();
    notes.secondsPlayed = std::max(0, prefs.GetInt(TimePlayedKey(id), 0));
    notes.pictureId = prefs.GetString(PictureKey(id), "");
    return notes;
}

void SavedPuzzleNotes::Store(const std::string& id) const {
    if (id.empty()) {
        return;
    }
    Preferences& prefs = Preferences::Instance();
    prefs.SetInt(TimePlayedKey(id), std::max(0, secondsPlayed));
    if (!pictureId.empty()) {
        // Saving again under the same id without a catalogue picture must remove the earlier key,
        // or Read would return the old picture.
        prefs.SetString(PictureKey(id), pictureId);
    } else if (prefs.HasKey(PictureKey(id))) {
        prefs.DeleteKey(PictureKey(id));
    }
    prefs.Save();
}

void SavedPuzzleNotes::Forget(const std::string& id) {
    Preferences& prefs = Preferences::Instance();
    bool changed = false;
    for (const std::string& key : {TimePlayedKey(id), PictureKey(id), SavedPictureNameKey(id)}) {
        if (!id.empty() && prefs.HasKey(key)) {
            prefs.DeleteKey(key);
            changed = true;
        }
    }
    if (changed) {
        prefs.Save();
    }
}

std::string StarKeyOfPicture(const DataHolder& catalogue, const std::string& pictureId) {
    if (pictureId.empty()) {
        return {};
    }
    for (const std::shared_ptr<ImageCategory>& category : catalogue.imageCategories) {
        if (!category) {
            continue;
        }
        for (const ImageData& picture : category->imageDataList) {
            // A match without a sprite has no texture name to serve as key, so the search goes on.
            if (picture.id == pictureId && picture.sprite) {
                return picture.sprite->textureName();
            }
        }
    }
    return {};
}

void KeepBestStars(const DataHolder& catalogue, const std::string& pictureId, int stars) {
    const std::string key = StarKeyOfPicture(catalogue, pictureId);
    if (key.empty() || stars <= 0) {
        return;
    }
    Preferences& prefs = Preferences::Instance();
    // A missing key counts as 0. With 2 stored, a finish of 3 writes 3, while a finish of 2 or 1
    // writes nothing.
    if (prefs.GetInt(key, 0) < stars) {
        prefs.SetInt(key, stars);
        prefs.Save();
    }
}

}  // namespace pm
