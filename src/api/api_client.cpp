/*
 * Builds and sends requests to the service through one HttpClient with common time limits. The
 * calls that post JSON turn transport failures and refusing statuses into a ServiceError; those
 * that fetch an object or forward a ready request return the raw outcome for the caller to judge.
 * Of the sending calls, only post_action feeds the server's date into the clock offset, which is
 * held by reference and shared with the owner.
 */
#include "api/api_client.h"

#include "api/map_error_body.h"
#include "api/server_date.h"
#include "app/app.h"
#include "base/json_text.h"
#include "http/client_fault.h"
#include "http/url.h"

namespace gx::api {

namespace {

bool is_success(int status)
{
    // A redirect that reaches this point counts as a failure, as 3xx lies outside the range.
    return status >= 200 && status <= 299;
}

/// Object names hold "/" between their parts; a part that is empty, "." or ".."
/// would let a name reach outside its bucket once the address is normalised.
bool is_plain_object_name(std::string_view name)
{
    if (name.empty())
        return false;
    std::size_t start = 0;
    // The bound includes name.size() so that a trailing "/" is caught: for "a/" the second round
    // starts at 2, finds an empty part and refuses. After a good last part start is size + 1,
    // which ends the loop.
    while (start <= name.size()) {
        auto end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        auto part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

/// An oversized answer is the service's fault, not the network's: saying "offline"
/// would send the member looking at their connection.
ServiceError failure_of(const http::TransportError& error)
{
    if (error.kind == http::TransportError::Kind::TooLarge)
        return ServiceError::server_error(answer_too_large_text);
    // Every other kind of transport error is told to the member as being offline.
    return ServiceError::offline();
}

} // namespace

std::expected<std::unique_ptr<ApiClient>, std::string> ApiClient::create(ApiEndpoint endpoint, runtime::Clock& clock,
                                                                         std::atomic<std::int64_t>& clock_offset)
{
    auto http = http::HttpClient::create({total_limit, connect_limit}, clock);
    if (!http)
        return std::unexpected(http.error());
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<ApiClient>(new ApiClient(std::move(endpoint), clock, clock_offset, std::move(*http)));
}

ApiClient::ApiClient(ApiEndpoint endpoint, runtime::Clock& clock, std::atomic<std::int64_t>& clock_offset,
                     std::unique_ptr<http::HttpClient> http)
    : endpoint_(std::move(endpoint)), clock_(clock), clock_offset_(clock_offset), http_(std::move(http))
{
}

http::Request ApiClient::action_request(const std::string& access_token, const nlohmann::json& body) const
{
    http::Request request;
    request.method = http::Method::Post;
    request.url = endpoint_.base_url + "/functions/v1/sub-font";
    request.headers = {{"apikey", endpoint_.api_key},
                       {"Authorization", "Bearer " + access_token},
                       {"Content-Type", "application/json"}};
    request.body = base::json_text(body);
    // Set on the request and not in post_action, so that a request passed to send carries the cap
    // too, unless its caller changes it.
    request.max_body_bytes = action_answer_cap;
    return request;
}

std::expected<nlohmann::json, ServiceError> ApiClient::post_action(const std::string& access_token,
                                                                   const nlohmann::json& body,
                                                                   const runtime::CancelToken& cancel) const
{
    auto answer = http_->send(action_request(access_token, body), cancel);
    if (!answer) {
        // The head may have come before the body failed: its date still counts.
        if (answer.error().head)
            note_server_date(answer.error().head->headers, answer.error().head->received_at_unix);
        return std::unexpected(failure_of(answer.error()));
    }
    // Done before the status is judged, so a refused call corrects the clock as well.
    note_server_date(answer->headers, answer->received_at_unix);
    if (!is_success(answer->status))
        return std::unexpected(map_sub_font_error(answer->status, answer->body));
    // With exceptions turned off, malformed or empty text yields a discarded value instead of a
    // throw. A literal null is valid JSON and is returned as a result.
    auto value = nlohmann::json::parse(answer->body, nullptr, false);
    if (value.is_discarded())
        return std::unexpected(ServiceError::server_error(not_json_text));
    return value;
}

std::expected<std::string, ServiceError> ApiClient::post_render(const nlohmann::json& body,
                                                                const runtime::CancelToken& cancel) const
{
    http::Request request;
    request.method = http::Method::Post;
    request.url = endpoint_.base_url + "/functions/v1/render-tester";
    // No Authorization header, as this call has no access token to send.
    request.headers = {{"Content-Type", "application/json"}, {"apikey", endpoint_.api_key}};
    request.body = base::json_text(body);
    request.max_body_bytes = render_answer_cap;
    auto answer = http_->send(request, cancel);
    if (!answer)
        return std::unexpected(failure_of(answer.error()));
    if (!is_success(answer->status))
        return std::unexpected(map_error_body(answer->status, answer->body));
    // Moved out to avoid copying an image that may be up to render_answer_cap bytes long. The
    // bytes are not checked to be an image.
    return std::move(answer->body);
}

std::expected<http::Response, http::TransportError> ApiClient::get_public_object(
    const std::string& bucket, const std::string& name, std::optional<std::uint64_t> max_body_bytes,
    const runtime::CancelToken& cancel) const
{
    // Refused before anything is sent, in the error type of a failed transfer, so callers have one
    // failure path. The bucket needs no check of its parts because its "/" is encoded below.
    if (bucket.empty() || !is_plain_object_name(name))
        return std::unexpected(
            http::TransportError{http::TransportError::Kind::InvalidAddress, "object name refused", std::nullopt});
    // In the object name "/" must survive as a separator: "x/a b.ttf" is requested as
    // "x/a%20b.ttf".
    return get(endpoint_.base_url + "/storage/v1/object/public/" + http::percent_encode(bucket, http::KeepSlash::No) +
                   "/" + http::percent_encode(name, http::KeepSlash::Yes),
               max_body_bytes, cancel);
}

std::expected<http::Response, http::TransportError> ApiClient::get(const std::string& url,
                                                                   std::optional<std::uint64_t> max_body_bytes,
                                                                   const runtime::CancelToken& cancel) const
{
    // No headers are set, so the service key is not sent to whatever address the caller names.
    http::Request request;
    request.method = http::Method::Get;
    request.url = url;
    request.max_body_bytes = max_body_bytes;
    return http_->send(request, cancel);
}

std::expected<http::Response, http::TransportError> ApiClient::send(const http::Request& request,
                                                                    const runtime::CancelToken& cancel) const
{
    return http_->send(request, cancel);
}

// The call inside is qualified because the bare name would find this member and hide the free
// function.
void ApiClient::note_server_date(const http::Headers& headers, std::int64_t received_at_unix) const
{
    // Compared with when the head arrived: a slow body must not shift the offset.
    api::note_server_date(headers, received_at_unix, clock_offset_);
}

ApiClient& api_client(App& app)
{
    // The settings are copied into the client when it is made, so later changes to them do not
    // reach it.
    return app.api_client.get([&app] {
        auto client = ApiClient::create({app.settings.service_url, app.settings.api_key}, app.clock,
                                        app.state.process().clock_offset);
        // This call must not return, since the next statement dereferences client.
        if (!client)
            http::stop_on_client_fault(client.error());
        return std::move(*client);
    });
}

} // namespace gx::api
