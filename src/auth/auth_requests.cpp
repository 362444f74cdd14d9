/*
 * Builds the requests to the authentication service without sending them. The grants go through
 * grant, which identifies the program by its API key alone; the calls that act for a member go
 * through with_session, which adds the access token as a bearer header. Bodies use ordered_json,
 * so their members are written in the order of assignment here.
 */
#include "auth/auth_requests.h"

#include "base/json_text.h"
#include "http/url.h"

#include <nlohmann/json.hpp>

namespace gx::auth {

namespace {

using nlohmann::ordered_json;

http::Request grant(const AuthEndpoint& endpoint, const char* grant_type, const ordered_json& body)
{
    http::Request request;
    request.method = http::Method::Post;
    // The grant type enters the query unencoded, so it must be URL-safe; both callers pass a fixed
    // word.
    request.url = endpoint.base_url + "/auth/v1/token?grant_type=" + grant_type;
    request.headers = {{"apikey", endpoint.api_key}, {"Content-Type", "application/json"}};
    request.body = base::json_text(body);
    // The cap is 1 << 20, or 1,048,576 bytes; AuthClient reports a larger answer as a server
    // error, not as being offline.
    request.max_body_bytes = auth_answer_cap;
    return request;
}

http::Request with_session(const AuthEndpoint& endpoint, std::string url, const std::string& access_token,
                           std::string body)
{
    http::Request request;
    request.method = http::Method::Post;
    request.url = std::move(url);
    request.headers = {{"apikey", endpoint.api_key},
                       {"Authorization", "Bearer " + access_token},
                       {"Content-Type", "application/json"}};
    request.body = std::move(body);
    request.max_body_bytes = auth_answer_cap;
    return request;
}

/// The factor id comes from the service; encoding it keeps it one path segment.
std::string factor_url(const AuthEndpoint& endpoint, const std::string& factor_id, const char* step)
{
    // An id of "a/b" becomes "a%2Fb"; left as it is, its slash would make the request address
    // another path.
    return endpoint.base_url + "/auth/v1/factors/" + http::percent_encode(factor_id, http::KeepSlash::No) + "/" + step;
}

} // namespace

http::Request password_grant_request(const AuthEndpoint& endpoint, const std::string& email, const std::string& password)
{
    ordered_json body;
    body["email"] = email;
    body["password"] = password;
    return grant(endpoint, "password", body);
}

http::Request refresh_grant_request(const AuthEndpoint& endpoint, const std::string& refresh_token)
{
    ordered_json body;
    body["refresh_token"] = refresh_token;
    http::Request request = grant(endpoint, "refresh_token", body);
    // Overrides the client's limit for this request only; the password grant leaves the field at
    // its default.
    request.total_limit = refresh_grant_limit;
    return request;
}

http::Request challenge_factor_request(const AuthEndpoint& endpoint, const std::string& access_token,
                                       const std::string& factor_id)
{
    // There is nothing to send, but the content type promises JSON, so the body is an empty object
    // and not an empty string.
    return with_session(endpoint, factor_url(endpoint, factor_id, "challenge"), access_token, "{}");
}

http::Request verify_factor_request(const AuthEndpoint& endpoint, const std::string& access_token,
                                    const std::string& factor_id, const std::string& challenge_id,
                                    const std::string& code)
{
    ordered_json body;
    body["challenge_id"] = challenge_id;
    body["code"] = code;
    return with_session(endpoint, factor_url(endpoint, factor_id, "verify"), access_token, base::json_text(body));
}

http::Request logout_request(const AuthEndpoint& endpoint, const std::string& access_token)
{
    // The local scope ends only the session this access token belongs to; the member's other
    // sessions stay signed in.
    return with_session(endpoint, endpoint.base_url + "/auth/v1/logout?scope=local", access_token, "{}");
}

} // namespace gx::auth
