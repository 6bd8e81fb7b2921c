// The process's worker threads. Two kinds of work share them: batches of items that the calling
// thread splits with idle workers (the vector fill, the frame's copies), and tasks posted to run on their own
// (a routine's RunAsync). Threads are started when first needed and kept, since starting one
// costs about as much as a few piece fills. The World's destructor waits for the posted tasks
// (WaitForTasks), so no task outlives the objects it may touch; the desktop shell's shutdown, and
// at the latest the end of the process, end and join the threads (Join).
//
//   WorkerPool::Shared().Post([state] { state->result = Decode(); });   // on a worker
//   WorkerPool::Shared().RunShared(3, 40, item);   // item(0..39, worker) here and on up to 3 idle workers
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pm {

// Cores this process may run on: its affinity mask where the system has one, since a CI runner or
// `taskset` may allow fewer than the machine has, and threads beyond those only queue up.
[[nodiscard]] unsigned UsableCores();

class WorkerPool {
    struct Batch;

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

    // One run of a batch's item: `item` in [0, count), and `worker`, the running thread's number in
    // [0, helpers] (the calling thread is 0), so that a caller can keep scratch space per thread.
    using ItemFn = std::function<void(std::size_t item, std::size_t worker)>;

    // The items of a running batch, as its lead sees them.
    class Items {
    public:
        // Runs the next item no thread has begun, on the calling thread; false when none is left.
        bool RunNext();

    private:
        friend class WorkerPool;
        explicit Items(Batch& batch) : batch_(batch) {}
        Batch& batch_;
    };

    // Runs item(i, worker) once for every i in [0, count), on the calling thread and on up to
    // `helpers` workers that are idle or become idle while it runs, and returns when every item
    // has returned. Items are handed out one at a time, in order, to whichever thread asks next;
    // the calling thread takes every item no helper has begun, so it never waits for a helper
    // that was woken but has not run yet, only for items being run. `item` must not throw. While
    // another thread's batch holds the pool, the calling thread runs the items alone. Batches go
    // before posted tasks waiting for a thread.
    void RunShared(std::size_t helpers, std::size_t count, const ItemFn& item);

    // The same, but the calling thread runs lead(items) first, which may run items itself
    // (items.RunNext()) between work of its own, for instance to use finished items in order
    // while helpers make the next; then it runs whatever is left and waits as above.
    void RunShared(std::size_t helpers, std::size_t count, const ItemFn& item,
                   const std::function<void(Items&)>& lead);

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
    std::condition_variable tasksDone_;  // WaitForTasks: no task queued or running
    std::vector<std::thread> threads_;
    std::deque<std::function<void()>> tasks_;
    std::size_t idle_ = 0;  // workers waiting for work
    std::size_t runningTasks_ = 0;
    bool stopping_ = false;         // Join has begun: workers finish the queue and end
    std::mutex batchMutex_;         // one batch at a time
    std::shared_ptr<Batch> batch_;  // the current batch, for helpers to join; they keep it alive
    std::size_t tickets_ = 0;       // helpers that may still join it
};

}  // namespace pm
