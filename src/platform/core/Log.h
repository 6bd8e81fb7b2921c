// The game's log: plain, warning and error lines to stderr and to a log file the player can send,
// a notification for listeners such as an on-screen log, and the crash line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace pm {

enum class LogLevel { Plain, Warning, Error };

namespace Log {

using Listener = std::function<void(LogLevel, const std::string&)>;

void Write(LogLevel level, std::string_view message);
inline void Info(std::string_view message) {
    Write(LogLevel::Plain, message);
}
inline void Warning(std::string_view message) {
    Write(LogLevel::Warning, message);
}
inline void Error(std::string_view message) {
    Write(LogLevel::Error, message);
}

// Listeners run on the thread that logged, in the order they were added.
int AddListener(Listener listener);
void RemoveListener(int token);

// Tests silence stderr output while still notifying listeners.
void SetEcho(bool echoToStderr);

// The log file keeps the last kKeptRuns runs: opening it moves `path` to `path`.1 and that to
// `path`.2 (the oldest goes), then this run's lines go to a fresh `path`, each with the time of
// day, up to kMaxFileBytes; past that one line says the rest went to stderr only. `firstLine`
// opens the file (the program and its version). False, with the reason, when the file cannot be
// made; the game then logs to stderr only.
inline constexpr int kKeptRuns = 3;
inline constexpr std::uintmax_t kMaxFileBytes = 1u << 20;
[[nodiscard]] bool OpenFile(const std::filesystem::path& path, const std::string& firstLine,
                            std::string* error);
void CloseFile();

// On SIGSEGV, SIGABRT, SIGFPE, SIGBUS or SIGILL: "crash: signal 11 (SIGSEGV)" and a backtrace
// (one frame a line) to the log file and stderr, then the signal's default action ends the
// program (a core dump where the system keeps them). Only async-signal-safe calls run in the
// handler, on a stack of its own so that a stack overflow is reported too. The signals that
// ask the game to end (SIGTERM, SIGINT, SIGHUP) are the app's and are left alone.
void InstallCrashHandler();

}  // namespace Log
}  // namespace pm
