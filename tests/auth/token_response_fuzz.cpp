// libFuzzer target for the token answer reader: no input may crash it, and every answer
// it accepts must give a session (at any clock) holding only verified one-time-code factors.

#include "auth/token_response.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view body(reinterpret_cast<const char*>(data), size);
    (void)gx::auth::read_challenge_id(body);
    auto token = gx::auth::read_token_response(body);
    if (!token)
        return 0;
    for (std::int64_t now : {std::int64_t{0}, std::int64_t{1'780'272'000}, std::numeric_limits<std::int64_t>::max(),
                             std::numeric_limits<std::int64_t>::min()}) {
        auto session = gx::auth::session_from_token(*token, now);
        if (session.access_token != token->access_token || session.refresh_token != token->refresh_token)
            __builtin_trap();
        for (const auto& id : session.factor_ids) {
            auto verified = std::ranges::any_of(token->factors, [&](const gx::auth::Factor& f) {
                return f.id == id && f.factor_type == "totp" && f.status == "verified";
            });
            if (!verified)
                __builtin_trap();
        }
        if (token->expires_at && session.expires_at != *token->expires_at)
            __builtin_trap();
    }
    return 0;
}
