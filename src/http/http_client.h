#pragma once

#include "http/request.h"
#include "http/response.h"
#include "http/transport_error.h"
#include "runtime/cancel.h"
#include "runtime/clock.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace gx::http {

/// Time limits of every request of one client.
struct ClientLimits {
    /// Connecting, sending and receiving the whole answer.
    runtime::Millis total{30'000};
    /// Connecting alone; none leaves it to the total.
    std::optional<runtime::Millis> connect;
};

/// An HTTP(S) client shared by every task of the process. Each request runs on a
/// multi handle of its own (taken from a small pool, so connections are reused by
/// later requests) and can be abandoned at once through its cancel token.
/// Certificates and host names are always checked.
class HttpClient {
public:
    /// Fails only when libcurl cannot be set up. `clock` dates each answer's head.
    [[nodiscard]] static std::expected<std::unique_ptr<HttpClient>, std::string> create(ClientLimits limits,
                                                                                      const runtime::Clock& clock);

    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Sends `request` and reads the whole answer, whatever its status. Thread-safe.
    /// Cancelling `cancel` stops the transfer in flight within milliseconds.
    [[nodiscard]] std::expected<Response, TransportError> send(const Request& request,
                                                               const runtime::CancelToken& cancel) const;

    [[nodiscard]] const ClientLimits& limits() const { return limits_; }

private:
    struct Shared;
    HttpClient(ClientLimits limits, const runtime::Clock& clock, std::unique_ptr<Shared> shared);

    ClientLimits limits_;
    const runtime::Clock& clock_;
    std::unique_ptr<Shared> shared_;
};

} // namespace gx::http
