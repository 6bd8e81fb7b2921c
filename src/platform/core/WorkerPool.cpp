#include "platform/core/WorkerPool.h"

#include <algorithm>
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

void WorkerPool::RunShared(std::size_t helpers, const std::function<void()>& work) {
    const std::unique_lock batch(batchMutex_, std::try_to_lock);
    if (!batch.owns_lock() || helpers == 0) {
        work();  // another thread's batch has the helpers, or none was asked for
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        if (!stopping_) {
            StartThreadsLocked(helpers);
            batchWork_ = &work;
            tickets_ = std::min(helpers, threads_.size());
        }
    }
    wake_.notify_all();
    work();
    std::unique_lock lock(mutex_);
    tickets_ = 0;  // the jobs are all taken: helpers not yet awake stay out
    batchDone_.wait(lock, [this] { return batchRunning_ == 0; });
    batchWork_ = nullptr;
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
            --tickets_;
            ++batchRunning_;
            const std::function<void()>* work = batchWork_;
            lock.unlock();
            (*work)();
            lock.lock();
            if (--batchRunning_ == 0) {
                batchDone_.notify_all();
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
