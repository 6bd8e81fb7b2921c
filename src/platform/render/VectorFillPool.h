// Helper threads for FillOutlines (private to the fill's files).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace pm::vector_fill {

// Cores this process may run on: its affinity mask where the system has one, since a CI runner
// or `taskset` may allow fewer than the machine has, and threads beyond those only queue up.
unsigned UsableCores();

// Helper threads, started when first needed and then kept: starting a thread costs about as
// much as a few fills, and every board build would otherwise start several. The pool lives until
// the process ends (it is never destroyed, so no thread can outlive it).
class FillPool {
public:
    static constexpr std::size_t kMaxHelpers = 15;

    static FillPool& Get();

    // Runs `work` on the calling thread and on up to `helpers` pool threads at once, and returns
    // when every run has returned. `work` must share its jobs out itself and return once none is
    // left, so that a helper that starts late finds nothing to do. False, with `work` not run, if
    // another thread's batch holds the pool.
    bool Run(std::size_t helpers, const std::function<void()>& work);

private:
    FillPool() = default;
    void Serve();

    std::mutex batchMutex_;    // one batch at a time
    std::size_t started_ = 0;  // under batchMutex_
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void()>* work_ = nullptr;
    std::size_t tickets_ = 0;       // helpers that may still join the current batch
    std::size_t running_ = 0;       // helpers inside work_
    std::uint64_t generation_ = 0;  // counts batches, so that a helper joins each at most once
};

}  // namespace pm::vector_fill
