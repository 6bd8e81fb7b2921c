// The local time of day, read through the platform so tests can set it.
#pragma once

#include <optional>

namespace pm::LocalClock {

// The seconds field (0 to 59) of the current local time of day, or the test value when one is set.
// Safe to call from any thread.
int SecondsField();

// Makes SecondsField() return `seconds` (0 to 59) until cleared with std::nullopt.
void SetSecondsFieldForTest(std::optional<int> seconds);

}  // namespace pm::LocalClock
