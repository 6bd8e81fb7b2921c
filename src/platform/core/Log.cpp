/*
 * Writes log lines to stderr and passes them to registered listeners. One mutex guards the
 * listener list, the token counter and the echo flag, and keeps echoed lines from mixing.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace pm::Log {
namespace {

struct State {
    std::mutex mutex;
    std::vector<std::pair<int, Listener>> listeners;
    int nextToken = 1;
    bool echo = true;
};

// Built on first use, so code that logs during static initialisation finds it ready.
State& state() {
    static State s;
    return s;
}

}  // namespace

void Write(LogLevel level, std::string_view message) {
    State& s = state();
    std::vector<std::pair<int, Listener>> listeners;
    {
        std::lock_guard lock(s.mutex);
        if (s.echo) {
            const char* prefix = level == LogLevel::Error     ? "error: "
                                 : level == LogLevel::Warning ? "warning: "
                                                              : "";
            // The length is passed along because a string_view need not end in a null character.
            std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(message.size()), message.data());
        }
        // Copied so that listeners run without the lock: one that logs or removes itself would
        // otherwise deadlock. A listener removed meanwhile may still get this message.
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

}  // namespace pm::Log
