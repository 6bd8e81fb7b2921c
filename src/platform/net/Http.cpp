/*
 * Runs web and file requests through libcurl, blocking the calling thread until each one ends. The
 * public calls choose limits and a Sink for the body, then hand over to Perform, which sets up a
 * curl handle, lets Drive run it and sorts the outcome into an HttpResponse. The settings are
 * shared between threads and copied as a request starts, so a change reaches later requests only.
 * AbortAllTransfers raises a flag that stays up: transfers end as aborted, new ones included,
 * until ResumeTransfers lowers it.
 */
#include "platform/net/Http.h"

#include <curl/curl.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/io/FileUtil.h"

namespace pm::net {
namespace {

// Guards the three settings below. It is held just long enough to copy or swap them, never during
// a transfer or a file read.
std::mutex settingsMutex;
std::filesystem::path extraCa;
std::string caBlob;  // the system bundle followed by the extra file, built once per setting
HttpOptions defaults;

// The transfers in flight, each driven by a multi handle of its own so that AbortAllTransfers can
// wake it out of its wait for the network.
std::mutex transfersMutex;
// Holds live handles only: Drive adds its handle before using it and takes it out before
// destroying it, both under transfersMutex.
std::set<CURLM*> transfers;
std::atomic<bool> abortingAll{false};

// How long a transfer waits for the network before it looks at its own abort flag again (a
// cancelled download); AbortAllTransfers does not wait for it, it wakes every transfer.
constexpr int kAbortCheckMs = 100;

// curl's global set-up must come before its other calls and may not be safe to run from two
// threads at once, so the first caller does it and others wait.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.size() > prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Where an answer's body goes: to memory, to a file, or, with neither set, nowhere but the count.
// The two flags keep the reason why Write stopped, since curl itself reports just a write error.
struct Sink {
    std::vector<std::uint8_t>* memory = nullptr;
    std::FILE* file = nullptr;
    std::size_t received = 0;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    bool writeFailed = false;
};

// Returning fewer bytes than were offered makes curl end the transfer. The cap is tested before
// anything is stored: with maxBytes 100 and 90 received, a block of 16 is refused whole and 90
// remain.
size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->received + n > sink->maxBytes) {
        sink->tooLarge = true;
        return 0;
    }
    sink->received += n;
    if (sink->memory) {
        sink->memory->insert(sink->memory->end(), data, data + n);
    } else if (sink->file && std::fwrite(data, 1, n, sink->file) != n) {
        sink->writeFailed = true;
        return 0;
    }
    return n;
}

// A result other than 0 makes curl stop with CURLE_ABORTED_BY_CALLBACK, the code Drive also uses.
// Without a progress object, Drive's own check still sees abortingAll.
int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* progress = static_cast<HttpProgress*>(user);
    if (!progress) {
        return 0;
    }
    // The total is 0 while the size is unknown; the fraction then keeps its last value. 256 of
    // 1024 bytes gives 0.25.
    if (total > 0) {
        progress->fraction.store(static_cast<float>(static_cast<double>(now) / static_cast<double>(total)));
    }
    return progress->abort.load() || abortingAll.load() ? 1 : 0;
}

// Runs one transfer to its end, or until it is aborted (its own flag or AbortAllTransfers).
CURLcode Drive(CURL* curl, HttpProgress* progress) {
    CURLM* multi = curl_multi_init();
    if (!multi) {
        return CURLE_OUT_OF_MEMORY;
    }
    {
        // Must come before the first look at abortingAll. An abort raised earlier is then seen by
        // that look, and one raised later finds this handle in the set and wakes it.
        std::lock_guard lock(transfersMutex);
        transfers.insert(multi);
    }
    CURLcode code = CURLE_OK;
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
        code = CURLE_FAILED_INIT;
    } else {
        const auto aborted = [&] { return abortingAll.load() || (progress && progress->abort.load()); };
        for (int running = 1;;) {
            // Checked before any work, so a request started while everything is being aborted
            // never reaches the network.
            if (aborted()) {
                code = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
            // This multi handle drives a single transfer, so none running means ours has ended and
            // the message is its own. It has to be read before the handle is removed.
            if (running == 0) {
                int left = 0;
                CURLMsg* message = curl_multi_info_read(multi, &left);
                code = message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_FAILED_INIT;
                break;
            }
            // Sleeps until there is network activity, a wakeup or the time is up. curl remembers a
            // wakeup sent between two polls and lets the next poll return at once, so none is
            // lost.
            if (curl_multi_poll(multi, nullptr, 0, kAbortCheckMs, nullptr) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
        }
        // Only detaches the easy handle. Perform still owns it and reads the status from it
        // afterwards.
        curl_multi_remove_handle(multi, curl);
    }
    {
        // Taken out under the lock before the cleanup below; otherwise AbortAllTransfers could
        // wake a handle already destroyed.
        std::lock_guard lock(transfersMutex);
        transfers.erase(multi);
    }
    curl_multi_cleanup(multi);
    return code;
}

enum class Method { Get, Head, Post };

// The kind of a failed transfer. A timeout before any answer means a host that stays silent; after
// the answer began, a stall.
HttpFailure FailureOf(CURLcode code, long status, std::size_t received) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return HttpFailure::Unreachable;
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_GOT_NOTHING:
            // The status stays 0 until an answer begins. A timeout after status 200 with no body
            // yet is therefore Interrupted, and one with status 0 and nothing received is
            // Unreachable.
            return status > 0 || received > 0 ? HttpFailure::Interrupted : HttpFailure::Unreachable;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return HttpFailure::Untrusted;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return HttpFailure::Interrupted;
        default:
            return HttpFailure::Other;
    }
}

// Blocks until the transfer is over, which lets curl work with plain pointers to the sink, the
// progress object and the post body. All of them must outlive this call.
HttpResponse Perform(const std::string& url, Method method, Sink& sink, HttpProgress* progress,
                     const std::string* postBody, const std::string& contentType,
                     const HttpOptions& options) {
    HttpResponse response;
    if (!IsSupportedUrl(url)) {
        response.error = "unsupported URL: " + url;
        response.failure = HttpFailure::Other;
        return response;
    }
    GlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.error = "the HTTP client could not start";
        response.failure = HttpFailure::Other;
        return response;
    }
    // Starts out zeroed so that its first character later tells whether curl wrote a message. curl
    // keeps the pointer, so the buffer must live until the handle is cleaned up.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // Narrower than the list above: a file URL can be asked for directly, but a server cannot
    // redirect a request to a local file.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for its timeouts, which does not work in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate names the host asked for.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSec);
    // Together with the next line this ends a transfer that stays below the given rate for
    // stallSec seconds. A slow but steady one goes on until the deadline, if there is one.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, options.stallBytesPerSec);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.stallSec);
    if (options.deadlineSec > 0) {
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, options.deadlineSec);
    }
#if LIBCURL_VERSION_NUM >= 0x075700
    // An aborted transfer does not wait for a name lookup that is still running.
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
#endif
    // Stops an answer whose declared length is already too large. Write enforces the same kind of
    // cap for answers that declare none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "piecemere");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // curl calls the progress function only when this is switched off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, progress);
    std::string blob;
    {
        // Copied so that SetExtraCaFile can replace the text while this request is being set up.
        std::lock_guard lock(settingsMutex);
        blob = caBlob;
    }
    if (!blob.empty()) {
        // curl takes its own copy, so the blob may go out of scope. It replaces the default
        // certificate file, which is why SetExtraCaFile puts the system's certificates in front.
        // With an empty blob curl's default stays in force.
        curl_blob ca{blob.data(), blob.size(), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &ca);
    }
    curl_slist* headers = nullptr;
    if (method == Method::Head) {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (method == Method::Post && postBody) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // curl does not copy the body, it keeps this pointer. The size is given separately, so the
        // body may contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
        headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }
    const CURLcode code = Drive(curl, progress);
    // Must be read before the cleanup. It remains 0 where no HTTP answer came, as with file URLs.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // The sink's flags come first, because a stop by Write reaches this point as a general write
    // error and would lose its reason. The HTTP status comes last: curl counts a delivered 404
    // page as a success, and its body has gone into the sink by then.
    if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        response.error =
            "the answer from " + url + " is larger than " + std::to_string(options.maxBytes) + " bytes";
        response.failure = HttpFailure::Other;
    } else if (sink.writeFailed) {
        response.error = "could not store the answer from " + url;
        response.failure = HttpFailure::Other;
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        response.error = abortingAll.load() ? "aborted: the game is quitting" : "aborted";
        response.failure = HttpFailure::Aborted;
    } else if (code != CURLE_OK) {
        response.error = std::string(errorText[0] ? errorText : curl_easy_strerror(code)) + " (" + url + ")";
        response.failure = FailureOf(code, response.status, sink.received);
    } else if (response.status >= 400) {
        response.error = "HTTP " + std::to_string(response.status) + " (" + url + ")";
        response.failure = HttpFailure::Status;
    }
    return response;
}

}  // namespace

// An empty path returns to curl's default certificates. The files are read before the lock is
// taken, so running requests do not wait for the disk, and path and text are then swapped
// together.
void SetExtraCaFile(const std::filesystem::path& pemFile) {
    std::string blob;
    if (!pemFile.empty()) {
        GlobalInit();
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        if (info && info->cainfo) {
            if (auto system = ReadFileText(info->cainfo)) {
                // The line break keeps the extra file's first line apart from the system file's
                // last one, which may lack its own.
                blob = *system + "\n";
            }
        }
        if (auto extra = ReadFileText(pemFile)) {
            blob += *extra;
        }
    }
    std::lock_guard lock(settingsMutex);
    extraCa = pemFile;
    caBlob = std::move(blob);
}

std::filesystem::path ExtraCaFile() {
    std::lock_guard lock(settingsMutex);
    return extraCa;
}

void SetDefaultOptions(const HttpOptions& options) {
    std::lock_guard lock(settingsMutex);
    defaults = options;
}

HttpOptions DefaultOptions() {
    std::lock_guard lock(settingsMutex);
    return defaults;
}

// The flag must go up before the wakeups: a woken transfer looks at it again and would otherwise
// return to waiting. This does not wait for the transfers to end.
void AbortAllTransfers() {
    abortingAll.store(true);
    std::lock_guard lock(transfersMutex);
    for (CURLM* multi : transfers) {
        // One of the few multi calls that may come from a thread other than the one driving the
        // handle.
        curl_multi_wakeup(multi);
    }
}

// To be called once the aborted transfers have returned; one that has not yet looked at the flag
// would simply carry on.
void ResumeTransfers() {
    abortingAll.store(false);
}

namespace {

// A limit of 0 leaves the default in place.
HttpOptions OptionsFor(const RequestLimits& limits) {
    HttpOptions options = DefaultOptions();
    if (limits.deadlineSec > 0) {
        options.deadlineSec = limits.deadlineSec;
    }
    if (limits.maxBytes > 0) {
        options.maxBytes = limits.maxBytes;
    }
    return options;
}

}  // namespace

// The body is collected in a response of its own, since Perform returns a new one, and is moved
// over at the end. After a failure it is emptied, so callers never see half an answer or an error
// page as content.
HttpResponse Get(const std::string& url, const RequestLimits& limits, HttpProgress* progress) {
    const HttpOptions options = OptionsFor(limits);
    HttpResponse response;
    Sink sink;
    sink.memory = &response.body;
    sink.maxBytes = options.maxBytes;
    HttpResponse result = Perform(url, Method::Get, sink, progress, nullptr, "", options);
    result.body = std::move(response.body);
    if (!result.ok()) {
        result.body.clear();
    }
    return result;
}

// For a file URL only the file's existence is checked, without curl, and the status stays 0.
// Otherwise the cap of 0 refuses any body, as none is due.
HttpResponse Head(const std::string& url, const RequestLimits& limits) {
    const std::filesystem::path local = FileUrlPath(url);
    if (!local.empty()) {
        HttpResponse response;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(local, ec)) {
            response.error = "no such file: " + url;
            response.failure = HttpFailure::Other;
        }
        return response;
    }
    Sink sink;
    sink.maxBytes = 0;
    return Perform(url, Method::Head, sink, nullptr, nullptr, "", OptionsFor(limits));
}

// The file is created or emptied before the transfer starts and may hold part of an answer after a
// failure. Callers should pass a path whose content they can lose, and remove it on error.
HttpResponse GetToFile(const std::string& url, const std::filesystem::path& file, const RequestLimits& limits,
                       HttpProgress* progress) {
    const HttpOptions options = OptionsFor(limits);
    HttpResponse response;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        response.error = "could not create " + file.string();
        response.failure = HttpFailure::Other;
        return response;
    }
    Sink sink;
    sink.file = out;
    sink.maxBytes = options.maxBytes;
    response = Perform(url, Method::Get, sink, progress, nullptr, "", options);
    // fclose writes out what is still buffered, so a full disk may show only here. It stands first
    // in the condition so that the file is closed in any case, and an earlier error is kept.
    if (std::fclose(out) != 0 && response.ok()) {
        response.error = "could not store the answer from " + url;
        response.failure = HttpFailure::Other;
    }
    return response;
}

// The answer's body is read and dropped; only status and error reach the caller. Unless the limits
// say otherwise, it may be 65536 bytes long.
HttpResponse Post(const std::string& url, const std::string& body, const std::string& contentType,
                  const RequestLimits& limits) {
    HttpOptions options = OptionsFor(limits);
    if (limits.maxBytes == 0) {
        options.maxBytes = 64 * 1024;
    }
    Sink sink;
    std::vector<std::uint8_t> ignored;
    sink.memory = &ignored;
    sink.maxBytes = options.maxBytes;
    return Perform(url, Method::Post, sink, nullptr, &body, contentType, options);
}

// A file URL must name a folder here, where Head wants a regular file. For the others the one
// timeout bounds the connection, a stall and the whole request.
ProbeResult Probe(const std::string& url, long timeoutSec) {
    ProbeResult result;
    const std::filesystem::path local = FileUrlPath(url);
    if (!local.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(local, ec)) {
            result.response.error = "no such folder: " + url;
            result.response.failure = HttpFailure::Unreachable;
        }
        return result;
    }
    HttpOptions options = DefaultOptions();
    options.connectTimeoutSec = timeoutSec;
    options.stallSec = timeoutSec;
    options.deadlineSec = timeoutSec;
    Sink sink;
    result.response = Perform(url, Method::Head, sink, nullptr, nullptr, "", options);
    return result;
}

bool Answers(const std::string& url, long timeoutSec) {
    return Probe(url, timeoutSec).answered();
}

std::filesystem::path FileUrlPath(const std::string& url) {
    constexpr std::string_view prefix = "file://";
    if (!StartsWith(url, prefix)) {
        return {};
    }
    return std::filesystem::path(url.substr(prefix.size()));
}

bool IsSupportedUrl(const std::string& url) {
    return StartsWith(url, "http://") || StartsWith(url, "https://") || StartsWith(url, "file://");
}

}  // namespace pm::net
