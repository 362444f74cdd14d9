#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gx::http {

/// Answer headers in the order received; values without surrounding white space.
using Headers = std::vector<std::pair<std::string, std::string>>;

/// True when the header names are equal ignoring ASCII case.
[[nodiscard]] inline bool same_header_name(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

/// The value of the first header called `name` (any case), if there is one.
[[nodiscard]] inline std::optional<std::string> first_header(const Headers& headers, std::string_view name)
{
    for (const auto& [key, value] : headers)
        if (same_header_name(key, name))
            return value;
    return std::nullopt;
}

/// The status line and headers of the final answer, known before its body.
struct ResponseHead {
    int status = 0;
    Headers headers;
    /// Local unix time when the head had arrived, before any of the body.
    std::int64_t received_at_unix = 0;
};

/// A complete answer.
struct Response {
    int status = 0;
    Headers headers;
    std::string body;
    /// Local unix time when the head had arrived, before any of the body.
    std::int64_t received_at_unix = 0;
};

} // namespace gx::http
