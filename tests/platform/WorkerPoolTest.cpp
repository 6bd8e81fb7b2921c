// The shared worker threads: posted tasks, batches split with idle workers, and the join.
#include "platform/core/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "FileTestSupport.h"

namespace pm {
namespace {

using namespace std::chrono_literals;

// Threads of this process, from the kernel's list, to see that joined workers are really gone.
std::size_t ProcessThreads() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

TEST(WorkerPoolTest, PostedTasksRunOnWorkersAndWaitAndJoinWaitForEveryOne) {
    test::LogRecorder logged;
    WorkerPool pool(3);
    const std::size_t baseline = ProcessThreads();
    std::atomic<int> done{0};
    std::mutex idsMutex;
    std::set<std::thread::id> ran;
    for (int i = 0; i < 24; ++i) {
        pool.Post([&, i] {
            std::this_thread::sleep_for(1ms);
            {
                const std::lock_guard lock(idsMutex);
                ran.insert(std::this_thread::get_id());
            }
            if (i == 5) {
                throw std::runtime_error("task five failed");
            }
            ++done;
        });
    }
    EXPECT_LE(ProcessThreads(), baseline + 3) << "no more threads than the pool's size";
    pool.WaitForTasks();
    EXPECT_EQ(done, 23) << "WaitForTasks returned before every task had run";
    EXPECT_GT(ProcessThreads(), baseline) << "the threads stay for the next tasks";
    pool.Post([&] {
        std::this_thread::sleep_for(5ms);
        ++done;
    });
    pool.Join();
    EXPECT_EQ(done, 24) << "Join returned before every task had run";
    EXPECT_EQ(ran.count(std::this_thread::get_id()), 0u);
    EXPECT_GE(ran.size(), 2u);
    EXPECT_EQ(ProcessThreads(), baseline) << "the workers are joined, not left running";
    ASSERT_EQ(logged.Count(LogLevel::Error), 1) << "a throwing task is logged and ends alone";
    EXPECT_NE(logged.lines[0].second.find("task five failed"), std::string::npos);

    // A joined pool starts its threads again when next used.
    pool.Post([&] { ++done; });
    pool.Join();
    EXPECT_EQ(done, 25);
}

TEST(WorkerPoolTest, BatchesShareTheirItemsWithIdleWorkers) {
    WorkerPool pool(3);
    std::mutex idsMutex;
    std::set<std::thread::id> ran;
    std::set<std::pair<std::thread::id, std::size_t>> numbered;  // thread, worker number
    const std::size_t items = 60;
    std::vector<std::atomic<int>> doneBy(items);
    pool.RunShared(3, items, [&](std::size_t i, std::size_t worker) {
        std::this_thread::sleep_for(200us);
        ++doneBy[i];
        const std::lock_guard lock(idsMutex);
        ran.insert(std::this_thread::get_id());
        numbered.insert({std::this_thread::get_id(), worker});
    });
    for (std::size_t i = 0; i < items; ++i) {
        EXPECT_EQ(doneBy[i], 1) << "item " << i << ": every item once, all done when RunShared returns";
    }
    EXPECT_EQ(ran.count(std::this_thread::get_id()), 1u) << "the caller takes part";
    EXPECT_GE(ran.size(), 2u) << "and the workers help";
    // Each thread keeps one number for the batch, the caller 0, the helpers their own in [1, 3].
    std::set<std::size_t> numbers;
    for (const auto& [id, worker] : numbered) {
        EXPECT_EQ(worker == 0, id == std::this_thread::get_id());
        EXPECT_LE(worker, 3u);
        numbers.insert(worker);
    }
    EXPECT_EQ(numbers.size(), ran.size()) << "one number per thread";
    pool.Join();
}

// A helper is held inside its item until the caller has run every other one: the caller does not
// wait for it to take more, it takes them all itself, and returns only once the held item is done.
TEST(WorkerPoolTest, CallerRunsEveryItemNotBegunAndWaitsOnlyForRunningOnes) {
    WorkerPool pool(1);
    const std::size_t items = 40;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> helperStarted{false};
    std::atomic<std::size_t> byCaller{0};
    std::atomic<bool> heldDone{false};
    std::atomic<int> runs{0};
    pool.RunShared(1, items, [&](std::size_t, std::size_t worker) {
        ++runs;
        if (std::this_thread::get_id() != caller) {
            EXPECT_EQ(worker, 1u);
            helperStarted = true;
            while (byCaller < items - 1) {
                std::this_thread::sleep_for(50us);
            }
            std::this_thread::sleep_for(5ms);  // still running when the caller has run out of items
            heldDone = true;
            return;
        }
        EXPECT_EQ(worker, 0u);
        for (int spin = 0; spin < 10000 && !helperStarted; ++spin) {
            std::this_thread::sleep_for(100us);  // the first items wait for the helper to take one
        }
        ++byCaller;
    });
    ASSERT_TRUE(helperStarted) << "the helper never woke within a second";
    EXPECT_TRUE(heldDone) << "RunShared returned before the helper's item did";
    EXPECT_EQ(byCaller, items - 1);
    EXPECT_EQ(runs, static_cast<int>(items));
    pool.Join();
}

// The lead draws finished items in order while helpers make the next ones; it may take any item
// itself rather than wait, and what it leaves is run before RunShared returns.
TEST(WorkerPoolTest, LeadUsesItemsInOrderAndTakesThemWhenNoHelperHas) {
    WorkerPool pool(2);
    const std::size_t items = 30;
    std::vector<std::atomic<bool>> done(items);
    std::vector<std::size_t> used;
    std::atomic<int> runs{0};
    pool.RunShared(
        2, items,
        [&](std::size_t i, std::size_t) {
            std::this_thread::sleep_for(100us);
            ++runs;
            done[i].store(true, std::memory_order_release);
        },
        [&](WorkerPool::Items& it) {
            for (std::size_t next = 0; next < items / 2;) {
                if (done[next].load(std::memory_order_acquire)) {
                    used.push_back(next++);
                } else if (!it.RunNext()) {
                    std::this_thread::yield();
                }
            }
        });
    std::vector<std::size_t> expected(items / 2);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        expected[i] = i;
    }
    EXPECT_EQ(used, expected);
    EXPECT_EQ(runs, static_cast<int>(items)) << "the items the lead left ran too, each once";
    for (std::size_t i = 0; i < items; ++i) {
        EXPECT_TRUE(done[i]) << i;
    }

    // Alone (no helper asked for), the lead still gets every item.
    runs = 0;
    std::size_t byLead = 0;
    pool.RunShared(
        0, 5, [&](std::size_t, std::size_t) { ++runs; },
        [&](WorkerPool::Items& it) {
            while (it.RunNext()) {
                ++byLead;
            }
        });
    EXPECT_EQ(byLead, 5u);
    EXPECT_EQ(runs, 5);
    pool.Join();
}

TEST(WorkerPoolTest, BatchFinishesOnTheCallerWhileEveryWorkerIsBusy) {
    WorkerPool pool(2);
    std::atomic<bool> release{false};
    std::atomic<int> blocked{0};
    for (int i = 0; i < 2; ++i) {
        pool.Post([&] {
            ++blocked;
            while (!release) {
                std::this_thread::sleep_for(100us);
            }
        });
    }
    while (blocked < 2) {
        std::this_thread::sleep_for(100us);
    }
    std::atomic<int> runs{0};
    std::mutex idsMutex;
    std::set<std::thread::id> ran;
    pool.RunShared(2, 20, [&](std::size_t, std::size_t worker) {
        ++runs;
        EXPECT_EQ(worker, 0u);
        const std::lock_guard lock(idsMutex);
        ran.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(ran, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(runs, 20);
    // The workers, freed now, find the batch over: they run none of it again, and take the next.
    release = true;
    pool.RunShared(2, 40, [&](std::size_t, std::size_t) {
        std::this_thread::sleep_for(100us);
        ++runs;
    });
    pool.Join();
    EXPECT_EQ(runs, 60);
}

}  // namespace
}  // namespace pm
