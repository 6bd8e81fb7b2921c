/*
 * Signs in to the content service at startup, fetches or recalls the list of image packs, and
 * loads each listed pack's bundle into the shared catalogue held by PersistantData. Start runs a
 * chain of routines: the base URL check, then sign-in, then the pack list, which starts one loader
 * per pack. A tapped pack takes another path: it is probed and located first, then goes through
 * the same full pack loader with the download screen shown. FirebaseData holds the lists between
 * steps, and three JSON files in the data folder carry them to the next run, so an offline start
 * can still work from the last good list.
 */
#include "content/FirebaseManager.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "content/DownloadLoadingScreen.h"
#include "content/PackCatalogue.h"
#include "localization/Notices.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/FileUtil.h"
#include "platform/io/Preferences.h"
#include "platform/net/BundleCache.h"
#include "platform/net/Http.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

constexpr long kReachabilityTimeoutSec = 3;
// Each kind of request has a deadline for the whole transfer besides the stall guard, so a service
// that trickles its answers cannot hold a worker for long: small answers get little time, bundles
// the time a slow line needs for their size. (Quitting aborts them all at once anyway.)
constexpr net::RequestLimits kSignInLimits{15, 64 * 1024};
// The same cap as the cached read in GetImagePackData, so a list accepted online can be read back
// offline.
constexpr net::RequestLimits kPackListLimits{30, kMaxPackListBytes};
constexpr net::RequestLimits kResolveLimits{15, 0};
constexpr net::RequestLimits kAnalyticsLimits{10, 0};
constexpr net::RequestLimits kPreviewLimits{60, 0};
constexpr net::RequestLimits kFullPackLimits{600, 0};
// A JSON list of preview URLs in pack list order; GetImagePackData pairs the two lists by index.
constexpr const char* kBundleUris = "BundleURIS.json";
// The ID and URL of full packs loaded before. A pack found here skips its preview at the next
// start and loads in full.
constexpr const char* kFullDownloads = "FullDownloads.json";

std::filesystem::path DataFile(const std::string& name) {
    return DataFolder::Path() / name;
}

// Worked out at each call because Start may switch the location in test mode; the test list then
// gets a cached copy of its own, ImagePackBundleDataTest.json.
std::filesystem::path DatabaseCopy() {
    return DataFile(FirebaseData::IMAGE_PACK_DATABASE_LOCATION + ".json");
}

// Null when any link is missing: the persistent data, the screen object or its component. The
// routines call this again after each wait instead of keeping the pointer, since the screen may
// have gone in the meantime.
DownloadLoadingScreen* Screen() {
    PersistantData* data = PersistantData::Instance();
    GameObject* object = data ? data->downloadLoadingScreen.get() : nullptr;
    return object ? object->GetComponent<DownloadLoadingScreen>() : nullptr;
}

// Whether the content service's host answers: the device's "internet reachability", with the
// reason when it does not.
RunAsync<net::ProbeResult> Reachable() {
    // The base URL is read here, on the calling thread, and moved into the task, so the worker
    // never touches the static override string.
    return RunAsync<net::ProbeResult>(
        [base = FirebaseManager::BaseUrl()] { return net::Probe(base + "/", kReachabilityTimeoutSec); });
}

// Tells the player why the pack they tapped did not come (a key of the localization table: the
// info box shows it in their language) and logs the reason in full. A cancel says nothing.
void TellDownloadFailed(const std::string& packId, net::HttpFailure failure, long status,
                        const std::string& reason) {
    if (failure == net::HttpFailure::Aborted) {
        return;
    }
    // Refused means the bundle arrived but was not accepted, hence "loaded" in the log line; other
    // failures are worded as a failed download.
    Log::Error("The full pack of \"" + packId + "\" cannot be " +
               (failure == net::HttpFailure::Refused ? "loaded: " : "downloaded: ") + reason);
    PersistantData* data = PersistantData::Instance();
    if (data) {
        data->InfoBox(std::string(PackDownloadNotice(failure, status)));
    }
}

// The categories of a finished request's bundle; null (after the error line) when there are none.
std::optional<std::vector<std::shared_ptr<ImageCategory>>> TakeCategories(const net::BundleRequest& request,
                                                                          const std::string& what) {
    std::shared_ptr<net::Bundle> bundle = request.bundle();
    if (!bundle) {
        Log::Error("The " + what + " could not be loaded: " + request.error());
        return std::nullopt;
    }
    auto categories = ReadPackCatalogue(*bundle);
    if (!categories) {
        Log::Error("The " + what + " is refused: " + categories.error());
        return std::nullopt;
    }
    return std::move(*categories);
}

}  // namespace

// The status matters only when the failure is Status: with 404 or 410 the player reads that the
// pack is not available, while 500 gives the general "not downloaded" notice. Failures without a
// case of their own, such as Other, also end in that general notice.
std::string_view PackDownloadNotice(net::HttpFailure failure, long status) {
    switch (failure) {
        case net::HttpFailure::Unreachable:
            return Notices::kNoNetwork;
        case net::HttpFailure::Untrusted:
            return Notices::kPackServiceUntrusted;
        case net::HttpFailure::Status:
            return status == 404 || status == 410 ? Notices::kPackNotAvailable : Notices::kPackNotDownloaded;
        case net::HttpFailure::Refused:
            return Notices::kPackRefused;
        default:
            return Notices::kPackNotDownloaded;
    }
}

// The first non-empty source wins: the override, then the environment variable, then the asset
// folder. An environment variable set to an empty text counts as unset.
std::string FirebaseManager::BaseUrl() {
    std::string url = baseUrlOverride_;
    if (url.empty()) {
        if (const char* env = std::getenv("PIECEMERE_CONTENT_URL"); env && *env) {
            url = env;
        }
    }
    if (url.empty()) {
        url = "file://" + (AssetFolder::Path() / "packs").string();
    }
    while (url.size() > 1 && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

void FirebaseManager::SetBaseUrl(std::string url) {
    baseUrlOverride_ = std::move(url);
}

// Keeps one manager for the whole run. A second one, for example from a scene loaded again,
// destroys its own object and returns before it can replace the registered instance.
void FirebaseManager::Awake() {
    if (instance_ && instance_.get() != this) {
        World::Current().Destroy(gameObject());
        return;
    }
    instance_ = this;
    World::Current().DontDestroyOnLoad(gameObject());
    // A CA file that is already set wins over the environment variable.
    if (const char* ca = std::getenv("PIECEMERE_CONTENT_CA"); ca && *ca && net::ExtraCaFile().empty()) {
        net::SetExtraCaFile(ca);
    }
}

void FirebaseManager::Start() {
    // A duplicate turned away by Awake must not begin a second sign-in and a second round of pack
    // loads.
    if (instance_.get() != this) {
        return;
    }
    // Has to happen before Init, because both the database URL and the name of the cached copy are
    // built from this location.
    if (_testMode) {
        FirebaseData::IMAGE_PACK_DATABASE_LOCATION = FirebaseData::IMAGE_PACK_DATABASE_LOCATION_TEST;
    }
    Init();
}

// Only the registered manager clears the pointer, so destroying a duplicate leaves the surviving
// one reachable through Instance.
void FirebaseManager::OnDestroy() {
    // The database client is read-only: there are no outstanding writes to purge.
    if (instance_.get() == this) {
        instance_ = nullptr;
    }
}

void FirebaseManager::Init() {
    StartCoroutine(InitRoutine());
}

void FirebaseManager::PostInitialization() {
    StartCoroutine(PostInitializationRoutine());
}

// Fills the URL members that the later steps build on, so PostInitialization comes last. If the
// check fails, they stay unset, firebaseEnabled is false and neither sign-in nor pack loading
// starts.
Routine FirebaseManager::InitRoutine() {
    const std::string base = BaseUrl();
    // The dependency check: the client can serve this base URL. Whether the host answers is the
    // reachability test of each later step, so an offline start still shows the cached packs.
    // (Awaitables are named and results assigned: the compiler mishandles temporaries with
    // non-trivial destructors inside a co_await initializer.)
    RunAsync<std::string> check(
        [base] { return net::IsSupportedUrl(base) ? std::string() : std::string("UnsupportedBaseUrl"); });
    std::string status;
    status = co_await check;
    if (!status.empty()) {
        Log::Error("Could not resolve all Firebase dependencies: " + status);
        firebaseEnabled = false;
        Log::Info("Firebase NOT initialized");
        co_return;
    }
    FirstTimeOpenEvent();
    storage = base;
    storage_ref = base + "/storage";
    database = base + "/database";
    auth = base + "/auth";
    firebaseEnabled = true;
    PostInitialization();
}

// Posts the event in the background without waiting for the answer. The flag is set and saved
// whatever becomes of the post, so an undelivered event is not sent again at the next start.
void FirebaseManager::FirstTimeOpenEvent() {
    Preferences& prefs = Preferences::Instance();
    // The key must stay spelled as it is, here and in the SetInt below; under another key,
    // existing players would count as opening the game for the first time.
    if (prefs.GetInt("FistTimeOpen", 0) <= 0) {
        const std::string base = BaseUrl();
        // Logged only once a service took it: packs read from disk have no one to tell, and an
        // unanswered post was sent to no one. (Logging from the worker is safe.)
        if (net::FileUrlPath(base).empty()) {
            PostAsyncWork([url = base + "/analytics/events"] {
                const net::HttpResponse sent =
                    net::Post(url, R"({"name":"first-open"})", "application/json", kAnalyticsLimits);
                if (sent.ok()) {
                    Log::Info("Analytics event: first-open");
                } else {
                    Log::Info("Analytics event first-open not delivered: " + sent.error);
                }
            });
        }
    }
    prefs.SetInt("FistTimeOpen", 1);
    prefs.Save();
}

// Sign-in must finish first: GetImagePackData treats a run without a user as offline and turns to
// the cached list.
Routine FirebaseManager::PostInitializationRoutine() {
    co_await Authenticate();
    co_await GetImagePackData();
}

Routine FirebaseManager::Authenticate() {
    RunAsync<net::ProbeResult> reach = Reachable();
    net::ProbeResult probe;
    probe = co_await reach;
    // Leaves user as it was. On a first sign-in it is therefore still empty, which sends the next
    // step to the cached files.
    if (!probe.answered()) {
        Log::Warning("Sign-in skipped: the image pack service does not answer: " + probe.response.error);
        co_return;
    }
    const std::string url = auth + "/anonymous.json";
    RunAsync<net::HttpResponse> signIn([url] { return net::Get(url, kSignInLimits); });
    net::HttpResponse response;
    response = co_await signIn;
    std::string uid;
    if (!response.ok()) {
        Log::Warning("Sign-in failed: " + response.error);
    } else {
        // With exceptions turned off, a malformed body gives a discarded value instead of a throw.
        // That value is not an object, so the test below leaves id null and the sign-in is logged
        // as failed.
        nlohmann::json document =
            nlohmann::json::parse(response.body.begin(), response.body.end(), nullptr, false);
        const nlohmann::json* id =
            document.is_object() && document.contains("uid") ? &document["uid"] : nullptr;
        // Accepts only a string of 1 to 256 bytes; an empty, overlong or non-string uid is handled
        // like a missing one.
        if (id && id->is_string() && !id->get_ref<const std::string&>().empty() &&
            id->get_ref<const std::string&>().size() <= 256) {
            uid = id->get<std::string>();
        } else {
            Log::Warning("Sign-in failed: the answer holds no user id");
        }
    }
    // A failed attempt does not clear an earlier user, so a repeated sign-in cannot turn a
    // signed-in run into a signed-out one.
    if (!uid.empty()) {
        user = uid;
        // Packs read from a folder have no service to sign in to: say where they come from.
        if (!net::FileUrlPath(auth).empty()) {
            Log::Info("Image packs are read from " + net::FileUrlPath(storage).string() +
                      ": no service, no sign-in");
        } else {
            Log::Info("User signed in successfully");
        }
    } else if (!user) {
        Log::Info("User NOT signed in successfully");
    }
}

// Works in two stages: first it settles the pack list and a matching list of URLs, from the cache
// or from the service, then it starts a loader for each pair. The loaders are not awaited, so the
// step ends while they are still running.
Routine FirebaseManager::GetImagePackData() {
    // Everything below sits in one catch-all: the first failure logs these two lines and ends the
    // step; loaders started before it keep running.
    const auto fail = [](const std::string& message) {
        Log::Error("Bundle get error");
        Log::Error(message);
    };
    // Starts with an empty list so that the lookup further down always has one to search. A
    // records file that cannot be read counts as no records, but one that reads and does not parse
    // ends the step.
    FirebaseData::FullDownloadedPacks.emplace();
    if (auto text = ReadFileText(DataFile(kFullDownloads))) {
        auto records = ParseFullDownloads(*text);
        if (!records) {
            fail(records.error());
            co_return;
        }
        FirebaseData::FullDownloadedPacks = std::move(*records);
    }
    // An empty list, not null, from here on: the final loop dereferences it even when there is no
    // cache to fill it.
    FirebaseData::ImagePackBundleData.emplace();
    std::vector<std::string> uris;
    RunAsync<net::ProbeResult> reach = Reachable();
    net::ProbeResult probe;
    probe = co_await reach;
    // Both are needed. A service that answers but gave no user is treated like no service at all,
    // and the cached files are used.
    const bool online = probe.answered() && user.has_value();
    if (!online) {
        const std::filesystem::path copy = DatabaseCopy();
        std::error_code ec;
        // The two files are useful only together. If either is missing, both lists stay empty and
        // the final loop starts nothing, without an error. The error_code overloads keep a file
        // system fault from throwing.
        if (std::filesystem::exists(copy, ec) && std::filesystem::exists(DataFile(kBundleUris), ec)) {
            auto packText = ReadFileText(copy, kMaxPackListBytes);
            auto uriText = ReadFileText(DataFile(kBundleUris), kMaxPackListBytes);
            if (!packText || !uriText) {
                fail("the cached pack list cannot be read");
                co_return;
            }
            // Empty files are what the online branch writes when the location holds nothing, so
            // they mean "no packs" and are not a parse error.
            if (!packText->empty() && !uriText->empty()) {
                auto packs = ParsePackList(*packText);
                if (!packs) {
                    fail(packs.error());
                    co_return;
                }
                auto list = ParseUriList(*uriText);
                if (!list) {
                    fail(list.error());
                    co_return;
                }
                // Stored only after both files have parsed, so a bad URL list does not leave packs
                // behind without their URLs.
                FirebaseData::ImagePackBundleData = std::move(*packs);
                uris = std::move(*list);
            }
        }
    } else {
        const std::string url = database + "/" + FirebaseData::IMAGE_PACK_DATABASE_LOCATION + ".json";
        RunAsync<net::HttpResponse> read([url] { return net::Get(url, kPackListLimits); });
        net::HttpResponse response;
        response = co_await read;
        std::string text;
        if (response.ok()) {
            text = response.text();
        } else if (response.status != 404) {
            fail(response.error);
            co_return;
        }
        if (text == "null") {
            text.clear();  // a location that holds nothing
        }
        // The answer is read and checked before it replaces the cached copy: a broken one must not
        // cost the next offline start the packs it had.
        std::vector<ImagePackBundleClass> checked;
        if (!text.empty()) {
            auto packs = ParsePackList(text);
            if (!packs) {
                fail(packs.error());
                co_return;
            }
            // One bad preview location rejects the whole list. This runs before the write below,
            // so such a list reaches neither the cache nor a URL.
            for (const ImagePackBundleClass& pack : *packs) {
                if (!IsSafeStoragePath(pack.PreviewImageLocation)) {
                    fail("the preview location of pack \"" + pack.ID + "\" is not a plain relative path");
                    co_return;
                }
            }
            checked = std::move(*packs);
        }
        std::string error;
        if (!WriteFileAtomic(DatabaseCopy(), text, &error)) {
            fail(error);
            co_return;
        }
        // The URL file is emptied along with the list; otherwise the next offline start would find
        // old URLs beside an empty pack list.
        if (text.empty()) {
            if (!WriteFileAtomic(DataFile(kBundleUris), std::string_view(), &error)) {
                fail(error);
            }
            co_return;
        }
        FirebaseData::ImagePackBundleData = std::move(checked);
        // Locations are resolved one after another, so the URLs end up in pack order. The first
        // one that fails ends the step before any loader starts, even for packs already resolved.
        for (const ImagePackBundleClass& pack : *FirebaseData::ImagePackBundleData) {
            const std::string location = storage_ref + "/" + pack.PreviewImageLocation;
            RunAsync<net::HttpResponse> resolve([location] { return net::Head(location, kResolveLimits); });
            net::HttpResponse found;
            found = co_await resolve;
            if (!found.ok()) {
                fail(found.error);
                co_return;
            }
            uris.push_back(location);
        }
        if (!WriteFileAtomic(DataFile(kBundleUris), UriListJson(uris), &error)) {
            fail(error);
            co_return;
        }
    }
    const auto& packs = *FirebaseData::ImagePackBundleData;
    for (std::size_t i = 0; i < uris.size(); ++i) {
        // With two packs and three URLs, loaders start for indexes 0 and 1, and index 2 ends the
        // step here. A shorter URL list is no error; the packs beyond it just get no loader.
        if (i >= packs.size()) {
            fail("the cached URL list is longer than the pack list");
            co_return;
        }
        const ImagePackBundleClass& pack = packs[i];
        const auto& loaded = *FirebaseData::FullDownloadedPacks;
        auto record =
            std::find_if(loaded.begin(), loaded.end(), [&](const auto& r) { return r.ID == pack.ID; });
        // A pack loaded in full before goes straight to its recorded URL, with no screen and no
        // completion callback. The others load only their preview and wait for a tap.
        if (record != loaded.end()) {
            StartCoroutine(ImagePackDownload(record->uri, pack, nullptr, false));
        } else {
            StartCoroutine(BundleDownload(uris[i], pack));
        }
    }
}

void FirebaseManager::DownloadImagePack(const ImagePackBundleClass& imagePackData,
                                        std::function<void()> onDownloadComplete) {
    // The routine takes its arguments by value. It outlives this call, so a reference to the
    // menu's pack could dangle by the time it resumes.
    StartCoroutine(DownloadImagePackRoutine(imagePackData, std::move(onDownloadComplete)));
}

// Checks reachability, path and existence in turn, so a pack that cannot come is reported to the
// player before the download screen ever opens. Relies on storage_ref, which InitRoutine fills.
Routine FirebaseManager::DownloadImagePackRoutine(ImagePackBundleClass imagePackData,
                                                  std::function<void()> onDownloadComplete) {
    RunAsync<net::ProbeResult> reach = Reachable();
    net::ProbeResult probe;
    probe = co_await reach;
    if (!probe.answered()) {
        // Not trusted or not there: the probe says which, and the log says what curl said.
        const net::HttpFailure failure = probe.response.failure == net::HttpFailure::Untrusted
                                             ? net::HttpFailure::Untrusted
                                             : net::HttpFailure::Unreachable;
        TellDownloadFailed(imagePackData.ID, failure, 0,
                           "the image pack service does not answer: " + probe.response.error);
        co_return;
    }
    if (!IsSafeStoragePath(imagePackData.StorageLocation)) {
        TellDownloadFailed(imagePackData.ID, net::HttpFailure::Other, 0,
                           "its storage location is not a plain relative path");
        co_return;
    }
    const std::string location = storage_ref + "/" + imagePackData.StorageLocation;
    RunAsync<net::HttpResponse> resolve([location] { return net::Head(location, kResolveLimits); });
    net::HttpResponse found;
    found = co_await resolve;
    // Here the status is passed on, which lets a 404 or 410 be told to the player as a pack that
    // is not available.
    if (!found.ok()) {
        TellDownloadFailed(imagePackData.ID, found.failure, found.status,
                           "it cannot be found: " + found.error);
        co_return;
    }
    StartCoroutine(ImagePackDownload(location, imagePackData, std::move(onDownloadComplete), true));
}

// Requests the preview under the bare pack ID, while the full pack uses "FullPack" plus the ID.
// The two share a version hash, so the name is what tells them apart.
Routine FirebaseManager::BundleDownload(std::string uri, ImagePackBundleClass packData) {
    auto request = std::make_shared<net::BundleRequest>(uri, packData.ID, net::VersionHash(packData.Version),
                                                        net::BundleLimits{}, kPreviewLimits);
    request->Send();
    // The condition holds its own shared pointer, so the request lives at least as long as the
    // wait on it.
    WaitUntil finished{[request] { return request->isDone(); }};
    co_await finished;
    auto categories = TakeCategories(*request, "preview of pack \"" + packData.ID + "\"");
    PersistantData* data = PersistantData::Instance();
    if (!categories || !data) {
        co_return;
    }
    AppendPreviewCategories(data->dataHolder, *categories, packData);
    // Called after the categories are in place, so a menu that redraws from the catalogue finds
    // them.
    if (onCatalogueChanged) {
        onCatalogueChanged();
    }
}

// Serves both tapped packs and the silent reload at startup; showLoading tells them apart. It
// decides whether the screen opens and closes and whether a failure reaches the player or only the
// log. The completion callback runs only after a successful merge, not after a cancel, a failure
// or a refused bundle.
Routine FirebaseManager::ImagePackDownload(std::string uri, ImagePackBundleClass packData,
                                           std::function<void()> onDownloadComplete, bool showLoading) {
    auto request = std::make_shared<net::BundleRequest>(uri, "FullPack" + packData.ID,
                                                        net::VersionHash(packData.Version),
                                                        net::BundleLimits{}, kFullPackLimits);
    if (showLoading) {
        if (DownloadLoadingScreen* screen = Screen()) {
            // Reset before opening, so the bar does not show the fill left by an earlier download.
            screen->UpdateProgress(0.0f);
            screen->Open();
        }
    }
    if (DownloadLoadingScreen* screen = Screen()) {
        // The screen keeps this action after the load ends, so it holds only a weak pointer: it
        // does not keep a finished request and its bundle alive, and a late cancel does nothing.
        screen->OnCancelAction = [weak = std::weak_ptr<net::BundleRequest>(request)] {
            if (auto r = weak.lock()) {
                r->Abort();
            }
        };
    }
    StartCoroutine(UpdateDownloadProgress(request));
    request->Send();
    WaitUntil finished{[request] { return request->isDone(); }};
    co_await finished;
    if (request->error().empty() && request->isDone()) {
        auto categories = TakeCategories(*request, "full pack \"" + packData.ID + "\"");
        PersistantData* data = PersistantData::Instance();
        if (categories && data) {
            // Listeners are told only when the merge changes the number of categories; a merge
            // that leaves the count as it was passes without a call.
            const std::size_t before = data->dataHolder.imageCategories.size();
            MergeFullPackCategories(data->dataHolder, *categories, packData);
            if (data->dataHolder.imageCategories.size() != before && onCatalogueChanged) {
                onCatalogueChanged();
            }
            auto& records = FirebaseData::FullDownloadedPacks;
            // The list is still null if a pack is loaded before GetImagePackData has run.
            if (!records) {
                records.emplace();
            }
            records->push_back({packData.ID, uri});
            std::string error;
            // A failed write is only logged. The pack stays usable in this run and the callback
            // still runs, but the next start will not know of this load.
            if (!WriteFileAtomic(DataFile(kFullDownloads), FullDownloadsJson(*records), &error)) {
                Log::Error(error);
            }
            if (onDownloadComplete) {
                onDownloadComplete();
            }
        } else if (showLoading && data) {
            data->InfoBox(std::string(PackDownloadNotice(net::HttpFailure::Refused, 0)));  // logged above
        }
    } else if (showLoading) {
        TellDownloadFailed(packData.ID, request->failure(), 0, request->error());
    } else if (request->failure() != net::HttpFailure::Aborted) {
        Log::Warning("The full pack of \"" + packData.ID + "\" was not loaded: " + request->error());
    }
    // Reached on every outcome, so a failed or refused pack does not leave the screen covering the
    // menu.
    if (showLoading) {
        if (DownloadLoadingScreen* screen = Screen()) {
            screen->Close();
        }
    }
}

// Runs beside ImagePackDownload and copies the request's progress to the bar once per frame. It
// ends by itself when the request is done, whether by success, failure or abort, so nobody has to
// stop it.
Routine FirebaseManager::UpdateDownloadProgress(std::shared_ptr<net::BundleRequest> request) {
    co_await NextFrame{};
    while (!request->isDone()) {
        if (DownloadLoadingScreen* screen = Screen()) {
            screen->UpdateProgress(request->downloadProgress());
        }
        co_await NextFrame{};
    }
}

}  // namespace pm
