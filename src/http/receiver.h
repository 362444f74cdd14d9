#pragma once

#include "http/response.h"
#include "http/transport_error.h"
#include "runtime/clock.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace gx::http {

/// Collects one answer as libcurl hands it over: the header block of the final
/// answer (interim 1xx blocks are dropped) and the body, within an optional cap.
class Receiver {
public:
    /// `clock` dates the head when it is complete.
    Receiver(std::optional<std::uint64_t> max_body_bytes, const runtime::Clock& clock)
        : max_body_bytes_(max_body_bytes), clock_(clock)
    {
    }

    /// One header line, CRLF included. False asks libcurl to stop (body above the cap).
    [[nodiscard]] bool take_header_line(std::string_view line);
    /// One piece of the body. False asks libcurl to stop (body above the cap).
    [[nodiscard]] bool take_body_piece(std::string_view piece);

    /// True once the final answer's status line and headers are complete.
    [[nodiscard]] bool head_complete() const { return head_complete_; }
    [[nodiscard]] bool too_large() const { return too_large_; }
    [[nodiscard]] const ResponseHead& head() const { return head_; }
    [[nodiscard]] std::string take_body() { return std::move(body_); }

    // libcurl's callback shapes; `self` is the Receiver.
    static std::size_t header_callback(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t body_callback(char* data, std::size_t size, std::size_t count, void* self);

    /// A failure of `kind`, carrying the head when it had arrived.
    [[nodiscard]] TransportError failure(TransportError::Kind kind, std::string detail) const;

private:
    void end_of_block();

    std::optional<std::uint64_t> max_body_bytes_;
    const runtime::Clock& clock_;
    ResponseHead head_;
    bool head_complete_ = false;
    bool too_large_ = false;
    std::string body_;
};

} // namespace gx::http
