#include "api/map_error_body.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string>

namespace gx::api {

namespace {
constexpr std::array<std::string_view, 5> no_preview_codes = {"no_files", "not_found", "render_failed",
                                                              "invalid_weight", "font_parse_failed"};
} // namespace

ServiceError map_error_body(int status, std::string_view body)
{
    auto root = nlohmann::json::parse(body, nullptr, false);
    const nlohmann::json* error = nullptr;
    if (!root.is_discarded() && root.is_object()) {
        auto it = root.find("error");
        if (it != root.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
            error = &*it;
    }
    if (!error)
        return ServiceError::server_error("HTTP " + std::to_string(status));

    const auto& code = error->get_ref<const std::string&>();
    if (code == "rate_limited")
        return ServiceError::rate_limited();
    if (code == "unauthorized")
        return ServiceError::unauthorized();
    if (std::ranges::find(no_preview_codes, code) != no_preview_codes.end())
        return ServiceError::server_error(no_preview_text);
    return ServiceError::server_error(code);
}

} // namespace gx::api
