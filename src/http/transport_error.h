#pragma once

#include "http/response.h"

#include <optional>
#include <string>

namespace gx::http {

/// Why a request produced no complete answer.
struct TransportError {
    enum class Kind {
        /// No answer arrived: name resolution, connection, TLS, time limit, connection lost.
        NoAnswer,
        /// The status and headers arrived, but the body could not be read to its end.
        BodyRead,
        /// The body is longer than the request's cap (announced or counted).
        TooLarge,
        /// The caller's cancel token fired (a time limit of the caller, or shutdown).
        Cancelled,
        /// The address was refused before anything was sent.
        InvalidAddress,
    };

    Kind kind = Kind::NoAnswer;
    /// libcurl's description, for diagnostics. Never contains request headers or bodies.
    std::string detail;
    /// The final answer's head when it arrived before the failure.
    std::optional<ResponseHead> head;
};

} // namespace gx::http
