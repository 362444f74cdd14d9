#pragma once

#include "runtime/clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gx::http {

enum class Method { Get, Post };

/// One request header; the order of a request's headers is the order on the wire.
struct Header {
    std::string name;
    std::string value;

    friend bool operator==(const Header&, const Header&) = default;
};

/// What to send. Addresses and header values are used as given.
struct Request {
    Method method = Method::Get;
    std::string url;
    std::vector<Header> headers;
    /// Sent as the body of a POST.
    std::string body;
    /// Replaces the client's total time limit for this one request.
    std::optional<runtime::Millis> total_limit;
    /// Most body bytes accepted; an answer announcing or sending more fails with TooLarge
    /// as soon as that is known, so an oversized answer never occupies more than the cap.
    std::optional<std::uint64_t> max_body_bytes;

    friend bool operator==(const Request&, const Request&) = default;
};

} // namespace gx::http
