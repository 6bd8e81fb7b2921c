// HTTP(S) and file:// transfers over libcurl, for the content service and its bundles.
//
// Every call blocks its thread until the transfer ends, so the game calls them from a worker of
// the shared pool (RunAsync) and never from the frame loop. Only http, https and file URLs are
// accepted (redirects only to http and https); certificates are always verified; a transfer
// that cannot connect within the connect timeout, or that moves fewer than stallBytesPerSec for
// stallSec seconds, ends with an error, so a silent server cannot hold a worker for ever.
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
    // Longer bodies end the transfer with an error (a hostile server must not fill memory or disk).
    std::size_t maxBytes = std::size_t{64} << 20;
};

// Shared between the caller and the worker doing the transfer.
struct HttpProgress {
    std::atomic<float> fraction{0.0f};  // 0..1 once the size is known
    std::atomic<bool> abort{false};     // set by anyone; the transfer ends soon after
};

struct HttpResponse {
    long status = 0;    // the HTTP status; 0 for file://
    std::string error;  // empty on success (a status of 400 and above is an error)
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

HttpResponse Get(const std::string& url, HttpProgress* progress = nullptr);
// Asks whether a file exists without taking its body (HEAD for http, a stat for file://).
HttpResponse Head(const std::string& url);
// The body goes to `file` (created or truncated); the response's body stays empty.
HttpResponse GetToFile(const std::string& url, const std::filesystem::path& file,
                       HttpProgress* progress = nullptr);
HttpResponse Post(const std::string& url, const std::string& body, const std::string& contentType);
// True when something answers at the URL: any HTTP response, or an existing file:// folder.
bool Answers(const std::string& url, long timeoutSec);

// The local path of a file:// URL; empty for any other URL.
std::filesystem::path FileUrlPath(const std::string& url);
// Whether the URL is one this client accepts (http, https or file, with something after it).
bool IsSupportedUrl(const std::string& url);

}  // namespace pm::net
