#pragma once

// Kept free of std::expected so the fuzz target (built with clang) can take it alone.

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace gx::api {

/// A program version: three numbers compared major first.
struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;

    friend auto operator<=>(const Version&, const Version&) = default;
};

/// The three dot-separated numbers of `text`, or none when it is not a version.
[[nodiscard]] std::optional<Version> parse_version(std::string_view text);

} // namespace gx::api
