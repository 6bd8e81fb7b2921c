// The bundle cache: downloaded bundles kept in the cache folder under
// bundles/<name>/<version hash>/bundle.zip. A request whose name and version are stored is
// served from disk without a transfer; anything else is downloaded to a temporary file beside
// the cache entry, read and checked as a bundle, and only then moved into place, so the cache
// never holds a partial or refused download. Storing a version removes the name's other
// versions: a pack's cache holds only the last one fetched. A stored file that no longer reads as
// a bundle is removed and fetched again.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/BundleReader.h"
#include "platform/net/Http.h"

namespace pm::net {

// The cache version of a content version: XXH3-128 of its decimal text, as 32 hex digits.
std::string VersionHash(std::uint32_t version);

// Whether a cache name may name a folder: 1..100 characters of letters, digits, spaces, '_', '-'
// and '.', not starting with '.' or a space nor ending with a space. Names come from the pack list, so
// anything else is refused.
bool IsSafeCacheName(std::string_view name);

// bundles/ in the cache folder (CacheFolder).
std::filesystem::path CacheRoot();
// Earlier versions kept the cache in the data folder, as BundleCache/. Moved into the cache
// folder once, at start-up before any request; where it cannot be moved (another file system,
// a cache already there) it is removed instead and the packs are fetched again. Logs what it did.
void MoveOldBundleCache();
std::filesystem::path CachedBundlePath(const std::string& name, const std::string& versionHash);

// One bundle request: Send() starts it on the shared worker pool and returns at once; the
// frame loop polls isDone() and progress(), and may Abort() at any time. An aborted request
// counts as done and always reports an error, even when its transfer had just finished.
// `transfer` gives the download its deadline (and, if set, a cap below the default).
class BundleRequest {
public:
    BundleRequest(std::string url, std::string name, std::string versionHash, BundleLimits limits = {},
                  RequestLimits transfer = {});
    ~BundleRequest();
    BundleRequest(const BundleRequest&) = delete;
    BundleRequest& operator=(const BundleRequest&) = delete;

    void Send();
    void Abort();
    bool isDone() const;
    float downloadProgress() const;
    // Empty on success; meaningful once done.
    std::string error() const;
    // What kind of failure error() tells of (None on success; Refused for a bundle that came and
    // broke a rule of the reader).
    HttpFailure failure() const;
    bool servedFromCache() const;
    // What the worker noticed on the way that did not stop it (a damaged cache entry), for the
    // caller to log on the main thread; empty when nothing.
    std::string notes() const;
    // The read bundle once done without error; null otherwise.
    std::shared_ptr<Bundle> bundle() const;

    // Runs the request on the calling thread (what Send() posts to the pool).
    void RunHere();

    struct State;  // shared with the worker doing the transfer

private:
    std::shared_ptr<State> state_;
};

}  // namespace pm::net
