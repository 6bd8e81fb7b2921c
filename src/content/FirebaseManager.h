// The client of the content service that supplies image packs. Every call goes to one base URL
// (a setting: SetBaseUrl, else $PIECEMERE_CONTENT_URL, else the packs shipped in the asset
// folder's packs/ as file://):
//   GET  {base}/auth/anonymous.json        the anonymous sign-in ({"uid": "..."})
//   GET  {base}/database/{location}.json   a database location, read once
//   HEAD {base}/storage/{path}             a stored file's download URL (resolving checks it exists)
//   POST {base}/analytics/events           best effort; static hosts ignore it
// Every transfer runs on a worker of the shared pool; the routines resume on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "content/FirebaseData.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace pm {
namespace net {
class BundleRequest;
enum class HttpFailure;
}  // namespace net

// The info box's message (a key of the localization table) for a tapped pack that did not come:
// no connection, a service that cannot be trusted, a pack the service does not have (HTTP 404 or
// 410), a bundle that came but is refused, or any other failure.
std::string_view PackDownloadNotice(net::HttpFailure failure, long status);

class FirebaseManager : public Component {
public:
    static FirebaseManager* Instance() { return instance_.get(); }

    bool firebaseEnabled = false;
    std::string storage_ref;          // {base}/storage
    std::string storage;              // the base URL the storage client talks to
    std::string database;             // {base}/database
    std::string auth;                 // {base}/auth
    std::optional<std::string> user;  // the signed-in user's id; empty while not signed in
    bool _testMode = false;

    // The content service's base URL, without a trailing slash.
    static std::string BaseUrl();
    // Run after a loader added categories to the catalogue (the menu shows them at once).
    static inline std::function<void()> onCatalogueChanged;
    static void SetBaseUrl(std::string url);  // empty: back to the default

    void Init();
    void PostInitialization();
    Routine Authenticate();
    Routine GetImagePackData();
    void FirstTimeOpenEvent();

    // Called by the menu for a tapped preview category; returns at once.
    void DownloadImagePack(const ImagePackBundleClass& imagePackData,
                           std::function<void()> onDownloadComplete);
    Routine BundleDownload(std::string uri, ImagePackBundleClass packData);
    Routine ImagePackDownload(std::string uri, ImagePackBundleClass packData,
                              std::function<void()> onDownloadComplete, bool showLoading);
    Routine UpdateDownloadProgress(std::shared_ptr<net::BundleRequest> request);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Routine InitRoutine();
    Routine PostInitializationRoutine();
    Routine DownloadImagePackRoutine(ImagePackBundleClass imagePackData,
                                     std::function<void()> onDownloadComplete);

    static inline Ref<FirebaseManager> instance_;
    static inline std::string baseUrlOverride_;
};

}  // namespace pm
