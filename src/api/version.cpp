#include "api/version.h"

#include "commands/trim_unicode_space.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace gx::api {

namespace {

/// One part of a version: an optional "+" and one or more ASCII digits, within 32 bits.
std::optional<std::uint32_t> version_part(std::string_view part)
{
    if (part.starts_with('+'))
        part.remove_prefix(1);
    if (part.empty() || !std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc{} || end != part.data() + part.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<Version> parse_version(std::string_view text)
{
    const std::string trimmed = commands::trim_unicode_space(text);
    std::string_view rest = trimmed;
    std::array<std::uint32_t, 3> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        auto dot = rest.find('.');
        const bool last = i + 1 == numbers.size();
        // Exactly three parts: no dot after the last, one after each other.
        if (last != (dot == std::string_view::npos))
            return std::nullopt;
        auto number = version_part(rest.substr(0, dot));
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
        if (!last)
            rest.remove_prefix(dot + 1);
    }
    return Version{numbers[0], numbers[1], numbers[2]};
}

} // namespace gx::api
