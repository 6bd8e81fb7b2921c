// Helpers of the image-pack tests: a real nginx on a loopback port serving a content tree, a
// small writer of stored zip archives (to craft bundles the pack tool would never make), a
// server that accepts connections and never answers, and one that answers a byte at a time.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pm::test {

// A file that is missing or cannot be opened reads as an empty string, with no error. Launch
// relies on this when it polls an error log that nginx may not have created yet.
inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates missing parent folders and replaces old content. The stream is a temporary that closes
// at the end of the statement, so the bytes can be read by others once the call returns.
inline void WriteAll(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

inline int FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, and `getsockname` then tells which. The socket is
    // closed again before returning, so the number is a suggestion and not a reservation.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// One attempt without retries, true if something accepts on the loopback port. It cannot tell who
// is listening, which is why Launch looks for nginx's pid file as well.
inline bool CanConnect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// nginx from the system, one process in the foreground (no root, no user switch), its prefix,
// configuration, pid and logs in `prefix`.
class NginxServer {
public:
    struct Options {
        std::string rateLimit;                   // e.g. "100k": bytes per second per connection; empty = none
        std::filesystem::path certificate, key;  // both set: HTTPS
        int port = 0;                            // 0: a free one
    };

    NginxServer(std::filesystem::path root, std::filesystem::path prefix, Options options)
        : root_(std::move(root)), prefix_(std::move(prefix)), options_(std::move(options)) {}
    ~NginxServer() { Stop(); }

    // A port found free can be taken by another test before nginx binds it; nginx then cannot
    // listen (it tries for a few seconds), and the server starts again on another port.
    bool Start() {
        // Also creates the prefix itself. nginx needs both folders at start, for its logs and for
        // the temporary paths named in the configuration.
        std::filesystem::create_directories(prefix_ / "tmp");
        for (int attempt = 0; attempt < 10; ++attempt) {
            // A free port is chosen anew for each of up to ten attempts, and the configuration is
            // rewritten to match. A fixed port gets a single attempt, since another port would not
            // do for the caller.
            port_ = options_.port ? options_.port : FreeLoopbackPort();
            WriteConfig();
            if (Launch()) {
                return true;
            }
            // Ends and reaps the failed child before the next attempt starts another in the same
            // prefix.
            Stop();
            if (options_.port) {
                break;
            }
        }
        return false;
    }
    // Waits for the process to end, so its port is no longer held by it on return. A second call
    // does nothing, because `pid_` is then -1. `port_` and the log files stay, so Port, Url and
    // Requests still work afterwards.
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    int Port() const { return port_; }
    std::string Url() const {
        return std::string(options_.certificate.empty() ? "http" : "https") +
               "://127.0.0.1:" + std::to_string(port_);
    }
    // The access log's lines so far.
    std::vector<std::string> Requests() const {
        std::vector<std::string> lines;
        std::ifstream in(prefix_ / "access.log");
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // Counts log lines that contain the text, whatever status they were answered with. Passing the
    // method and path, as in "GET /storage/packs/ColourWaves/full.zip", keeps other files from
    // matching.
    int CountRequests(const std::string& part) const {
        int n = 0;
        for (const auto& line : Requests()) {
            n += line.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }

private:
    void WriteConfig() {
        std::ofstream conf(prefix_ / "nginx.conf");
        const bool tls = !options_.certificate.empty();
        // Without a daemon or a master process, nginx stays the very child that Launch forked, so
        // the signal and the wait in Stop reach the process that serves. The temporary paths lie
        // in the prefix, where a user without root can write.
        conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
             << "error_log " << (prefix_ / "error.log").string() << " warn;\n"
             << "pid " << (prefix_ / "nginx.pid").string() << ";\n"
             << "events { worker_connections 64; }\n"
             << "http {\n"
             << "  access_log " << (prefix_ / "access.log").string() << ";\n"
             << "  client_body_temp_path " << (prefix_ / "tmp").string() << ";\n"
             << "  proxy_temp_path " << (prefix_ / "tmp").string() << ";\n"
             << "  fastcgi_temp_path " << (prefix_ / "tmp").string() << ";\n"
             << "  uwsgi_temp_path " << (prefix_ / "tmp").string() << ";\n"
             << "  scgi_temp_path " << (prefix_ / "tmp").string() << ";\n"
             << "  types { application/json json; application/zip zip; }\n"
             << "  server {\n"
             << "    listen 127.0.0.1:" << port_ << (tls ? " ssl" : "") << ";\n";
        if (tls) {
            conf << "    ssl_certificate " << options_.certificate.string() << ";\n"
                 << "    ssl_certificate_key " << options_.key.string() << ";\n";
        }
        if (!options_.rateLimit.empty()) {
            conf << "    limit_rate " << options_.rateLimit << ";\n";
        }
        conf << "    root " << root_.string() << ";\n"
             << "    location = /analytics/events { return 204; }\n"
             << "  }\n}\n";
        // Closing flushes the text to disk before Launch starts nginx, which reads the file at
        // once.
        conf.close();
    }
    bool Launch() {
        std::error_code ec;
        // Launch judges success by the pid file and failure by the error log, so remains of an
        // earlier attempt would give a false answer. The error code overload ignores files that do
        // not exist.
        std::filesystem::remove(prefix_ / "nginx.pid", ec);
        std::filesystem::remove(prefix_ / "error.log", ec);
        pid_ = ::fork();
        // In the child, the death signal makes the kernel end nginx if the test process dies
        // without calling Stop. `execlp` returns only when it fails. `_exit` then leaves without
        // running the exit handlers and buffers copied from the test process.
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const std::string p = prefix_.string();
            const std::string c = (prefix_ / "nginx.conf").string();
            ::execlp("nginx", "nginx", "-p", p.c_str(), "-c", c.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // nginx writes its pid file once it listens; something else may answer on the port.
        for (int i = 0; i < 200; ++i) {
            if (std::filesystem::exists(prefix_ / "nginx.pid") && CanConnect(port_)) {
                return true;
            }
            // A failed bind is reported early, so Start can try another port. Otherwise the loop
            // gives up after 200 rounds of 20 ms, about 4 seconds.
            if (ReadAll(prefix_ / "error.log").find("bind()") != std::string::npos) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::filesystem::path root_, prefix_;
    Options options_;
    int port_ = 0;
    // The running nginx, or -1 when there is none to stop.
    pid_t pid_ = -1;
};

// A socket listening on a free loopback port; the port goes to `port`.
inline int ListenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd, 16);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

// Accepts connections (the kernel completes them) and never reads or answers.
class SilentServer {
public:
    SilentServer() { fd_ = ListenOnLoopback(port_); }
    ~SilentServer() { ::close(fd_); }
    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Answers every request with a status line and headers at once, then one byte of body every
// `interval`, with no end (no length is given, so no cap refuses it up front): a transfer that
// never stalls and never finishes.
class TrickleServer {
public:
    explicit TrickleServer(std::chrono::milliseconds interval = std::chrono::milliseconds(500))
        : interval_(interval) {
        // The socket listens before the thread starts, so `port_` is set and a client can connect
        // as soon as the constructor returns.
        fd_ = ListenOnLoopback(port_);
        acceptor_ = std::thread([this] { Accept(); });
    }
    ~TrickleServer() {
        // The order matters. The flag is set first, then the shutdown wakes the thread blocked in
        // `accept`. Joining it ends all additions to `answering_`, so the loop can walk the
        // vector. The socket is closed last, when no thread uses its number any more.
        stopping_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        acceptor_.join();
        for (auto& t : answering_) {
            t.join();
        }
        ::close(fd_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int Requests() const { return requests_.load(); }

private:
    void Accept() {
        for (;;) {
            const int client = ::accept(fd_, nullptr, nullptr);
            // After the shutdown `accept` fails. A connection that slipped in just before is
            // closed here without an answer.
            if (client < 0 || stopping_) {
                if (client >= 0) {
                    ::close(client);
                }
                return;
            }
            answering_.emplace_back([this, client] { Answer(client); });
        }
    }
    void Answer(int client) {
        std::string request;
        char buffer[4096];
        // A request may arrive in several pieces, so reading goes on until the blank line that
        // ends the headers. A client that leaves earlier is not counted in `requests_`.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ::close(client);
                return;
            }
            request.append(buffer, static_cast<std::size_t>(n));
        }
        ++requests_;
        const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        // MSG_NOSIGNAL turns a write to a closed connection into an error that ends the loop.
        // Without it, SIGPIPE would by default kill the whole test process.
        bool open = ::send(client, head.data(), head.size(), MSG_NOSIGNAL) > 0;
        while (open && !stopping_) {
            open = ::send(client, "[", 1, MSG_NOSIGNAL) == 1;
            // The pause is slept in slices of 10 ms, 50 of them for the default 500 ms, so the
            // destructor's flag is noticed soon and does not have to wait out the interval.
            for (auto slept = std::chrono::milliseconds(0); open && !stopping_ && slept < interval_;
                 slept += std::chrono::milliseconds(10)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        ::close(client);
    }
    std::chrono::milliseconds interval_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::thread acceptor_;
    std::vector<std::thread> answering_;
};

// A zip archive of stored (uncompressed) entries, with any names.
inline std::uint32_t Crc32(const std::string& data) {
    std::uint32_t crc = 0xffffffffu;
    for (const unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) {
            // `0u - (crc & 1u)` is all ones when the lowest bit is set and zero otherwise, so the
            // polynomial is mixed in without a branch. Empty data gives 0, the start value
            // inverted.
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Writes each entry's header and bytes to `out` and collects the matching directory records in
// `central`, which follow at the end. Names are taken as they are, including "../" and repeats,
// since the tests need archives a careful writer would refuse.
inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out, central;
    const auto u16 = [](std::string& s, std::uint32_t v) {
        // The low byte goes first, as zip requires. For example 0x04034b50 comes out as 50 4b 03
        // 04, which begins with the letters PK.
        s.push_back(static_cast<char>(v & 0xff));
        s.push_back(static_cast<char>((v >> 8) & 0xff));
    };
    const auto u32 = [&](std::string& s, std::uint32_t v) {
        u16(s, v & 0xffff);
        u16(s, v >> 16);
    };
    for (const auto& [name, data] : entries) {
        // Taken before the header is written, because the directory record must point to the
        // header's start. A header is 30 bytes plus the name, so after a first entry with a
        // 15-letter name and 100 bytes of data, the second begins at 145.
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = Crc32(data);
        const auto size = static_cast<std::uint32_t>(data.size());
        u32(out, 0x04034b50);
        u16(out, 20);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0x21);
        u32(out, crc);
        // The packed and the plain size are the same, since stored data is not compressed.
        u32(out, size);
        u32(out, size);
        u16(out, static_cast<std::uint32_t>(name.size()));
        u16(out, 0);
        out += name;
        out += data;
        u32(central, 0x02014b50);
        u16(central, 20);
        u16(central, 20);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0x21);
        u32(central, crc);
        u32(central, size);
        u32(central, size);
        u16(central, static_cast<std::uint32_t>(name.size()));
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, 0);
        u32(central, offset);
        central += name;
    }
    // Must be read before `central` is appended, as it marks where the directory begins. The end
    // record needs it together with the directory's size.
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, static_cast<std::uint32_t>(entries.size()));
    u16(out, static_cast<std::uint32_t>(entries.size()));
    u32(out, static_cast<std::uint32_t>(central.size()));
    u32(out, centralOffset);
    u16(out, 0);
    return out;
}

}  // namespace pm::test
