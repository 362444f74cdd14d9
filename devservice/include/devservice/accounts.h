#pragma once

#include <string>
#include <vector>

namespace devservice {

/// Whether an account may sign in yet; an unconfirmed one is refused with "email_not_confirmed".
enum class Confirmed { No, Yes };

/// Only verified TOTP factors count for sign-in; unverified ones are listed on the user all the same.
enum class FactorStatus { Verified, Unverified };

/// A one-time-code factor of an account.
struct FactorSpec {
    /// The shared secret in base32 (RFC 4648, as `oathtool -b` takes it).
    std::string secret_base32{};
    FactorStatus status = FactorStatus::Verified;
    /// "totp" for a code factor; any other type is listed but can never be verified.
    std::string factor_type = "totp";
};

/// An account to create; the user id is derived from the e-mail, so it is stable across runs.
struct AccountSpec {
    std::string email{};
    std::string password{};
    Confirmed confirmed = Confirmed::Yes;
    std::vector<FactorSpec> factors{};
};

/// What the service made of an account.
struct AccountInfo {
    std::string user_id{};
    std::string email{};
    /// Ids of all factors, in the order they were given.
    std::vector<std::string> factor_ids{};
};

}  // namespace devservice
