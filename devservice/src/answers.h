#pragma once

// Answer bodies in the forms the hosted service uses.

#include <optional>
#include <string>
#include <string_view>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace devservice::detail {

/// JSON text; bad UTF-8 in a string is replaced instead of failing.
[[nodiscard]] inline std::string dump_json(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

/// Parses without exceptions; none for text that is not JSON.
[[nodiscard]] inline std::optional<nlohmann::json> parse_json(std::string_view text) {
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

inline void json_answer(httplib::Response& res, int status, const nlohmann::ordered_json& body) {
    res.status = status;
    res.set_content(dump_json(body), "application/json");
}

/// The functions' failure body: {"error": code}.
inline void function_error(httplib::Response& res, int status, std::string_view code) {
    json_answer(res, status, nlohmann::ordered_json{{"error", code}});
}

/// The authentication server's failure body.
inline void auth_error(httplib::Response& res, int status, std::string_view code, std::string_view message) {
    json_answer(res, status, nlohmann::ordered_json{{"code", status}, {"error_code", code}, {"msg", message}});
}

/// The gateway's failure body (missing or wrong API key, unknown address).
inline void gateway_error(httplib::Response& res, int status, std::string_view message) {
    json_answer(res, status, nlohmann::ordered_json{{"message", message}});
}

/// Public storage's failure body.
inline void storage_error(httplib::Response& res, int status, std::string_view error, std::string_view message) {
    json_answer(res, status,
                nlohmann::ordered_json{{"statusCode", std::to_string(status)}, {"error", error}, {"message", message}});
}

/// A member of an object, or none when it is absent (never inserts).
[[nodiscard]] inline const nlohmann::json* member(const nlohmann::json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

[[nodiscard]] inline std::optional<std::string> string_member(const nlohmann::json& object, std::string_view name) {
    const nlohmann::json* value = member(object, name);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

}  // namespace devservice::detail
