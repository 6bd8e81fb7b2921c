// The content service in the shared scene: the download screen over every scene, the service
// itself, and the menu's preview-category tap.
#pragma once

#include "content/DownloadLoadingScreen.h"
#include "platform/core/GameObject.h"

namespace pm {

class PersistantData;

// Builds the download screen as a hidden overlay on `canvas` ("DownloadLoadingScreen", with
// "Card/Bar/Fill" and "Card/Cancel") and returns its component.
DownloadLoadingScreen& BuildDownloadLoadingScreen(GameObject& canvas);

// The download screen on its own canvas under `shared` (referenced by the shared state), the
// FirebaseManager object, and the tap on a preview category: the full pack is asked for, and
// on success the category opens.
void BuildContentServices(GameObject& shared, PersistantData& data);

}  // namespace pm
