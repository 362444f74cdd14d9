/*
 * Sends the authentication requests and turns each outcome into a session, a challenge id or an
 * AuthError. Except for the sign-out, which drops its outcome, a call checks in a fixed order: a
 * transport failure first, then a status outside 200 to 299, then a body that does not parse. The
 * two grants share token_request, while the factor calls repeat the steps because their failures
 * go through map_factor_error. No method writes a member, so nothing carries over from one call to
 * the next.
 */
#include "auth/auth_client.h"

#include "app/app.h"
#include "auth/auth_error_mapping.h"
#include "auth/token_response.h"
#include "http/client_fault.h"

namespace gx::auth {

namespace {
bool is_success(int status)
{
    return status >= 200 && status <= 299;
}

/// An oversized answer is the service's fault, not the network's.
AuthError failure_of(const http::TransportError& error)
{
    if (error.kind == http::TransportError::Kind::TooLarge)
        return AuthError::server_error(answer_too_large_text);
    // Every transport failure other than an oversized answer ends up here, whatever its cause.
    return AuthError::offline();
}
} // namespace

std::expected<std::unique_ptr<AuthClient>, std::string> AuthClient::create(AuthEndpoint endpoint, runtime::Clock& clock)
{
    // The 20 seconds apply to the client as a whole; refresh_grant_request puts its shorter limit
    // on the request itself.
    auto http = http::HttpClient::create({total_limit, std::nullopt}, clock);
    if (!http)
        return std::unexpected(http.error());
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<AuthClient>(new AuthClient(std::move(endpoint), clock, std::move(*http)));
}

AuthClient::AuthClient(AuthEndpoint endpoint, runtime::Clock& clock, std::unique_ptr<http::HttpClient> http)
    : endpoint_(std::move(endpoint)), clock_(clock), http_(std::move(http))
{
}

std::expected<Session, AuthError> AuthClient::token_request(const http::Request& request, Grant grant,
                                                            const runtime::CancelToken& cancel) const
{
    auto answer = http_->send(request, cancel);
    if (!answer)
        return std::unexpected(failure_of(answer.error()));
    // The body of a failure is still needed, as the mapping looks for an error code in it. The
    // grant decides what a refusal means: "invalid_grant" becomes session_expired for a refresh
    // token but invalid_credentials for a password.
    if (!is_success(answer->status))
        return std::unexpected(
            map_auth_error(answer->status, answer->body, grant == Grant::RefreshToken ? RefreshGrant::Yes : RefreshGrant::No));
    auto token = read_token_response(answer->body);
    if (!token)
        return std::unexpected(AuthError::server_error(unknown_answer_text));
    // The clock is read after the answer has arrived, so a lifetime given as "expires_in" counts
    // from then and not from the sending.
    return session_from_token(*token, clock_.now_unix());
}

std::expected<Session, AuthError> AuthClient::password_grant(const std::string& email, const std::string& password,
                                                             const runtime::CancelToken& cancel) const
{
    return token_request(password_grant_request(endpoint_, email, password), Grant::Password, cancel);
}

std::expected<Session, AuthError> AuthClient::refresh_grant(const std::string& refresh_token,
                                                            const runtime::CancelToken& cancel) const
{
    return token_request(refresh_grant_request(endpoint_, refresh_token), Grant::RefreshToken, cancel);
}

std::expected<std::string, AuthError> AuthClient::challenge_factor(const std::string& access_token,
                                                                   const std::string& factor_id,
                                                                   const runtime::CancelToken& cancel) const
{
    auto answer = http_->send(challenge_factor_request(endpoint_, access_token, factor_id), cancel);
    if (!answer)
        return std::unexpected(failure_of(answer.error()));
    // A 401 without a known code is session_expired here, whereas token_request would report it as
    // a server error.
    if (!is_success(answer->status))
        return std::unexpected(map_factor_error(answer->status, answer->body));
    auto id = read_challenge_id(answer->body);
    if (!id)
        return std::unexpected(AuthError::server_error(unknown_answer_text));
    return *id;
}

std::expected<Session, AuthError> AuthClient::verify_factor(const std::string& access_token,
                                                            const std::string& factor_id,
                                                            const std::string& challenge_id, const std::string& code,
                                                            const runtime::CancelToken& cancel) const
{
    auto answer = http_->send(verify_factor_request(endpoint_, access_token, factor_id, challenge_id, code), cancel);
    if (!answer)
        return std::unexpected(failure_of(answer.error()));
    if (!is_success(answer->status))
        return std::unexpected(map_factor_error(answer->status, answer->body));
    auto token = read_token_response(answer->body);
    if (!token)
        return std::unexpected(AuthError::server_error(unknown_answer_text));
    return session_from_token(*token, clock_.now_unix());
}

// The call below needs its auth:: qualifier, because this method hides the free function of the
// same name that builds the request.
void AuthClient::logout_request(const std::string& access_token, const runtime::CancelToken& cancel) const
{
    // Whatever the service answers, or if it does not, the caller goes on.
    (void)http_->send(auth::logout_request(endpoint_, access_token), cancel);
}

AuthClient& auth_client(App& app)
{
    return app.auth_client.get([&app] {
        auto client = AuthClient::create({app.settings.service_url, app.settings.api_key}, app.clock);
        // The dereference after this check relies on stop_on_client_fault not returning, since a
        // failed `client` holds no pointer to move out.
        if (!client)
            http::stop_on_client_fault(client.error());
        return std::move(*client);
    });
}

} // namespace gx::auth
