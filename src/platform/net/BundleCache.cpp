/*
 * Fetches bundles over HTTP and keeps the ones that parse on disk, in a folder per name with a
 * folder per version hash inside. A request keeps its inputs and outcome in a State shared with
 * the work: Send queues that work, RunHere does it on the calling thread, and both end up in Run.
 * Run tries the stored copy first, then downloads to a temporary file, parses it and renames it
 * into place. Finish publishes the outcome, which the accessors read through atomics or under the
 * mutex; an abort overrides it.
 */
#include "platform/net/BundleCache.h"

#include <unistd.h>

#include <cstdio>

#include "platform/core/Log.h"
#include "platform/core/Routine.h"
#include "platform/io/DataFolder.h"
#include "platform/io/FileUtil.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace pm::net {

// The constructor fills the inputs, url to transfer, before any work starts, and Run only reads
// them, so they need no lock. The mutex guards error, failure, fromCache, bundle and notes;
// progress, done and sent are read without it.
struct BundleRequest::State {
    std::string url;
    std::string name;
    std::string versionHash;
    BundleLimits limits;
    RequestLimits transfer;
    HttpProgress progress;
    std::atomic<bool> done{false};
    std::atomic<bool> sent{false};
    mutable std::mutex mutex;
    std::string error;
    HttpFailure failure = HttpFailure::None;
    bool fromCache = false;
    std::shared_ptr<Bundle> bundle;
    std::string notes;
};

// Hashes the decimal text, not the integer's bytes: version 12 is hashed as the two characters
// "12". Each 64-bit half is padded to 16 digits, high half first, so the result always has 32
// digits; the buffer's 33rd byte is the terminator.
std::string VersionHash(std::uint32_t version) {
    const std::string text = std::to_string(version);
    const XXH128_hash_t hash = XXH3_128bits(text.data(), text.size());
    char out[33];
    std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                  static_cast<unsigned long long>(hash.low64));
    return out;
}

// The name becomes a single folder under the cache root, so separators are refused along with
// everything else outside the listed characters. Refusing a leading dot also rules out "." and
// "..".
bool IsSafeCacheName(std::string_view name) {
    if (name.empty() || name.size() > 100 || name.front() == '.' || name.front() == ' ' ||
        name.back() == ' ') {
        return false;
    }
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == '.' || c == ' ';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::filesystem::path CacheRoot() {
    return CacheFolder::Path() / "bundles";
}

void MoveOldBundleCache() {
    namespace fs = std::filesystem;
    const fs::path old = DataFolder::Resolve() / "BundleCache";
    std::error_code ec;
    // The status of the path itself is taken, so a symbolic link to a folder does not count as the
    // old cache; neither does a missing path.
    if (!fs::is_directory(fs::symlink_status(old, ec))) {
        return;
    }
    const fs::path root = CacheRoot();
    // The move is tried only when nothing stands at the new place. If something does, or the
    // rename fails (as it does between file systems), the old folder is deleted instead, which
    // costs only new downloads.
    if (!fs::exists(fs::symlink_status(root, ec))) {
        fs::rename(old, root, ec);
        if (!ec) {
            Log::Info("The bundle cache moved to " + root.string());
            return;
        }
    }
    fs::remove_all(old, ec);
    if (ec) {
        Log::Warning("The old bundle cache " + old.string() + " could not be removed: " + ec.message());
    } else {
        Log::Info("The old bundle cache " + old.string() + " was removed: the packs are fetched again into " +
                  root.string());
    }
}

std::filesystem::path CachedBundlePath(const std::string& name, const std::string& versionHash) {
    return CacheRoot() / name / versionHash / "bundle.zip";
}

BundleRequest::BundleRequest(std::string url, std::string name, std::string versionHash, BundleLimits limits,
                             RequestLimits transfer)
    : state_(std::make_shared<State>()) {
    state_->url = std::move(url);
    state_->name = std::move(name);
    state_->versionHash = std::move(versionHash);
    state_->limits = limits;
    state_->transfer = transfer;
}

BundleRequest::~BundleRequest() = default;

namespace {

void Finish(BundleRequest::State& s, std::string error, std::shared_ptr<Bundle> bundle, bool fromCache,
            HttpFailure failure = HttpFailure::None) {
    {
        std::lock_guard lock(s.mutex);
        s.error = std::move(error);
        // An empty error means success, so a failure kind passed along with it is dropped.
        s.failure = s.error.empty() ? HttpFailure::None : failure;
        s.bundle = std::move(bundle);
        s.fromCache = fromCache;
    }
    s.progress.fraction.store(1.0f);
    // Stored last, with release order, so a thread that sees done through an acquire load also
    // sees the outcome written above.
    s.done.store(true, std::memory_order_release);
}

// Removes the name's other stored versions (folders named by a 32-digit hash), leaving
// downloads in flight (".download-*" files) alone.
void RemoveOtherVersions(const std::filesystem::path& folder, const std::string& keep) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool version =
            name.size() == 32 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
        if (version && name != keep && it->is_directory(ec) && !it->is_symlink(ec)) {
            // A separate error code keeps one failed removal from ending the loop, whose condition
            // tests ec.
            std::error_code removeError;
            std::filesystem::remove_all(it->path(), removeError);
        }
    }
}

// Every path through here calls Finish exactly once, without holding the mutex.
void Run(const std::shared_ptr<BundleRequest::State>& shared) {
    BundleRequest::State& s = *shared;
    if (!IsSafeCacheName(s.name) || s.versionHash.size() != 32) {
        Finish(s, "the bundle name \"" + s.name + "\" cannot name a cache entry", nullptr, false,
               HttpFailure::Other);
        return;
    }
    const std::filesystem::path stored = CachedBundlePath(s.name, s.versionHash);
    std::error_code ec;
    if (std::filesystem::is_regular_file(stored, ec)) {
        // The file may exceed maxTotalBytes by up to 1 MiB (1u << 20 bytes) before the read is
        // refused.
        if (auto bytes = ReadFileBytes(stored, s.limits.maxTotalBytes + (1u << 20), LinkPolicy::Refuse)) {
            auto bundle = ReadBundle(*bytes, s.limits);
            if (bundle) {
                Finish(s, "", std::make_shared<Bundle>(std::move(*bundle)), true);
                return;
            }
            std::lock_guard lock(s.mutex);
            s.notes += "The cached bundle " + stored.string() +
                       " is damaged and is fetched again: " + bundle.error();
        }
        // Reached when the stored file could not be read or did not parse; either way it goes, and
        // the download below takes its place.
        std::filesystem::remove(stored, ec);
    }
    if (s.progress.abort.load()) {
        Finish(s, "aborted", nullptr, false, HttpFailure::Aborted);
        return;
    }
    const std::filesystem::path folder = CacheRoot() / s.name;
    std::filesystem::create_directories(folder, ec);
    // The process id separates processes sharing the cache and the counter separates requests
    // within one, so simultaneous downloads of the same bundle never write to the same file.
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path temporary =
        folder / (".download-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    HttpResponse response = GetToFile(s.url, temporary, s.transfer, &s.progress);
    // An abort may arrive just as the transfer completes, so the flag is checked even after a good
    // response.
    if (!response.ok() || s.progress.abort.load()) {
        std::filesystem::remove(temporary, ec);
        if (response.ok()) {
            Finish(s, "aborted", nullptr, false, HttpFailure::Aborted);
        } else {
            Finish(s, response.error, nullptr, false, response.failure);
        }
        return;
    }
    auto bytes = ReadFileBytes(temporary, s.limits.maxTotalBytes + (1u << 20), LinkPolicy::Refuse);
    if (!bytes) {
        std::filesystem::remove(temporary, ec);
        Finish(s, "the download of " + s.url + " could not be read back", nullptr, false, HttpFailure::Other);
        return;
    }
    auto bundle = ReadBundle(*bytes, s.limits);
    if (!bundle) {
        std::filesystem::remove(temporary, ec);
        Finish(s, "the bundle from " + s.url + " is refused: " + bundle.error(), nullptr, false,
               HttpFailure::Refused);
        return;
    }
    // An error here is overwritten by the rename's, which fails anyway if the folder is missing.
    // Renaming only after the parse means a partial or refused download never appears under the
    // stored name.
    std::filesystem::create_directories(stored.parent_path(), ec);
    std::filesystem::rename(temporary, stored, ec);
    if (ec) {
        // The lock has to end with this block, because Finish below takes the same non-recursive
        // mutex. Failing to store the file is only noted: the request still succeeds with the
        // bundle in memory.
        std::lock_guard lock(s.mutex);
        s.notes += "The bundle from " + s.url + " could not be kept in the cache: " + ec.message();
        std::filesystem::remove(temporary, ec);
    } else {
        RemoveOtherVersions(folder, s.versionHash);
    }
    Finish(s, "", std::make_shared<Bundle>(std::move(*bundle)), false);
}

}  // namespace

void BundleRequest::Send() {
    // The exchange lets only the first call of Send or RunHere through, so a request runs once at
    // most.
    if (state_->sent.exchange(true)) {
        return;
    }
    // The lambda holds its own reference to the state, so the request may be destroyed while the
    // work is still running.
    PostAsyncWork([s = state_] { Run(s); });
}

void BundleRequest::RunHere() {
    if (state_->sent.exchange(true)) {
        return;
    }
    Run(state_);
}

void BundleRequest::Abort() {
    state_->progress.abort.store(true);
}

// True as soon as an abort is asked for, even though the work may still be running and cleaning
// up.
bool BundleRequest::isDone() const {
    return state_->progress.abort.load() || state_->done.load(std::memory_order_acquire);
}

float BundleRequest::downloadProgress() const {
    return state_->progress.fraction.load();
}

std::string BundleRequest::error() const {
    if (state_->progress.abort.load()) {
        return "aborted";
    }
    std::lock_guard lock(state_->mutex);
    return state_->done.load() ? state_->error : std::string("not finished");
}

HttpFailure BundleRequest::failure() const {
    if (state_->progress.abort.load()) {
        return HttpFailure::Aborted;
    }
    std::lock_guard lock(state_->mutex);
    return state_->done.load() ? state_->failure : HttpFailure::None;
}

std::string BundleRequest::notes() const {
    std::lock_guard lock(state_->mutex);
    return state_->notes;
}

bool BundleRequest::servedFromCache() const {
    std::lock_guard lock(state_->mutex);
    return state_->fromCache;
}

// Null until the work is done, after an error and after an abort, even one that came once the
// bundle was ready.
std::shared_ptr<Bundle> BundleRequest::bundle() const {
    if (state_->progress.abort.load() || !state_->done.load(std::memory_order_acquire)) {
        return nullptr;
    }
    std::lock_guard lock(state_->mutex);
    return state_->error.empty() ? state_->bundle : nullptr;
}

}  // namespace pm::net
