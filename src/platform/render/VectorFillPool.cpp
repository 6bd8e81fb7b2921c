/*
 * Counts the usable cores and shares one piece of work between the caller and parked helper
 * threads. Run publishes the work with a number of tickets, works too, then withdraws unused
 * tickets and waits; Serve is each helper's endless loop of taking a ticket, working and reporting
 * back.
 */
#include "platform/render/VectorFillPool.h"

#include <algorithm>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace pm::vector_fill {

unsigned UsableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
#endif
    // The standard lets hardware_concurrency return 0 when it cannot tell.
    return std::max(1u, std::thread::hardware_concurrency());
}

FillPool& FillPool::Get() {
    static FillPool* const pool = new FillPool;
    return *pool;
}

bool FillPool::Run(std::size_t helpers, const std::function<void()>& work) {
    const std::unique_lock batch(batchMutex_, std::try_to_lock);
    if (!batch.owns_lock()) {
        return false;
    }
    helpers = std::min(helpers, kMaxHelpers);
    while (started_ < helpers) {
        try {
            std::thread(&FillPool::Serve, this).detach();
            ++started_;
        } catch (const std::system_error&) {
            helpers = started_;  // no more threads to be had: the others share the jobs
        }
    }
    {
        const std::lock_guard lock(mutex_);
        work_ = &work;
        tickets_ = helpers;
        ++generation_;
    }
    wake_.notify_all();
    work();
    std::unique_lock lock(mutex_);
    tickets_ = 0;  // the jobs are all taken: helpers not yet awake stay asleep
    // Helpers call through a pointer to the caller's function, so Run may not return while one is
    // inside.
    done_.wait(lock, [this] { return running_ == 0; });
    work_ = nullptr;
    return true;
}

void FillPool::Serve() {
    std::uint64_t served = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return tickets_ > 0 && generation_ != served; });
        served = generation_;
        // Both counts change under one lock, so Run cannot miss a helper that has just joined.
        --tickets_;
        ++running_;
        const std::function<void()>* work = work_;
        lock.unlock();
        (*work)();
        lock.lock();
        if (--running_ == 0) {
            done_.notify_one();
        }
    }
}

}  // namespace pm::vector_fill
