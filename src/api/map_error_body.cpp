#include "api/map_error_body.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace gx::api {

namespace {
constexpr std::array<std::string_view, 5> no_preview_codes = {"no_files", "not_found", "render_failed",
                                                              "invalid_weight", "font_parse_failed"};
} // namespace

namespace {

/// The "error" of a function's own failure body: a JSON object whose "error" is a non-empty string.
std::optional<std::string> function_error_code(std::string_view body)
{
    auto root = nlohmann::json::parse(body, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;
    auto it = root.find("error");
    if (it == root.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace

ServiceError map_error_body(int status, std::string_view body)
{
    auto error = function_error_code(body);
    if (!error)
        return ServiceError::server_error("HTTP " + std::to_string(status));

    const std::string& code = *error;
    if (code == "rate_limited")
        return ServiceError::rate_limited();
    if (code == "unauthorized")
        return ServiceError::unauthorized();
    if (std::ranges::find(no_preview_codes, code) != no_preview_codes.end())
        return ServiceError::server_error(no_preview_text);
    return ServiceError::server_error(code);
}

ServiceError map_sub_font_error(int status, std::string_view body)
{
    // The gateway in front of the function refuses a token it cannot accept with a
    // 401 of its own ({"code":401,"message":"Invalid JWT"}); the function never ran.
    if (status == 401 && !function_error_code(body))
        return ServiceError::unauthorized();
    return map_error_body(status, body);
}

} // namespace gx::api
