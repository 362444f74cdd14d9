/*
 * Takes the token out of a request's Authorization header, giving none when the header is missing,
 * does not start with the prefix or ends right after it.
 */
#pragma once

#include <optional>
#include <string>

#include <httplib.h>

namespace devservice::detail {

/// The token of an "Authorization: Bearer …" header.
[[nodiscard]] inline std::optional<std::string> bearer_token(const httplib::Request& req) {
    if (!req.has_header("Authorization")) return std::nullopt;
    const std::string value = req.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    if (!value.starts_with(prefix) || value.size() == prefix.size()) return std::nullopt;
    return value.substr(prefix.size());
}

}  // namespace devservice::detail
