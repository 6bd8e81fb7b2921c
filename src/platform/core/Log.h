// The game's log: plain, warning and error lines to stderr, and a notification for
// listeners such as an on-screen log.
#pragma once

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

}  // namespace Log
}  // namespace pm
