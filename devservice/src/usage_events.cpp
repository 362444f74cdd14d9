/*
 * Decides whether the body of a usage event is acceptable and extracts its time. check_usage_event
 * parses "at" first, then checks the remaining members according to the action, and returns the
 * first failure as an error code. It does not question the action itself, so is_usage_action has
 * to be asked beforehand.
 */
#include "usage_events.h"

#include <array>

#include "answers.h"
#include "clock_text.h"
#include "devservice/library.h"

namespace devservice::detail {
namespace {

constexpr std::string_view invalid_body = "invalid_body";
constexpr std::string_view invalid_font_id = "invalid_font_id";

// A non-empty array of font ids: a wrong shape is a bad body, a bad id a bad font id.
std::expected<void, std::string> check_font_ids(const nlohmann::json* ids) {
    if (ids == nullptr || !ids->is_array() || ids->empty()) return std::unexpected(std::string(invalid_body));
    for (const auto& id : *ids) {
        if (!id.is_string()) return std::unexpected(std::string(invalid_body));
    }
    // A second pass lets a wrong shape win: a malformed id followed by a number is a bad body, not
    // a bad font id.
    for (const auto& id : *ids) {
        if (!is_well_formed_font_id(id.get_ref<const std::string&>())) {
            return std::unexpected(std::string(invalid_font_id));
        }
    }
    return {};
}

// "deactivate" names the font it ends; the other reasons end every font of the member.
std::expected<void, std::string> check_session_end(const nlohmann::json& body) {
    static constexpr std::array<std::string_view, 4> reasons{"deactivate", "signout", "outdated", "quit"};
    const auto reason = string_member(body, "reason");
    bool known = false;
    // A missing reason matches nothing and is refused like an unknown one.
    for (const auto r : reasons) known = known || (reason && *reason == r);
    if (!known) return std::unexpected(std::string(invalid_body));
    const nlohmann::json* ids = member(body, "font_ids");
    if (*reason == "deactivate") return check_font_ids(ids);
    // The key has to be absent: even an empty array is refused.
    if (ids != nullptr) return std::unexpected(std::string(invalid_body));
    return {};
}

}  // namespace

bool is_usage_action(std::string_view action) {
    return action == "session_start" || action == "session_end" || action == "heartbeat";
}

std::expected<EventTime, std::string> check_usage_event(std::string_view action, const nlohmann::json& body) {
    const auto at = string_member(body, "at");
    const auto at_unix = at ? parse_utc_text(*at) : std::nullopt;
    if (!at_unix) return std::unexpected(std::string(invalid_body));
    // Every action other than "session_end" needs the id list.
    const auto shape = action == "session_end" ? check_session_end(body) : check_font_ids(member(body, "font_ids"));
    if (!shape) return std::unexpected(shape.error());
    return EventTime{*at, *at_unix};
}

}  // namespace devservice::detail
