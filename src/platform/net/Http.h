// HTTP(S) and file:// transfers over libcurl, for the content service and its bundles.
//
// Every call blocks its thread until the transfer ends, so the game calls them from a worker of
// the shared pool (RunAsync) and never from the frame loop. Only http, https and file URLs are
// accepted (redirects only to http and https); certificates are always verified; a transfer
// that cannot connect within the connect timeout, that moves fewer than stallBytesPerSec for
// stallSec seconds, or that is not over by its deadline ends with an error, so neither a silent
// server nor one that trickles can hold a worker for long. AbortAllTransfers() ends every
// transfer in flight at once (the game calls it when it quits).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pm::net {

struct HttpOptions {
    long connectTimeoutSec = 10;
    long stallSec = 20;
    long stallBytesPerSec = 1;
    // The whole transfer, connection included, for a request whose kind sets none.
    long deadlineSec = 300;
    // Longer bodies end the transfer with an error (a hostile server must not fill memory or disk).
    std::size_t maxBytes = std::size_t{64} << 20;
};

// What one kind of request may take: its whole time and its body. Zero keeps the default's.
struct RequestLimits {
    long deadlineSec = 0;
    std::size_t maxBytes = 0;
};

// Shared between the caller and the worker doing the transfer.
struct HttpProgress {
    std::atomic<float> fraction{0.0f};  // 0..1 once the size is known
    std::atomic<bool> abort{false};     // set by anyone; the transfer ends soon after
};

// Why a transfer failed, for the player's message; the error text says it in full for the log.
enum class HttpFailure {
    None,
    Unreachable,  // no answer: the host is unknown, refuses the connection or stays silent
    Untrusted,    // the secure connection failed: a certificate that is not trusted, or no TLS
    Status,       // the server answered with a status of 400 and above
    Interrupted,  // the answer began and then stopped: a stall, the deadline, a dropped connection
    Aborted,      // the caller aborted it, or the game is quitting
    Refused,      // the answer came whole and broke a rule of its reader (a bundle's)
    Other,        // too large, not stored, an unsupported URL, a file:// path that is missing
};

struct HttpResponse {
    long status = 0;    // the HTTP status; 0 for file://
    std::string error;  // empty on success (a status of 400 and above is an error)
    HttpFailure failure = HttpFailure::None;
    std::vector<std::uint8_t> body;
    bool ok() const { return error.empty(); }
    std::string text() const { return std::string(body.begin(), body.end()); }
};

// Process-wide settings. The extra CA file (PEM) is trusted besides the system's certificates:
// tests use it to trust their own server's certificate. Set before transfers start.
void SetExtraCaFile(const std::filesystem::path& pemFile);
std::filesystem::path ExtraCaFile();
// Replaces the default timeouts of every later transfer (tests of a stalled server).
void SetDefaultOptions(const HttpOptions& options);
HttpOptions DefaultOptions();

// Ends every transfer in flight at once (each with HttpFailure::Aborted), and every later one
// before it begins, until ResumeTransfers(). Safe from any thread.
void AbortAllTransfers();
void ResumeTransfers();  // tests: transfers may run again

HttpResponse Get(const std::string& url, const RequestLimits& limits = {}, HttpProgress* progress = nullptr);
// Asks whether a file exists without taking its body (HEAD for http, a stat for file://).
HttpResponse Head(const std::string& url, const RequestLimits& limits = {});
// The body goes to `file` (created or truncated); the response's body stays empty.
HttpResponse GetToFile(const std::string& url, const std::filesystem::path& file,
                       const RequestLimits& limits = {}, HttpProgress* progress = nullptr);
HttpResponse Post(const std::string& url, const std::string& body, const std::string& contentType,
                  const RequestLimits& limits = {});
// A HEAD with `timeoutSec` for the connection, the answer and the whole: what the service's host
// answers, and why not when it does not. answered(): any HTTP response, or an existing file://
// folder.
struct ProbeResult {
    HttpResponse response;
    bool answered() const { return response.ok() || response.status > 0; }
};
ProbeResult Probe(const std::string& url, long timeoutSec);
// True when something answers at the URL (Probe(...).answered()).
bool Answers(const std::string& url, long timeoutSec);

// The local path of a file:// URL; empty for any other URL.
std::filesystem::path FileUrlPath(const std::string& url);
// Whether the URL is one this client accepts (http, https or file, with something after it).
bool IsSupportedUrl(const std::string& url);

}  // namespace pm::net
