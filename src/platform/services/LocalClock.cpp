#include "platform/services/LocalClock.h"

#include <atomic>
#include <ctime>

namespace pm::LocalClock {
namespace {
// -1: no test value.
std::atomic<int> g_testSeconds{-1};
}  // namespace

int SecondsField() {
    const int test = g_testSeconds.load();
    if (test >= 0) {
        return test;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // A leap second reads as 60; the field the ad scheduler compares is 0 to 59.
    return local.tm_sec > 59 ? 59 : local.tm_sec;
}

void SetSecondsFieldForTest(std::optional<int> seconds) {
    g_testSeconds.store(seconds ? (*seconds % 60 + 60) % 60 : -1);
}

}  // namespace pm::LocalClock
