#pragma once

// The local stand-in for the hosted service: authentication (/auth/v1/), the functions "sub-font" and
// "render-tester" (/functions/v1/), public storage (/storage/v1/object/public/) and a control interface
// (/__control/). It listens on 127.0.0.1 only. Every scripting call below is thread-safe and may be made
// while requests are being served.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devservice/accounts.h"
#include "devservice/demo.h"
#include "devservice/faults.h"
#include "devservice/library.h"
#include "devservice/records.h"

namespace devservice {

/// The public API key expected unless another is given; also the program's built-in default.
inline constexpr std::string_view default_api_key =
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
    "eyJpc3MiOiJnbHlwaGl4LWRldnNlcnZpY2UiLCJyb2xlIjoiYW5vbiIsInJlZiI6ImxvY2FsIn0."
    "Z2x5cGhpeC1kZXZzZXJ2aWNlLXB1YmxpYy1hbm9uLWtleQ";

/// The port of `glyphix-devservice` unless told otherwise (http://127.0.0.1:47800).
inline constexpr std::uint16_t default_port = 47800;

/// Whether the demo accounts and library are built at start.
enum class DemoData { Off, On };

/// Whether every answered request is written to standard error as one line (method, path, status).
enum class RequestLog { Off, On };

struct Options {
    /// 0 picks a free port; `port()` tells which.
    std::uint16_t port = 0;
    std::string api_key{default_api_key};
    DemoData demo_data = DemoData::Off;
    std::filesystem::path tlwg_folder{default_tlwg_folder};
    std::filesystem::path noto_folder{default_noto_folder};
    RequestLog request_log = RequestLog::Off;
};

/// The answer of the "status" action; an absent value is sent as null.
struct Status {
    std::optional<std::string> app_version = "0.2.6";
    std::optional<std::string> app_min_version = "0.2.0";
};

/// At most `count` requests per `window` (a sliding window); count 0 refuses every request.
struct Limit {
    unsigned count = 0;
    std::chrono::seconds window{60};
};

class DevService {
public:
    /// Starts listening at once; fails when the port cannot be bound or the demo fonts cannot be read.
    [[nodiscard]] static std::expected<std::unique_ptr<DevService>, std::string> create(Options options);

    ~DevService();
    DevService(const DevService&) = delete;
    DevService& operator=(const DevService&) = delete;

    /// "http://127.0.0.1:PORT", without a trailing "/".
    [[nodiscard]] std::string base_url() const;
    [[nodiscard]] std::uint16_t port() const;
    [[nodiscard]] std::string api_key() const;

    // Accounts and libraries.

    /// Adds an account (e-mails are compared without regard to case); fails when it exists already or a
    /// factor secret is not base32. A new account has an empty library.
    [[nodiscard]] std::expected<AccountInfo, std::string> add_account(AccountSpec spec);
    [[nodiscard]] std::optional<AccountInfo> account(std::string_view email) const;
    /// Confirms or unconfirms an account; false when there is no such account.
    bool set_confirmed(std::string_view email, Confirmed confirmed);
    /// Replaces the library "list" answers for this member; fails for an unknown account, a malformed font
    /// id, or a font file that is not a readable regular file.
    [[nodiscard]] std::expected<void, std::string> set_library(std::string_view email, LibrarySpec library);
    /// The member's library as it is now ("favourite" changes it).
    [[nodiscard]] std::optional<LibrarySpec> library_of(std::string_view email) const;

    // Sessions.

    /// Lifetime of access tokens issued from now on (default 3600 s); answered as "expires_in".
    void set_token_lifetime(std::chrono::seconds lifetime);
    /// Every access token issued so far stops working at once (refresh tokens still work).
    void expire_access_tokens();
    /// Ends every session of the member: its access and refresh tokens stop working.
    void revoke_sessions(std::string_view email);
    /// Sessions of the member that are not ended.
    [[nodiscard]] std::size_t live_sessions(std::string_view email) const;

    // Answers.

    void set_status(Status status);
    [[nodiscard]] Status status() const;
    /// Password grants and factor verifications per account (default 30 per 5 minutes); above it 429.
    void set_sign_in_limit(Limit limit);
    /// Renders by "render-tester" (default 600 per minute); above it 429 {"error":"rate_limited"}.
    void set_render_limit(Limit limit);

    // Faults.

    /// Queues a fault for the next request of a route (see `route`); fails for an unknown route key.
    [[nodiscard]] std::expected<void, std::string> push_fault(std::string_view route_key, Fault fault);
    void clear_faults();
    /// Faults queued and not yet used.
    [[nodiscard]] std::size_t pending_faults() const;

    // Network and clock.

    /// Offline: the port stops listening, so connections are refused; requests in flight are cut off.
    /// Back online it listens on the same port again (fails only if the port was taken meanwhile).
    [[nodiscard]] std::expected<void, std::string> set_offline(bool offline);
    /// Offline now, back online by itself after `duration` (unless set_offline(false) comes first).
    [[nodiscard]] std::expected<void, std::string> go_offline_for(std::chrono::milliseconds duration);
    [[nodiscard]] bool offline() const;
    /// Seconds added to the real clock for the service's clock: the "Date" header, token expiry,
    /// TOTP codes and the "received_at" of requests all use it.
    void set_date_offset(std::chrono::seconds offset);
    [[nodiscard]] std::chrono::seconds date_offset() const;
    /// Unix seconds of the service's clock.
    [[nodiscard]] std::int64_t service_time() const;

    // Inspection.

    /// Every request received, oldest first (control requests excluded).
    [[nodiscard]] std::vector<RecordedRequest> requests() const;
    void clear_requests();
    /// Every usage event accepted, in the order received.
    [[nodiscard]] std::vector<UsageEvent> usage_events() const;
    void clear_usage_events();
    /// Waits until at least `count` requests were received; false on timeout.
    [[nodiscard]] bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;
    /// Waits until at least `count` usage events were accepted; false on timeout.
    [[nodiscard]] bool wait_for_usage_events(std::size_t count, std::chrono::milliseconds timeout) const;

    struct Impl;

private:
    explicit DevService(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_{};
};

}  // namespace devservice
