/*
 * Keeps a picture's name in the preferences under a key built from the record's id, writing only
 * names worth keeping.
 */
#include "saves/SavedPictureNames.h"

#include "platform/io/Preferences.h"

namespace pm {

namespace {
// A picture's name is a short word; anything longer is not kept.
constexpr std::size_t kMaxPictureName = 200;
}  // namespace

std::string SavedPictureNameKey(const std::string& id) {
    return "SavedPictureName." + id;
}

void RememberSavedPictureName(const std::string& id, const std::string& pictureName) {
    if (id.empty() || pictureName.empty() || pictureName == id || pictureName.size() > kMaxPictureName) {
        return;
    }
    Preferences& prefs = Preferences::Instance();
    // An unchanged name costs no save. A record without a kept name reads as "", which differs
    // from any name that passed the check above.
    if (prefs.GetString(SavedPictureNameKey(id), "") != pictureName) {
        prefs.SetString(SavedPictureNameKey(id), pictureName);
        prefs.Save();
    }
}

std::string SavedPictureName(const std::string& id) {
    return id.empty() ? std::string() : Preferences::Instance().GetString(SavedPictureNameKey(id), "");
}

}  // namespace pm
