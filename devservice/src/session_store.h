#pragma once

// Sign-in sessions with their access tokens, rotating refresh tokens and factor challenges.

#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace devservice::detail {

struct TokenPair {
    std::string access_token;
    std::string refresh_token;
    std::int64_t expires_at = 0;
    std::int64_t expires_in = 0;
};

/// The session behind a valid access token.
struct SessionView {
    std::string session_id;
    std::string user_id;
    /// Authenticator assurance level: 1 after the password, 2 after a verified code.
    int aal = 1;
};

enum class RefreshRefusal { NotFound, AlreadyUsed };

/// How long any spent refresh token may still be used for a new pair, as with the hosted service's
/// default: concurrent refreshes of one client do not end its session.
inline constexpr std::int64_t refresh_reuse_interval = 10;

enum class LogoutScope { Local, Global, Others };

struct Challenge {
    std::string factor_id;
    std::string session_id;
    std::int64_t expires_at = 0;
};

class SessionStore {
public:
    SessionStore();

    /// The "iss" of new access tokens: the authentication server's address.
    void set_issuer(std::string issuer);

    /// A new session of the user at assurance level 1.
    [[nodiscard]] TokenPair open(std::string_view user_id, std::string_view email, std::int64_t now,
                                 std::int64_t lifetime);
    /// Spends a refresh token for a new pair of the same session. A spent token whose replacement is
    /// still the session's unspent token answers a new access token with that replacement, however
    /// late (a client that died before it saved the rotated token); one spent within the reuse
    /// interval gets a new pair; any other spent token ends its whole session, as a leaked and
    /// replayed token would.
    [[nodiscard]] std::expected<std::pair<SessionView, TokenPair>, RefreshRefusal>
    refresh(std::string_view refresh_token, std::int64_t now, std::int64_t lifetime);
    /// Raises the session to level 2 and issues a new pair; earlier refresh tokens count as used.
    [[nodiscard]] std::optional<TokenPair> raise_to_aal2(std::string_view session_id, std::int64_t now,
                                                         std::int64_t lifetime);
    /// The live session of an access token that has not expired.
    [[nodiscard]] std::optional<SessionView> check_access(std::string_view access_token, std::int64_t now) const;

    void end(const SessionView& session, LogoutScope scope);
    void end_user(std::string_view user_id);
    void expire_access_tokens();
    [[nodiscard]] std::size_t live_sessions(std::string_view user_id) const;

    [[nodiscard]] std::string add_challenge(std::string_view factor_id, std::string_view session_id,
                                            std::int64_t expires_at);
    [[nodiscard]] std::optional<Challenge> find_challenge(std::string_view challenge_id) const;
    void remove_challenge(std::string_view challenge_id);

private:
    struct Session {
        std::string user_id;
        std::string email;
        int aal = 1;
        bool ended = false;
        /// When the password and the one-time code were last checked (0: never): the "amr" claim.
        std::int64_t password_at = 0;
        std::int64_t totp_at = 0;
    };
    struct Access {
        std::string session_id;
        std::int64_t expires_at = 0;
    };
    struct Refresh {
        std::string session_id;
        bool used = false;
        std::int64_t used_at = 0;
        /// The token issued when this one was spent by a refresh; empty when spent otherwise.
        std::string replaced_by;
    };

    TokenPair issue_locked(const std::string& session_id, std::int64_t now, std::int64_t lifetime);
    TokenPair issue_access_locked(const std::string& session_id, std::int64_t now, std::int64_t lifetime);
    /// The new pair for a spent token still inside the reuse interval; nothing when it is not.
    std::optional<TokenPair> reuse_locked(const Refresh& spent, std::int64_t now, std::int64_t lifetime);
    void spend_refresh_tokens_locked(std::string_view session_id);

    mutable std::mutex mutex_;
    std::string signing_key_;
    std::string issuer_;
    std::map<std::string, Session, std::less<>> sessions_;
    std::map<std::string, Access, std::less<>> access_;
    std::map<std::string, Refresh, std::less<>> refresh_;
    std::map<std::string, Challenge, std::less<>> challenges_;
};

}  // namespace devservice::detail
