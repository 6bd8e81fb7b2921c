// A multicast notification: listeners run in the order they were added, and a listener may add
// or remove listeners (itself included) while the notification runs.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace pm::ui {

template <class... Args>
class Signal {
public:
    using Listener = std::function<void(Args...)>;

    // The token removes this listener again.
    int AddListener(Listener listener) {
        const int token = next_++;
        listeners_.emplace_back(token, std::move(listener));
        return token;
    }
    void RemoveListener(int token) {
        std::erase_if(listeners_, [token](const auto& e) { return e.first == token; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    void Invoke(Args... args) const {
        const auto snapshot = listeners_;
        for (const auto& [token, listener] : snapshot) {
            if (listener) {
                listener(args...);
            }
        }
    }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int next_ = 1;
};

}  // namespace pm::ui
