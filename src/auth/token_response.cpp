/*
 * Reads the success answers of the authentication service and makes sessions from them.
 * read_token_response checks the whole shape first and gives nothing if one part is wrong, so
 * session_from_token works on a complete record and has no failure of its own.
 */
#include "auth/token_response.h"

#include "base/saturating.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace gx::auth {

namespace {

using nlohmann::json;

constexpr std::int64_t default_lifetime = 3600;

/// A member that must be a string.
std::optional<std::string> required_string(const json& object, const char* name)
{
    auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

/// A member that may be absent or null. `ok` turns false when it has the wrong type.
template<typename T, typename Check>
std::optional<T> optional_member(const json& object, const char* name, bool& ok, Check&& is_right_type)
{
    // An absent and a wrongly typed member both give nullopt; only `ok` tells them apart. It is
    // never set back to true, so one flag can serve several reads in a row.
    auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!is_right_type(*it)) {
        ok = false;
        return std::nullopt;
    }
    return it->get<T>();
}

// The parser stores non-negative integers as unsigned, so these need a range check:
// 9223372036854775808 is one above the signed maximum and is refused instead of turning negative.
// A number with a fraction part, even 3600.0, is refused as well.
bool is_i64(const json& value)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return value.is_number_integer();
}

// An empty list means the user has no factors, nullopt that the list is malformed; one bad entry
// rejects them all.
std::optional<std::vector<Factor>> read_factors(const json& user)
{
    std::vector<Factor> factors;
    auto it = user.find("factors");
    if (it == user.end() || it->is_null())
        return factors;
    if (!it->is_array())
        return std::nullopt;
    for (const auto& item : *it) {
        if (!item.is_object())
            return std::nullopt;
        auto id = required_string(item, "id");
        auto type = required_string(item, "factor_type");
        auto status = required_string(item, "status");
        if (!id || !type || !status)
            return std::nullopt;
        factors.push_back({std::move(*id), std::move(*type), std::move(*status)});
    }
    return factors;
}

} // namespace

std::optional<TokenResponse> read_token_response(std::string_view body)
{
    // With the last argument false, bad JSON gives a discarded value instead of throwing.
    json root = json::parse(body, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;

    TokenResponse token;
    bool ok = true;
    auto access = required_string(root, "access_token");
    auto refresh = required_string(root, "refresh_token");
    token.expires_at = optional_member<std::int64_t>(root, "expires_at", ok, is_i64);
    token.expires_in = optional_member<std::int64_t>(root, "expires_in", ok, is_i64);
    auto user = root.find("user");
    // `user` must be known to be an object before its members are looked up below.
    if (!ok || !access || !refresh || user == root.end() || !user->is_object())
        return std::nullopt;

    auto user_id = required_string(*user, "id");
    token.email = optional_member<std::string>(*user, "email", ok, [](const json& v) { return v.is_string(); });
    auto factors = read_factors(*user);
    // `ok` is tested again because reading the email may have cleared it since the first check.
    if (!ok || !user_id || !factors)
        return std::nullopt;

    token.access_token = std::move(*access);
    token.refresh_token = std::move(*refresh);
    token.user_id = std::move(*user_id);
    token.factors = std::move(*factors);
    return token;
}

std::optional<std::string> read_challenge_id(std::string_view body)
{
    json root = json::parse(body, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;
    return required_string(root, "id");
}

Session session_from_token(const TokenResponse& token, std::int64_t now_unix)
{
    Session session;
    session.access_token = token.access_token;
    session.refresh_token = token.refresh_token;
    session.user_id = token.user_id;
    session.email = token.email.value_or("");
    // Factors of another type or not yet verified are well-formed, so they are skipped here
    // without failing the sign-in.
    for (const auto& factor : token.factors)
        if (factor.factor_type == "totp" && factor.status == "verified")
            session.factor_ids.push_back(factor.id);
    // With `now_unix` at 1000, an "expires_in" of 600 gives 1600, and neither member gives 4600.
    // The sum goes through saturating_add because "expires_in" may be as large as the signed
    // 64-bit maximum.
    if (token.expires_at)
        session.expires_at = *token.expires_at;
    else
        session.expires_at = base::saturating_add(now_unix, token.expires_in.value_or(default_lifetime));
    return session;
}

} // namespace gx::auth
