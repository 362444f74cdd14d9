#pragma once

#include <cstdint>
#include <string>

namespace gx::api {

/// Failures of the service calls and of font operations.
struct ServiceError {
    enum class Kind { Offline, Unauthorized, Busy, DeactivateFailed, RateLimited, ServerError };

    Kind kind = Kind::ServerError;
    /// For DeactivateFailed: how many fonts could not be switched off.
    std::uint64_t count = 0;
    /// For ServerError: the text shown after the generic prefix.
    std::string text;

    static ServiceError offline() { return {Kind::Offline, 0, {}}; }
    static ServiceError unauthorized() { return {Kind::Unauthorized, 0, {}}; }
    static ServiceError busy() { return {Kind::Busy, 0, {}}; }
    static ServiceError deactivate_failed(std::uint64_t count) { return {Kind::DeactivateFailed, count, {}}; }
    static ServiceError rate_limited() { return {Kind::RateLimited, 0, {}}; }
    static ServiceError server_error(std::string text) { return {Kind::ServerError, 0, std::move(text)}; }

    friend bool operator==(const ServiceError&, const ServiceError&) = default;
};

} // namespace gx::api
