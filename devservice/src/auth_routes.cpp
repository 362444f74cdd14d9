// The authentication server under /auth/v1/: grants, factor challenge and verification, the user,
// sign-out.

#include "answers.h"
#include "bearer.h"
#include "clock_text.h"
#include "ids.h"
#include "service_impl.h"
#include "totp_check.h"

namespace devservice::detail {
namespace {

// In seconds. A challenge made at 1000 expires at 1300, and since handle_verify refuses once
// expires_at <= now, it can still be used at 1299 but not at 1300.
constexpr std::int64_t challenge_lifetime = 300;

// The user object for the token answers and for handle_user. The ordered_json type keeps keys in
// the order they are first set, so moving a statement here moves the key in the answer.
nlohmann::ordered_json user_json(const Account& account) {
    const std::string created = utc_text(account.created_at);
    nlohmann::ordered_json user{{"id", account.user_id},
                                {"aud", "authenticated"},
                                {"role", "authenticated"},
                                {"email", account.email},
                                {"email_confirmed_at", nullptr},
                                {"phone", ""},
                                {"app_metadata", {{"provider", "email"}, {"providers", {"email"}}}},
                                {"user_metadata", nlohmann::ordered_json::object()}};
    // The null set above already holds the key's place, so an unconfirmed account still shows the
    // key, with null. A confirmed account reports its creation time here.
    if (account.confirmed == Confirmed::Yes) user["email_confirmed_at"] = created;
    // An account without factors gets no "factors" key at all, rather than an empty array.
    if (!account.factors.empty()) {
        auto factors = nlohmann::ordered_json::array();
        for (const auto& f : account.factors) {
            factors.push_back({{"id", f.id},
                               {"friendly_name", ""},
                               {"factor_type", f.type},
                               {"status", f.status == FactorStatus::Verified ? "verified" : "unverified"},
                               {"created_at", utc_text(f.created_at)},
                               {"updated_at", utc_text(f.created_at)}});
        }
        user["factors"] = std::move(factors);
    }
    user["created_at"] = created;
    user["updated_at"] = created;
    return user;
}

// Shared success answer of both grants and of handle_verify, so a client reads the same shape
// whichever way it got its tokens.
void token_answer(httplib::Response& res, const TokenPair& pair, const Account& account) {
    json_answer(res, 200,
                nlohmann::ordered_json{{"access_token", pair.access_token},
                                       {"token_type", "bearer"},
                                       {"expires_in", pair.expires_in},
                                       {"expires_at", pair.expires_at},
                                       {"refresh_token", pair.refresh_token},
                                       {"user", user_json(account)}});
}

void rate_limited(httplib::Response& res) {
    auth_error(res, 429, "over_request_rate_limit", "Request rate limit reached");
}

// Used both for an unknown address and for a wrong password, so the answer does not tell the two
// apart.
void invalid_credentials(httplib::Response& res) {
    auth_error(res, 400, "invalid_credentials", "Invalid login credentials");
}

// Opens a new session for an email and password. The confirmation check comes after the password
// check, so a caller without the right password gets invalid_credentials and does not learn that
// the address is unconfirmed.
void password_grant(DevService::Impl& service, const nlohmann::json& body, httplib::Response& res) {
    const auto email = string_member(body, "email");
    const auto password = string_member(body, "password");
    if (!email || !password || email->empty()) {
        auth_error(res, 400, "validation_failed", "missing email or password");
        return;
    }
    // Asked before the account lookup, so attempts on unknown addresses go through the limiter as
    // well. The lower-case key makes "Ann@x" and "ann@x" count as one address.
    if (!service.sign_in_limiter.allow(lower_ascii(*email))) return rate_limited(res);
    const auto account = service.accounts.find_by_email(*email);
    if (!account || !password_matches(*account, *password)) return invalid_credentials(res);
    if (account->confirmed == Confirmed::No) {
        auth_error(res, 400, "email_not_confirmed", "Email not confirmed");
        return;
    }
    const TokenPair pair =
        service.sessions.open(account->user_id, account->email, service.now(), service.settings.token_lifetime());
    token_answer(res, pair, *account);
}

// Trades a refresh token for a new pair. The session store decides; this function turns its
// refusal into an error code, keeping a used token distinct from an unknown one.
void refresh_grant(DevService::Impl& service, const nlohmann::json& body, httplib::Response& res) {
    const auto token = string_member(body, "refresh_token");
    if (!token || token->empty()) {
        auth_error(res, 400, "validation_failed", "refresh_token required");
        return;
    }
    auto refreshed = service.sessions.refresh(*token, service.now(), service.settings.token_lifetime());
    if (!refreshed) {
        if (refreshed.error() == RefreshRefusal::AlreadyUsed) {
            auth_error(res, 400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
        } else {
            auth_error(res, 400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
        }
        return;
    }
    // The store hands back the session view and the new pair, but the answer also needs the
    // account. If that is gone, the client sees the same error as for an unknown token.
    const auto account = service.accounts.find_by_user(refreshed->first.user_id);
    if (!account) {
        auth_error(res, 400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
        return;
    }
    token_answer(res, refreshed->second, *account);
}

// Holds both parts by value, so a handler can keep using them after the lookups in caller_of have
// returned.
struct Caller {
    SessionView session;
    Account account;
};

// The caller of a request that needs a signed-in user; answers the refusal itself, as the real server
// does: 401 without a bearer token, 403 for one it does not accept.
std::optional<Caller> caller_of(DevService::Impl& service, const httplib::Request& req, httplib::Response& res) {
    // A missing header, another scheme and an empty token all come back as none, and so give the
    // 401.
    const auto token = bearer_token(req);
    if (!token) {
        auth_error(res, 401, "no_authorization", "This endpoint requires a valid Bearer token");
        return std::nullopt;
    }
    const auto session = service.sessions.check_access(*token, service.now());
    // A refused token skips the account lookup. A good token whose account is not found ends in
    // the same 403, so the handlers can rely on having both session and account.
    const auto account = session ? service.accounts.find_by_user(session->user_id) : std::nullopt;
    if (!account) {
        auth_error(res, 403, "bad_jwt", "invalid JWT: unable to parse or verify signature, token is expired");
        return std::nullopt;
    }
    return Caller{*session, *account};
}

// Gives null for an unknown factor, one of another type and one not yet verified, which the
// callers answer alike with 404. The pointer comes from the account passed in, so keep that
// account alive while using it.
const Factor* totp_factor(const Account& account, std::string_view factor_id) {
    const Factor* factor = account.factor(factor_id);
    if (factor == nullptr || factor->type != "totp" || factor->status != FactorStatus::Verified) return nullptr;
    return factor;
}

}  // namespace

// Picks the grant. The body is checked first, so a broken body gets bad_json whatever the grant.
// The grant type is a request parameter, not a body member; when absent it reads as an empty
// string and ends in the last error.
void handle_token(DevService::Impl& service, const httplib::Request& req, httplib::Response& res) {
    const auto body = parse_json(req.body);
    if (!body || !body->is_object()) {
        auth_error(res, 400, "bad_json", "Could not parse request body as JSON");
        return;
    }
    const std::string grant = req.get_param_value("grant_type");
    if (grant == "password") return password_grant(service, *body, res);
    if (grant == "refresh_token") return refresh_grant(service, *body, res);
    auth_error(res, 400, "validation_failed", "unsupported_grant_type");
}

// First half of the second-factor sign-in: it records a challenge whose id the client must send
// back to handle_verify together with a code.
void handle_challenge(DevService::Impl& service, const httplib::Request& req, httplib::Response& res,
                      std::string_view factor_id) {
    const auto caller = caller_of(service, req, res);
    if (!caller) return;
    if (totp_factor(caller->account, factor_id) == nullptr) {
        auth_error(res, 404, "mfa_factor_not_found", "Factor not found");
        return;
    }
    const std::int64_t expires_at = service.now() + challenge_lifetime;
    // The factor and session ids are stored with the challenge so that handle_verify can refuse it
    // when it comes back for another factor or from another session.
    const std::string id = service.sessions.add_challenge(factor_id, caller->session.session_id, expires_at);
    json_answer(res, 200, nlohmann::ordered_json{{"id", id}, {"type", "totp"}, {"expires_at", expires_at}});
}

// Second half of the second-factor sign-in. The checks run from caller to body, factor, rate
// limit, challenge and code, and the session is raised when they have passed.
void handle_verify(DevService::Impl& service, const httplib::Request& req, httplib::Response& res,
                   std::string_view factor_id) {
    const auto caller = caller_of(service, req, res);
    if (!caller) return;
    const auto body = parse_json(req.body);
    // A body that does not parse leaves both values empty, so it gets the same validation_failed
    // answer as a missing member.
    const auto challenge_id = body ? string_member(*body, "challenge_id") : std::nullopt;
    const auto code = body ? string_member(*body, "code") : std::nullopt;
    if (!challenge_id || !code) {
        auth_error(res, 400, "validation_failed", "challenge_id and code required");
        return;
    }
    const Factor* factor = totp_factor(caller->account, factor_id);
    if (factor == nullptr) {
        auth_error(res, 404, "mfa_factor_not_found", "Factor not found");
        return;
    }
    // Must stay ahead of the challenge and code checks: it bounds how many codes can be tried.
    // This is the same limiter object that password_grant asks.
    if (!service.sign_in_limiter.allow(caller->account.email)) return rate_limited(res);
    const auto challenge = service.sessions.find_challenge(*challenge_id);
    // Read once, so that the expiry check, the code check and the new tokens work from the same
    // moment.
    const std::int64_t now = service.now();
    // An unknown id, another factor's challenge and another session's challenge share one answer,
    // so a caller cannot find out which ids exist elsewhere.
    if (!challenge || challenge->factor_id != factor_id || challenge->session_id != caller->session.session_id) {
        auth_error(res, 422, "mfa_factor_not_found", "MFA factor with the provided challenge ID not found");
        return;
    }
    // The expired challenge is dropped here, so a repeat with the same id gets the answer for an
    // unknown challenge instead of this one.
    if (challenge->expires_at <= now) {
        service.sessions.remove_challenge(*challenge_id);
        auth_error(res, 422, "mfa_challenge_expired",
                   "MFA challenge " + *challenge_id +
                       " has expired, verify against another challenge or create a new challenge.");
        return;
    }
    // A wrong code leaves the challenge in place; the user may try again with the same id until it
    // expires or the limiter refuses.
    if (!totp_accepts(factor->key, *code, now)) {
        auth_error(res, 422, "mfa_verification_failed", "Invalid TOTP code entered");
        return;
    }
    // A challenge is spent by its first accepted code. Without this, the same id could be used
    // again until it expired.
    service.sessions.remove_challenge(*challenge_id);
    const auto pair = service.sessions.raise_to_aal2(caller->session.session_id, now,
                                                     service.settings.token_lifetime());
    // The session was there when caller_of ran, but the store has the last word: without a pair
    // there is nothing to hand out.
    if (!pair) {
        auth_error(res, 404, "session_not_found", "Session not found");
        return;
    }
    token_answer(res, *pair, caller->account);
}

void handle_user(DevService::Impl& service, const httplib::Request& req, httplib::Response& res) {
    const auto caller = caller_of(service, req, res);
    if (!caller) return;
    json_answer(res, 200, user_json(caller->account));
}

void handle_logout(DevService::Impl& service, const httplib::Request& req, httplib::Response& res) {
    const auto caller = caller_of(service, req, res);
    if (!caller) return;
    // A missing parameter means "global". An empty one, as in "?scope=", counts as present and is
    // refused below.
    const std::string scope = req.has_param("scope") ? req.get_param_value("scope") : "global";
    if (scope != "local" && scope != "global" && scope != "others") {
        auth_error(res, 400, "validation_failed", "unsupported logout scope");
        return;
    }
    // Global is the remaining case because other texts were refused above. A new scope has to be
    // added in both places.
    const LogoutScope which = scope == "local" ? LogoutScope::Local
                              : scope == "others" ? LogoutScope::Others
                                                  : LogoutScope::Global;
    service.sessions.end(caller->session, which);
    res.status = 204;
}

}  // namespace devservice::detail
