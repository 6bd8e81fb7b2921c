#include "platform/core/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#if defined(__linux__)
#include <sched.h>
#endif

#include "platform/core/Log.h"

namespace pm {

namespace {
// The pool whose Serve loop runs on this thread, so that Join and Post can tell a worker.
thread_local const WorkerPool* t_workerOf = nullptr;
}  // namespace

unsigned UsableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

WorkerPool& WorkerPool::Shared() {
    static WorkerPool pool(std::clamp<std::size_t>(UsableCores(), 3, 16) - 1);
    return pool;
}

WorkerPool::WorkerPool(std::size_t threadCount) : capacity_(std::max<std::size_t>(threadCount, 1)) {}

WorkerPool::~WorkerPool() {
    Join();
}

void WorkerPool::StartThreadsLocked(std::size_t wanted) {
    wanted = std::min(wanted, capacity_);
    while (threads_.size() < wanted) {
        try {
            threads_.emplace_back(&WorkerPool::Serve, this);
            ++idle_;  // counted as idle from the start, so that a second Post does not start another
        } catch (const std::system_error&) {
            return;  // no more threads to be had: the ones running share the work
        }
    }
}

void WorkerPool::Post(std::function<void()> task) {
    {
        std::unique_lock lock(mutex_);
        if (!stopping_) {
            if (idle_ <= tasks_.size()) {
                StartThreadsLocked(threads_.size() + 1);
            }
            if (!threads_.empty()) {
                tasks_.push_back(std::move(task));
                lock.unlock();
                wake_.notify_one();
                return;
            }
        }
    }
    // No worker to take it: run it here, as a worker would.
    try {
        task();
    } catch (const std::exception& e) {
        Log::Error(std::string("a worker task ended by an error: ") + e.what());
    } catch (...) {
        Log::Error("a worker task ended by an unknown error");
    }
}

// A batch's state, shared by its caller and the helpers that joined it: a helper may still look
// at it (finding no item left) after the caller has returned.
struct WorkerPool::Batch {
    Batch(const ItemFn& fn, std::size_t count) : fn(&fn), count(count) {}

    // Claims the next item and runs it on this thread. Once every item is claimed, `fn` is not
    // touched again: the caller may have returned and taken it away.
    bool RunNext(std::size_t worker) {
        const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= count) {
            return false;
        }
        (*fn)(i, worker);
        if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
            done.notify_all();
        }
        return true;
    }
    bool Exhausted() const { return next.load(std::memory_order_relaxed) >= count; }

    const ItemFn* fn;
    const std::size_t count;
    std::atomic<std::size_t> next{0};    // the next item to hand out
    std::atomic<std::size_t> done{0};    // items that have returned
    std::atomic<std::size_t> joined{1};  // the next helper's worker number; the caller is 0
};

bool WorkerPool::Items::RunNext() {
    return batch_.RunNext(0);
}

void WorkerPool::RunShared(std::size_t helpers, std::size_t count, const ItemFn& item) {
    RunShared(helpers, count, item, nullptr);
}

void WorkerPool::RunShared(std::size_t helpers, std::size_t count, const ItemFn& item,
                           const std::function<void(Items&)>& lead) {
    const auto batch = std::make_shared<Batch>(item, count);
    std::unique_lock held(batchMutex_, std::defer_lock);
    if (helpers > 0 && count > (lead ? 0 : 1) && held.try_lock()) {
        {
            const std::lock_guard lock(mutex_);
            if (!stopping_) {
                StartThreadsLocked(helpers);
                batch_ = batch;
                tickets_ = std::min(helpers, threads_.size());
            }
        }
        wake_.notify_all();
    }
    // Otherwise another thread's batch has the helpers, or none was asked for: all on this thread.
    if (lead) {
        Items items(*batch);
        lead(items);
    }
    while (batch->RunNext(0)) {
    }
    // Every item is claimed: wait for the ones helpers are running, never for a helper that was
    // woken but has not been scheduled yet (it will find nothing to do).
    for (std::size_t d = batch->done.load(std::memory_order_acquire); d < count;
         d = batch->done.load(std::memory_order_acquire)) {
        batch->done.wait(d, std::memory_order_acquire);
    }
    if (held.owns_lock()) {
        // Late helpers need no ticket now; a helper holding the lock would only make this thread
        // wait for it, so the tidying is left to them then.
        const std::unique_lock lock(mutex_, std::try_to_lock);
        if (lock.owns_lock() && batch_ == batch) {
            batch_ = nullptr;
            tickets_ = 0;
        }
    }
}

void WorkerPool::WaitForTasks() {
    const bool fromWorker = t_workerOf == this;
    assert(!fromWorker && "WorkerPool::WaitForTasks from one of its own workers");
    if (fromWorker) {
        return;
    }
    std::unique_lock lock(mutex_);
    tasksDone_.wait(lock, [this] { return tasks_.empty() && runningTasks_ == 0; });
}

void WorkerPool::Join() {
    const bool fromWorker = t_workerOf == this;
    assert(!fromWorker && "WorkerPool::Join from one of its own workers");
    if (fromWorker) {
        return;
    }
    const std::lock_guard joining(joinMutex_);
    std::vector<std::thread> threads;
    {
        const std::lock_guard lock(mutex_);
        if (threads_.empty()) {
            return;
        }
        stopping_ = true;
        threads = std::move(threads_);  // no thread is started while stopping_ holds
        threads_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::lock_guard lock(mutex_);
    idle_ = 0;
    stopping_ = false;
}

void WorkerPool::Serve() {
    t_workerOf = this;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return tickets_ > 0 || !tasks_.empty() || stopping_; });
        --idle_;
        if (tickets_ > 0) {
            std::shared_ptr<Batch> batch = batch_;
            if (batch == nullptr || batch->Exhausted()) {
                tickets_ = 0;  // a finished batch its caller could not tidy
                batch_ = nullptr;
            } else {
                --tickets_;
                lock.unlock();
                const std::size_t worker = batch->joined.fetch_add(1, std::memory_order_relaxed);
                while (batch->RunNext(worker)) {
                }
                batch = nullptr;
                lock.lock();
            }
        } else if (!tasks_.empty()) {
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            ++runningTasks_;
            lock.unlock();
            try {
                task();
            } catch (const std::exception& e) {
                Log::Error(std::string("a worker task ended by an error: ") + e.what());
            } catch (...) {
                Log::Error("a worker task ended by an unknown error");
            }
            task = nullptr;  // its captures go now, not when the next task comes
            lock.lock();
            if (--runningTasks_ == 0 && tasks_.empty()) {
                tasksDone_.notify_all();
            }
        } else {
            return;  // stopping_, and nothing left to do
        }
        ++idle_;
    }
}

}  // namespace pm
