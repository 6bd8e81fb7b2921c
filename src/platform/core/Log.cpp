/*
 * Writes each message to stderr, to a capped log file and to registered listeners, and writes a
 * backtrace when the process crashes. One mutex guards the shared settings and counters. The file
 * descriptor is a separate atomic, so that the signal handler can read it without locking. Opening
 * a file first closes the current one and shifts earlier runs to numbered names. Normal lines and
 * crash output end in the same raw write loop.
 */
#include "platform/core/Log.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace pm::Log {
namespace {

struct State {
    std::mutex mutex;
    std::vector<std::pair<int, Listener>> listeners;
    int nextToken = 1;
    bool echo = true;
    std::uintmax_t fileBytes = 0;  // written to the log file this run
    bool fileFull = false;
};

State& state() {
    // Built on the first call, so code that logs during static initialisation already finds a
    // working state.
    static State s;
    return s;
}

// The open log file, or -1; read by the crash handler, which may take no lock.
std::atomic<int> g_fileFd{-1};

// Loops because write() may accept only part of the data, and retries when a signal interrupts it.
// Any other failure drops the rest silently. The crash handler calls this too, so it must stay
// free of locks and allocation.
void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// "12:03:45.120 " in local time.
std::string TimeOfDay() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03ld ", local.tm_hour, local.tm_min, local.tm_sec,
                  now.tv_nsec / 1000000);
    return text;
}

// Appends one line to the log file, within its cap. Called with the state's lock held.
void WriteToFile(State& s, const std::string& line) {
    const int fd = g_fileFd.load();
    if (fd < 0 || s.fileFull) {
        return;
    }
    // The size is tested before writing, so a line is never cut at the cap: with 1048500 bytes
    // written, a 100-byte line would reach 1048600, past 1048576, and the notice goes out instead.
    // The notice is not counted, and fileFull then holds back even shorter lines that would still
    // fit.
    if (s.fileBytes + line.size() > kMaxFileBytes) {
        static constexpr char kFull[] = "(the log file is full: later lines went to stderr only)\n";
        WriteAll(fd, kFull, sizeof kFull - 1);
        s.fileFull = true;
        return;
    }
    WriteAll(fd, line.data(), line.size());
    s.fileBytes += line.size();
}

}  // namespace

void Write(LogLevel level, std::string_view message) {
    State& s = state();
    std::vector<std::pair<int, Listener>> listeners;
    {
        std::lock_guard lock(s.mutex);
        const char* prefix = level == LogLevel::Error     ? "error: "
                             : level == LogLevel::Warning ? "warning: "
                                                          : "";
        if (s.echo) {
            // The precision argument bounds the read, since a string_view need not end in a null
            // character.
            std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(message.size()), message.data());
        }
        if (g_fileFd.load() >= 0) {
            WriteToFile(s, TimeOfDay() + prefix + std::string(message) + "\n");
        }
        // Copied so that the calls below run without the lock: the mutex is not recursive, and a
        // listener that logs or adds or removes a listener would otherwise deadlock. A listener
        // removed meanwhile can still receive this message.
        listeners = s.listeners;
    }
    const std::string text(message);
    for (auto& [token, listener] : listeners) {
        listener(level, text);
    }
}

int AddListener(Listener listener) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Tokens count up and are not reused after a removal, so an old token cannot remove a newer
    // listener.
    const int token = s.nextToken++;
    s.listeners.emplace_back(token, std::move(listener));
    return token;
}

void RemoveListener(int token) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.listeners, [token](const auto& entry) { return entry.first == token; });
}

void SetEcho(bool echoToStderr) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = echoToStderr;
}

bool OpenFile(const std::filesystem::path& path, const std::string& firstLine, std::string* error) {
    namespace fs = std::filesystem;
    // Must come before the lock below, because CloseFile takes the same mutex.
    CloseFile();
    std::error_code ec;
    // An error here is not reported by itself; if the directory is unusable, the open below fails
    // and gives the reason.
    fs::create_directories(path.parent_path(), ec);
    // The runs before this one: piecemere.log.1 is the last, .2 the one before it.
    for (int kept = kKeptRuns - 1; kept >= 1; --kept) {
        // Works from the oldest name down: with three runs kept, .1 replaces .2 first, then the
        // plain path becomes .1. The other order would overwrite .1 before it had been moved.
        const fs::path older = path.string() + "." + std::to_string(kept);
        const fs::path newer = kept == 1 ? path : fs::path(path.string() + "." + std::to_string(kept - 1));
        // symlink_status does not follow links, so only a real file is shifted; a link left at the
        // path makes the open fail through O_NOFOLLOW.
        if (fs::is_regular_file(fs::symlink_status(newer, ec))) {
            fs::rename(newer, older, ec);
        }
    }
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        if (error) {
            *error = "cannot write the log file " + path.string() + ": " +
                     std::error_code(errno, std::generic_category()).message();
        }
        return false;
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.fileBytes = 0;
    s.fileFull = false;
    // Stored before the first line is written, since WriteToFile takes its descriptor from here.
    g_fileFd.store(fd);
    WriteToFile(s, TimeOfDay() + firstLine + "\n");
    return true;
}

void CloseFile() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Swapped to -1 before closing, so a crash handler that reads it from then on skips the file
    // instead of using a closed descriptor.
    if (const int fd = g_fileFd.exchange(-1); fd >= 0) {
        ::close(fd);
    }
}

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL};

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGABRT:
            return "SIGABRT";
        case SIGFPE:
            return "SIGFPE";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        default:
            return "?";
    }
}

// Async-signal-safe: no allocation, no locks, no stdio.
extern "C" void OnCrashSignal(int signal) {
    char line[64] = "crash: signal ";
    // The length of "crash: signal ", where the number starts; signal 11 gives "crash: signal 11
    // (SIGSEGV)".
    std::size_t at = 14;
    char digits[12];
    int count = 0;
    // Digits come out lowest first and are copied back in reverse below. The count test lets a
    // zero still produce one digit.
    for (unsigned v = static_cast<unsigned>(signal); count == 0 || v > 0; v /= 10) {
        digits[count++] = static_cast<char>('0' + v % 10);
    }
    while (count > 0) {
        line[at++] = digits[--count];
    }
    line[at++] = ' ';
    line[at++] = '(';
    for (const char* name = SignalName(signal); *name; ++name) {
        line[at++] = *name;
    }
    line[at++] = ')';
    line[at++] = '\n';
    void* frames[64];
    const int depth = ::backtrace(frames, 64);
    static constexpr char kEnd[] = "(end of the backtrace)\n";
    for (const int fd : {g_fileFd.load(), STDERR_FILENO}) {
        if (fd < 0) {
            continue;
        }
        WriteAll(fd, line, at);
        ::backtrace_symbols_fd(frames, depth, fd);
        WriteAll(fd, kEnd, sizeof kEnd - 1);
    }
    // SA_RESETHAND put the default action back: the signal ends the program as it would have.
    ::raise(signal);
}

}  // namespace

// May run before or after OpenFile, because the handler looks up the descriptor only when a crash
// happens.
void InstallCrashHandler() {
    // backtrace() loads its unwinder on the first call, which allocates: done here, not in the
    // handler.
    void* warmUp[2];
    (void)::backtrace(warmUp, 2);
    // The handler's own stack lives as long as the process: a crash (or the leak checker's abort)
    // after the exit handlers ran must not find it freed.
    alignas(16) static char altStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = sizeof altStack;
    (void)::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = OnCrashSignal;
    sigemptyset(&action.sa_mask);
    // SA_NODEFER leaves the signal unblocked inside the handler, so the closing raise() takes
    // effect at once; SA_ONSTACK selects the stack registered above.
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    for (const int signal : kCrashSignals) {
        (void)::sigaction(signal, &action, nullptr);
    }
}

}  // namespace pm::Log
