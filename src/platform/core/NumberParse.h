// Strict number parsing for text from outside (command line, script files): the whole text must
// be the number, in the C locale, and it must be finite.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pm {

namespace detail {

// from_chars takes no plus sign, but people write one. Only one sign may lead: after a '+' the
// digits must follow, so "+-5" and "++5" are not numbers.
[[nodiscard]] inline bool DropPlusSign(std::string_view& text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        return !text.empty() && text.front() != '-' && text.front() != '+';
    }
    return true;
}

template <typename T>
[[nodiscard]] std::optional<T> ParseWhole(std::string_view text) {
    if (!DropPlusSign(text) || text.empty()) {
        return std::nullopt;
    }
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace detail

[[nodiscard]] inline std::optional<double> ParseFiniteDouble(std::string_view text) {
    const std::optional<double> value = detail::ParseWhole<double>(text);
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

[[nodiscard]] inline std::optional<std::int64_t> ParseInt64(std::string_view text) {
    return detail::ParseWhole<std::int64_t>(text);
}

[[nodiscard]] inline std::optional<std::uint64_t> ParseUint64(std::string_view text) {
    return detail::ParseWhole<std::uint64_t>(text);
}

}  // namespace pm
