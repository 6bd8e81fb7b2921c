// The reader of prefs.json under libFuzzer: any text gives preferences or a refusal (the file is
// then kept aside and the game starts empty), never a crash, a leak or a hang. What it accepts,
// written as Save() writes it, reads back to the same preferences and the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/io/Preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    pm::Preferences prefs("/nonexistent");
    std::string problem;
    if (!prefs.LoadText(text, problem)) {
        if (problem.empty() || prefs.ToJson() != nlohmann::json::parse(R"({"ints": {}, "strings": {}})")) {
            std::abort();  // a refusal says why and keeps nothing
        }
        return 0;
    }
    const std::string written = prefs.Text();
    pm::Preferences again("/nonexistent");
    if (!again.LoadText(written, problem) || again.ToJson() != prefs.ToJson() || again.Text() != written) {
        std::abort();  // what the game writes it must read back as it was
    }
    return 0;
}
