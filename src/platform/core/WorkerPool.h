// The process's worker threads. Two kinds of work share them: batches that the calling thread
// splits with idle workers (the vector fill's FillOutlines), and tasks posted to run on their own
// (a routine's RunAsync). Threads are started when first needed and kept, since starting one
// costs about as much as a few piece fills. The World's destructor waits for the posted tasks
// (WaitForTasks), so no task outlives the objects it may touch; the desktop shell's shutdown, and
// at the latest the end of the process, end and join the threads (Join).
//
//   WorkerPool::Shared().Post([state] { state->result = Decode(); });   // on a worker
//   WorkerPool::Shared().RunShared(3, work);   // `work` on this thread and up to 3 idle workers
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pm {

// Cores this process may run on: its affinity mask where the system has one, since a CI runner or
// `taskset` may allow fewer than the machine has, and threads beyond those only queue up.
[[nodiscard]] unsigned UsableCores();

class WorkerPool {
public:
    // The pool of the process: one thread fewer than the usable cores (the main thread takes the
    // last), at least 2 so that one long task leaves room for another, at most 15.
    static WorkerPool& Shared();

    explicit WorkerPool(std::size_t threadCount);
    ~WorkerPool();  // Join()
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Most threads the pool runs at once.
    [[nodiscard]] std::size_t threadCount() const { return capacity_; }

    // Runs `task` on a worker thread, in posting order with the other tasks. Where no worker can
    // take it — no thread could be started, the pool is being joined, or the caller is a worker of
    // a pool that is being joined — it runs on the calling thread before Post returns, so posted
    // work always runs. An exception escaping a task is logged and ends that task alone.
    void Post(std::function<void()> task);

    // Runs `work` on the calling thread and at the same time on up to `helpers` workers that are
    // idle or become idle while it runs, and returns when every run has returned. `work` must share
    // its jobs out itself and return once none is left, so that a helper that starts late finds
    // nothing to do; it must not throw. While another thread's batch holds the pool, `work` runs on
    // the calling thread alone. Batches go before posted tasks waiting for a thread.
    void RunShared(std::size_t helpers, const std::function<void()>& work);

    // Returns once every task posted before or during the call has run; the threads stay. Must not
    // be called from one of the pool's workers (an assertion; it then returns at once).
    void WaitForTasks();

    // Waits for every posted task, queued or running, and every batch helper, then ends and joins
    // the threads. The pool starts threads again when next used. Must not be called from one of
    // its own workers (an assertion; it then returns at once).
    void Join();

private:
    void StartThreadsLocked(std::size_t wanted);
    void Serve();

    const std::size_t capacity_;
    std::mutex joinMutex_;  // one Join at a time
    std::mutex mutex_;
    std::condition_variable wake_;       // workers: a task, a batch ticket, or the end
    std::condition_variable batchDone_;  // the batch's caller: its last helper returned
    std::condition_variable tasksDone_;  // WaitForTasks: no task queued or running
    std::vector<std::thread> threads_;
    std::deque<std::function<void()>> tasks_;
    std::size_t idle_ = 0;  // workers waiting for work
    std::size_t runningTasks_ = 0;
    bool stopping_ = false;  // Join has begun: workers finish the queue and end
    std::mutex batchMutex_;  // one batch at a time
    const std::function<void()>* batchWork_ = nullptr;
    std::size_t tickets_ = 0;       // helpers that may still join the current batch
    std::size_t batchRunning_ = 0;  // helpers inside batchWork_
};

}  // namespace pm
