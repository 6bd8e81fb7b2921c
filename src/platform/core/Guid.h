// Random identifiers for saved files.
#pragma once

#include <string>

namespace pm {

// A random (version 4, variant 1) GUID: 36 lowercase characters, 8-4-4-4-12 hex digits.
// Drawn from a generator seeded by std::random_device, never from the seedable game generator:
// GUIDs name saved files, so two runs with the same --seed must still not repeat them.
// Safe to call from any thread.
std::string NewGuid();

}  // namespace pm
