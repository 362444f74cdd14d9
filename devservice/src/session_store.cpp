/*
 * Sessions, access tokens, refresh tokens and challenges live in four in-memory maps behind one
 * mutex. Opening or raising a session ends in issue_locked, which mints an access token and a
 * refresh token and records both under the session's id. A refresh looks its token up, marks it
 * spent and links it to its replacement, so that a later replay can be judged. Sessions and tokens
 * are never erased: ending a session sets a flag that refresh and check_access consult. The
 * helpers ending in _locked need the caller to hold the mutex, which is not recursive.
 */
#include "session_store.h"

#include <nlohmann/json.hpp>

#include "crypto.h"

namespace devservice::detail {

// The key is drawn once for each store, so two stores sign the same claims differently.
SessionStore::SessionStore() : signing_key_(random_bytes(32)) {}

void SessionStore::set_issuer(std::string issuer) {
    const std::scoped_lock lock(mutex_);
    issuer_ = std::move(issuer);
}

TokenPair SessionStore::open(std::string_view user_id, std::string_view email, std::int64_t now,
                             std::int64_t lifetime) {
    const std::scoped_lock lock(mutex_);
    std::string session_id = uuid4();
    sessions_.emplace(session_id, Session{.user_id = std::string(user_id),
                                          .email = std::string(email),
                                          .aal = 1,
                                          .ended = false,
                                          .password_at = now,
                                          .totp_at = 0});
    return issue_locked(session_id, now, lifetime);
}

std::expected<std::pair<SessionView, TokenPair>, RefreshRefusal>
SessionStore::refresh(std::string_view refresh_token, std::int64_t now, std::int64_t lifetime) {
    const std::scoped_lock lock(mutex_);
    const auto it = refresh_.find(refresh_token);
    if (it == refresh_.end()) return std::unexpected(RefreshRefusal::NotFound);
    // Every refresh token is recorded for a session that exists and sessions are not erased, so
    // the at() below finds its entry.
    const std::string session_id = it->second.session_id;
    auto& session = sessions_.at(session_id);
    // Tokens of an ended session are answered like unknown ones. This comes before the used check,
    // so a replay after the end gives NotFound, not AlreadyUsed again.
    if (session.ended) return std::unexpected(RefreshRefusal::NotFound);
    SessionView view{session_id, session.user_id, session.aal};
    if (it->second.used) {
        // The reuse rules are tried first; only when they give nothing does the session end. The
        // ended flag then also stops its access tokens in check_access.
        if (auto again = reuse_locked(it->second, now, lifetime)) return std::pair{view, std::move(*again)};
        session.ended = true;
        return std::unexpected(RefreshRefusal::AlreadyUsed);
    }
    // The pair is issued before the old token is marked, so an exception while issuing leaves the
    // old token unspent.
    TokenPair pair = issue_locked(session_id, now, lifetime);
    // `it` stays valid: map insertions do not move other elements.
    it->second.used = true;
    it->second.used_at = now;
    it->second.replaced_by = pair.refresh_token;
    return std::pair{view, std::move(pair)};
}

std::optional<TokenPair> SessionStore::reuse_locked(const Refresh& spent, std::int64_t now, std::int64_t lifetime) {
    // If A was replaced by B and B is unspent, A gets a fresh access token together with B itself.
    // No further refresh token is made, and the age of A does not matter.
    if (!spent.replaced_by.empty()) {
        const auto next = refresh_.find(spent.replaced_by);
        if (next != refresh_.end() && !next->second.used) {
            TokenPair pair = issue_access_locked(spent.session_id, now, lifetime);
            pair.refresh_token = next->first;
            return pair;
        }
    }
    // A used_at of 0 means the token was not spent by a refresh, so it has no interval. With
    // used_at 100, a replay at 110 still gets a pair and one at 111 does not.
    if (spent.used_at == 0 || now - spent.used_at > refresh_reuse_interval) return std::nullopt;
    return issue_locked(spent.session_id, now, lifetime);
}

std::optional<TokenPair> SessionStore::raise_to_aal2(std::string_view session_id, std::int64_t now,
                                                     std::int64_t lifetime) {
    const std::scoped_lock lock(mutex_);
    const auto it = sessions_.find(session_id);
    if (it == sessions_.end() || it->second.ended) return std::nullopt;
    // Level and time must be set before issuing, because the claims of the new token are read from
    // the session.
    it->second.aal = 2;
    it->second.totp_at = now;
    // Must run before issue_locked, or the refresh token just issued would be spent too.
    spend_refresh_tokens_locked(session_id);
    return issue_locked(it->first, now, lifetime);
}

std::optional<SessionView> SessionStore::check_access(std::string_view access_token, std::int64_t now) const {
    const std::scoped_lock lock(mutex_);
    const auto it = access_.find(access_token);
    // The expiry second itself is already too late: a token with expires_at 1000 works at 999 and
    // is refused at 1000.
    if (it == access_.end() || it->second.expires_at <= now) return std::nullopt;
    const auto session = sessions_.find(it->second.session_id);
    if (session == sessions_.end() || session->second.ended) return std::nullopt;
    // The level comes from the session, not from the token, so an access token issued before
    // raise_to_aal2 reports level 2 afterwards.
    return SessionView{session->first, session->second.user_id, session->second.aal};
}

void SessionStore::end(const SessionView& current, LogoutScope scope) {
    const std::scoped_lock lock(mutex_);
    for (auto& [id, session] : sessions_) {
        // Only sessions of the same user are touched, so Global means all sessions of this user
        // and Others all of them but the current one.
        if (session.user_id != current.user_id) continue;
        const bool is_current = id == current.session_id;
        if ((scope == LogoutScope::Local && is_current) || scope == LogoutScope::Global ||
            (scope == LogoutScope::Others && !is_current)) {
            session.ended = true;
        }
    }
}

void SessionStore::end_user(std::string_view user_id) {
    const std::scoped_lock lock(mutex_);
    for (auto& [id, session] : sessions_) {
        if (session.user_id == user_id) session.ended = true;
    }
}

void SessionStore::expire_access_tokens() {
    const std::scoped_lock lock(mutex_);
    // The lowest value is at or before any clock reading, so check_access refuses these tokens.
    // Refresh tokens and tokens issued later are unaffected.
    for (auto& [token, access] : access_) access.expires_at = INT64_MIN;
}

std::size_t SessionStore::live_sessions(std::string_view user_id) const {
    const std::scoped_lock lock(mutex_);
    std::size_t count = 0;
    for (const auto& [id, session] : sessions_) {
        if (session.user_id == user_id && !session.ended) ++count;
    }
    return count;
}

std::string SessionStore::add_challenge(std::string_view factor_id, std::string_view session_id,
                                        std::int64_t expires_at) {
    const std::scoped_lock lock(mutex_);
    std::string id = uuid4();
    // The expiry is only stored here; find_challenge returns it without comparing it with a clock.
    challenges_.emplace(id, Challenge{std::string(factor_id), std::string(session_id), expires_at});
    return id;
}

std::optional<Challenge> SessionStore::find_challenge(std::string_view challenge_id) const {
    const std::scoped_lock lock(mutex_);
    const auto it = challenges_.find(challenge_id);
    if (it == challenges_.end()) return std::nullopt;
    // A copy, so the caller can use it after the lock is gone and the challenge has been removed.
    return it->second;
}

void SessionStore::remove_challenge(std::string_view challenge_id) {
    const std::scoped_lock lock(mutex_);
    if (const auto it = challenges_.find(challenge_id); it != challenges_.end()) challenges_.erase(it);
}

TokenPair SessionStore::issue_locked(const std::string& session_id, std::int64_t now, std::int64_t lifetime) {
    TokenPair pair = issue_access_locked(session_id, now, lifetime);
    // 18 bytes fill whole base64 groups and give 24 characters.
    pair.refresh_token = base64url(random_bytes(18));
    refresh_.emplace(pair.refresh_token, Refresh{.session_id = session_id, .used = false, .used_at = 0, .replaced_by = {}});
    return pair;
}

TokenPair SessionStore::issue_access_locked(const std::string& session_id, std::int64_t now,
                                            std::int64_t lifetime) {
    const Session& session = sessions_.at(session_id);
    // Access tokens have the form of the JSON Web Tokens of the hosted service; the service itself only
    // looks them up, so the signature is never checked.
    const nlohmann::json header{{"alg", "HS256"}, {"typ", "JWT"}};
    auto amr = nlohmann::json::array();
    // A session opened at 100 and raised at 160 lists totp 160, then password 100; without a code
    // check only the password entry appears.
    if (session.totp_at != 0) amr.push_back({{"method", "totp"}, {"timestamp", session.totp_at}});
    amr.push_back({{"method", "password"}, {"timestamp", session.password_at}});
    // The random "jti" keeps two tokens of one session issued in the same second apart. The whole
    // token is the key in access_, where emplace would leave an existing entry unchanged.
    const nlohmann::json claims{{"iss", issuer_},
                                {"aud", "authenticated"},
                                {"exp", now + lifetime},
                                {"iat", now},
                                {"sub", session.user_id},
                                {"email", session.email},
                                {"phone", ""},
                                {"role", "authenticated"},
                                {"aal", session.aal == 2 ? "aal2" : "aal1"},
                                {"amr", std::move(amr)},
                                {"session_id", session_id},
                                {"is_anonymous", false},
                                {"jti", hex(random_bytes(8))}};
    const std::string signed_part = base64url(header.dump()) + "." + base64url(claims.dump());
    TokenPair pair;
    pair.access_token = signed_part + "." + base64url(hmac_sha256(signing_key_, signed_part));
    pair.expires_in = lifetime;
    pair.expires_at = now + lifetime;
    access_.emplace(pair.access_token, Access{session_id, pair.expires_at});
    return pair;
}

void SessionStore::spend_refresh_tokens_locked(std::string_view session_id) {
    for (auto& [token, refresh] : refresh_) {
        // An unspent token keeps used_at 0 here, which is what makes reuse_locked refuse it.
        if (refresh.session_id == session_id) refresh.used = true;  // no replacement: never reusable
    }
}

}  // namespace devservice::detail
