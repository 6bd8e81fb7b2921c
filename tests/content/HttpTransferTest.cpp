// The transfers' own guards against a hostile content service: a deadline for the whole transfer
// besides the stall guard, and the abort of every transfer in flight when the game quits, against
// loopback servers that trickle a byte every half second or never answer.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "ContentTestSupport.h"
#include "platform/net/BundleCache.h"
#include "platform/net/Http.h"

namespace pm {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct HttpTransferTest : ::testing::Test {
    void TearDown() override { net::ResumeTransfers(); }
};

TEST_F(HttpTransferTest, ATransferThatTricklesEndsAtItsDeadline) {
    test::TrickleServer server;
    const auto start = Clock::now();
    auto transfer = std::async(std::launch::async, [&] {
        return net::Get(server.Url() + "/list.json", {1, 0});
    });
    if (transfer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        net::AbortAllTransfers();
        FAIL() << "the trickle went on past its deadline";
    }
    const net::HttpResponse response = transfer.get();
    const double took = SecondsSince(start);
    EXPECT_FALSE(response.ok());
    EXPECT_EQ(response.failure, net::HttpFailure::Interrupted) << response.error;
    EXPECT_NE(response.error.find("timed out"), std::string::npos) << response.error;
    EXPECT_GT(took, 0.9);
    EXPECT_LT(took, 3.0) << "the stall guard alone never ends a trickle";
}

// Quitting: every transfer in flight ends at once, whatever its server does, and a transfer that
// begins afterwards ends before it starts; once resumed, transfers run again.
TEST_F(HttpTransferTest, AbortAllEndsEveryTransferInFlightAtOnce) {
    // Declared before the servers, so that a transfer the abort missed ends when they close
    // instead of holding the test.
    std::vector<std::future<net::HttpResponse>> transfers;
    test::TrickleServer trickle;
    test::SilentServer silent;
    const auto inFlight = [](std::function<net::HttpResponse()> transfer) {
        return std::async(std::launch::async, std::move(transfer));
    };
    const std::string dataFolder = ::testing::TempDir() + "pm-abort-" + std::to_string(::getpid());
    std::filesystem::create_directories(dataFolder);
    transfers.push_back(inFlight([&] { return net::Get(trickle.Url() + "/auth/anonymous.json"); }));
    transfers.push_back(inFlight([&] { return net::Get(silent.Url() + "/database/list.json"); }));
    transfers.push_back(inFlight([&] { return net::Head(silent.Url() + "/storage/a.zip"); }));
    transfers.push_back(
        inFlight([&] { return net::Post(silent.Url() + "/analytics/events", "{}", "application/json"); }));
    transfers.push_back(inFlight(
        [&] { return net::GetToFile(trickle.Url() + "/storage/full.zip", dataFolder + "/full.part"); }));
    // Every transfer is under way: the trickling ones have their first bytes, the silent ones wait.
    const auto begun = Clock::now();
    while (trickle.Requests() < 2 && SecondsSince(begun) < 5.0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    for (auto& t : transfers) {
        ASSERT_EQ(t.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "ended by itself";
    }

    const auto start = Clock::now();
    net::AbortAllTransfers();
    for (auto& t : transfers) {
        ASSERT_EQ(t.wait_for(std::chrono::milliseconds(300)), std::future_status::ready)
            << "a transfer went on after the abort";
        const net::HttpResponse response = t.get();
        EXPECT_EQ(response.failure, net::HttpFailure::Aborted) << response.error;
    }
    EXPECT_LT(SecondsSince(start), 0.3);

    const auto later = Clock::now();
    EXPECT_EQ(net::Get(trickle.Url() + "/late.json").failure, net::HttpFailure::Aborted);
    EXPECT_LT(SecondsSince(later), 0.1) << "a transfer begun after the abort did not end at once";

    net::ResumeTransfers();
    transfers.push_back(inFlight([&] { return net::Get(trickle.Url() + "/again.json"); }));
    EXPECT_EQ(transfers.back().wait_for(std::chrono::milliseconds(700)), std::future_status::timeout)
        << "transfers run again once resumed";
    net::AbortAllTransfers();
    EXPECT_EQ(transfers.back().get().failure, net::HttpFailure::Aborted);
    std::filesystem::remove_all(dataFolder);
}

}  // namespace
}  // namespace pm
