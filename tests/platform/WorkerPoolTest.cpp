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

TEST(WorkerPoolTest, BatchesShareTheirJobsWithIdleWorkers) {
    WorkerPool pool(3);
    std::atomic<int> next{0};
    std::mutex idsMutex;
    std::set<std::thread::id> ran;
    const int jobs = 60;
    std::vector<int> doneBy(jobs, 0);
    pool.RunShared(3, [&] {
        for (int i = next++; i < jobs; i = next++) {
            std::this_thread::sleep_for(200us);
            ++doneBy[i];
            const std::lock_guard lock(idsMutex);
            ran.insert(std::this_thread::get_id());
        }
    });
    EXPECT_EQ(doneBy, std::vector<int>(jobs, 1)) << "every job once, all done when RunShared returns";
    EXPECT_EQ(ran.count(std::this_thread::get_id()), 1u) << "the caller takes part";
    EXPECT_GE(ran.size(), 2u) << "and the workers help";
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
    std::atomic<int> next{0};
    std::mutex idsMutex;
    std::set<std::thread::id> ran;
    auto work = [&] {
        for (int i = next++; i < 20; i = next++) {
            const std::lock_guard lock(idsMutex);
            ran.insert(std::this_thread::get_id());
        }
    };
    pool.RunShared(2, work);
    EXPECT_EQ(ran, std::set<std::thread::id>{std::this_thread::get_id()});
    release = true;
    pool.Join();
    // 20 jobs and the caller's last look: a worker freed later never ran the finished batch.
    EXPECT_EQ(next.load(), 21);
}

}  // namespace
}  // namespace pm
