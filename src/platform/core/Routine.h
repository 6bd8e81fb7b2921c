// Stepped routines: C++20 coroutines hosted by a component that run across frames.
//
//   Routine Blink() {
//       co_await Seconds{0.5f};     // after half a second of game time
//       co_await NextFrame{};       // the next frame's routine step
//       co_await EndOfFrame{};      // after this frame is drawn
//       co_await WaitUntil{[&] { return ready; }};
//       co_await Other();           // start another routine and wait for it to end
//       int n = co_await RunAsync<int>([] { return Work(); });  // on a worker, resumed here
//   }
//
// A routine starts with Component::StartCoroutine and runs at once up to its first wait.
// It ends when its body returns, when its host stops it (by handle or all at once), when the
// host's object is deactivated, or when the host is destroyed.
#pragma once

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace pm {

class Component;

// Identifies a started routine. Stays valid to compare after the routine ended.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// Posts a RunAsync's work to the shared worker pool (WorkerPool.h, kept out of this header).
void PostAsyncWork(std::function<void()> task);

struct AsyncStateBase {
    std::atomic<bool> done{false};
    std::exception_ptr error;  // what the work threw, rethrown in the routine when it resumes
    virtual ~AsyncStateBase() = default;
};

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { Start, NextFrame, EndOfFrame, Seconds, Predicate, Routine, Async };
    Kind kind = Kind::Start;
    std::uint64_t frame = 0;  // frame in which the wait began
    double until = 0.0;       // game time at which a Seconds wait ends
    std::function<bool()> predicate;
    std::uint64_t routine = 0;
    std::shared_ptr<AsyncStateBase> async;
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    // Hands the coroutine over to the scheduler.
    Handle release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

    // Awaiting a routine starts it on the awaiting routine's host and waits for its end.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Handle awaiting);
    void await_resume() const noexcept {}

private:
    void reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    Handle handle_;
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits `durationSec` seconds of game time; resumes no earlier than the next frame.
struct Seconds {
    float durationSec = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes in the first later frame in which the predicate holds.
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits for a routine already started elsewhere to end.
struct WaitRoutine {
    RoutineHandle routine;
    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Runs `work` on a worker of the shared pool (WorkerPool.h); the routine resumes on the main
// thread, in the routine step of the first frame after the work finished, with its result. An
// exception the work throws is rethrown there, at the co_await: unless the routine catches it, it
// ends that routine and is logged, as any exception escaping a routine. The world's destructor
// waits for the work, so work may use what the world owns but must come to an end.
template <class T>
struct RunAsync {
    struct State : AsyncStateBase {
        std::optional<T> value;
    };
    std::function<T()> work;
    std::shared_ptr<State> state = std::make_shared<State>();

    explicit RunAsync(std::function<T()> w) : work(std::move(w)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        auto& wait = h.promise().wait;
        wait = {};
        wait.kind = RoutineWait::Kind::Async;
        wait.async = state;
        PostAsyncWork([s = state, w = std::move(work)] {
            try {
                s->value.emplace(w());
            } catch (...) {
                s->error = std::current_exception();
            }
            s->done.store(true, std::memory_order_release);
        });
    }
    T await_resume() {
        if (state->error) {
            std::rethrow_exception(state->error);
        }
        return std::move(*state->value);
    }
};

}  // namespace pm
