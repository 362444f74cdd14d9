#pragma once

#include "api/service_error.h"
#include "http/answer_texts.h"
#include "http/http_client.h"
#include "runtime/cancel.h"
#include "runtime/clock.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace gx {
struct App;
}

namespace gx::api {

/// Where the service functions and the public storage live, and the key they expect.
struct ApiEndpoint {
    /// The service base URL, without a trailing "/".
    std::string base_url;
    std::string api_key;
};

/// Shown (after the generic prefix) when a "sub-font" success answer is not JSON.
inline constexpr const char* not_json_text = "คำตอบจากเซิร์ฟเวอร์ไม่ใช่ JSON";
using http::answer_too_large_text;

/// Most bytes of a "sub-font" answer: room for a library of a few hundred thousand
/// fonts, while a broken or hostile service cannot make the program hold more.
inline constexpr std::uint64_t action_answer_cap = 64ULL << 20;
/// Most bytes of a rendered preview image.
inline constexpr std::uint64_t render_answer_cap = 8ULL << 20;

/// The program's one client for the service functions "sub-font" and "render-tester"
/// and the public storage. Keeps no state between calls besides its HTTP client;
/// every answer of "sub-font" updates the clock offset from its "Date" header.
/// Thread-safe.
class ApiClient {
public:
    /// Each request may take 30 seconds in all, 8 of them to connect.
    static constexpr runtime::Millis total_limit{30'000};
    static constexpr runtime::Millis connect_limit{8'000};

    /// `clock` and `clock_offset` must outlive the client.
    [[nodiscard]] static std::expected<std::unique_ptr<ApiClient>, std::string>
    create(ApiEndpoint endpoint, runtime::Clock& clock, std::atomic<std::int64_t>& clock_offset);

    /// The envelope of "sub-font": POST, headers "apikey", "Authorization", "Content-Type"
    /// in that order, the body as compact JSON; the answer capped at `action_answer_cap`.
    [[nodiscard]] http::Request action_request(const std::string& access_token, const nlohmann::json& body) const;

    /// One POST to "sub-font", without session upkeep or retry. Any JSON answer is the result.
    [[nodiscard]] std::expected<nlohmann::json, ServiceError> post_action(const std::string& access_token,
                                                                          const nlohmann::json& body,
                                                                          const runtime::CancelToken& cancel) const;

    /// One POST to "render-tester" (no session needed); the answer's bytes.
    [[nodiscard]] std::expected<std::string, ServiceError> post_render(const nlohmann::json& body,
                                                                       const runtime::CancelToken& cancel) const;

    /// GET of an object of a public bucket, with no headers of the program's own.
    /// The answer as it is, whatever its status; the caller judges it.
    /// An object name with an empty, "." or ".." segment is refused (InvalidAddress).
    [[nodiscard]] std::expected<http::Response, http::TransportError>
    get_public_object(const std::string& bucket, const std::string& name, std::optional<std::uint64_t> max_body_bytes,
                      const runtime::CancelToken& cancel) const;

    /// GET of a full address through the same client (free font files).
    [[nodiscard]] std::expected<http::Response, http::TransportError> get(const std::string& url,
                                                                          std::optional<std::uint64_t> max_body_bytes,
                                                                          const runtime::CancelToken& cancel) const;

    /// Any request through the same client (the "download" action on the envelope).
    [[nodiscard]] std::expected<http::Response, http::TransportError> send(const http::Request& request,
                                                                           const runtime::CancelToken& cancel) const;

    /// Updates the clock offset from an answer's "Date" header.
    void note_server_date(const http::Headers& headers, std::int64_t received_at_unix) const;

    [[nodiscard]] const std::string& base_url() const { return endpoint_.base_url; }

private:
    ApiClient(ApiEndpoint endpoint, runtime::Clock& clock, std::atomic<std::int64_t>& clock_offset,
              std::unique_ptr<http::HttpClient> http);

    ApiEndpoint endpoint_;
    runtime::Clock& clock_;
    std::atomic<std::int64_t>& clock_offset_;
    std::unique_ptr<http::HttpClient> http_;
};

/// The process's service API client, made on first use from the settings.
/// Stops the program when it cannot be made.
[[nodiscard]] ApiClient& api_client(App& app);

/// The authorised call of a member operation on the service function "sub-font":
/// keeps the session fresh, posts the action body, and refreshes and retries exactly
/// once when the service refuses the session. Any task may call it at any time.
[[nodiscard]] std::expected<nlohmann::json, ServiceError> call_action(App& app, const nlohmann::json& body,
                                                                      const runtime::CancelToken& cancel);

/// `call_action` on behalf of the member `user_id` only: when the session belongs to anyone
/// else by the time a token is taken (a sign-out and another sign-in raced the call), it
/// answers unauthorized and sends nothing, so an event is never credited to the wrong member.
[[nodiscard]] std::expected<nlohmann::json, ServiceError> call_action_as(App& app, const std::string& user_id,
                                                                         const nlohmann::json& body,
                                                                         const runtime::CancelToken& cancel);

} // namespace gx::api
