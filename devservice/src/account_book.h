#pragma once

// Accounts and their libraries.

#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devservice/accounts.h"
#include "devservice/library.h"

namespace devservice::detail {

struct Factor {
    std::string id;
    std::string type;
    FactorStatus status = FactorStatus::Verified;
    /// The decoded secret.
    std::string key;
    std::int64_t created_at = 0;
};

struct Account {
    std::string user_id;
    std::string email;
    std::string salt;
    std::string password_hash;
    Confirmed confirmed = Confirmed::Yes;
    std::vector<Factor> factors;
    std::int64_t created_at = 0;

    [[nodiscard]] bool has_verified_totp() const;
    [[nodiscard]] const Factor* factor(std::string_view id) const;
    [[nodiscard]] AccountInfo info() const;
};

enum class FavouriteOutcome { Done, UnknownFont, UnknownUser };

class AccountBook {
public:
    [[nodiscard]] std::expected<AccountInfo, std::string> add(const AccountSpec& spec, std::int64_t now);
    /// The account with that e-mail, in any case.
    [[nodiscard]] std::optional<Account> find_by_email(std::string_view email) const;
    [[nodiscard]] std::optional<Account> find_by_user(std::string_view user_id) const;
    bool set_confirmed(std::string_view email, Confirmed confirmed);

    [[nodiscard]] std::expected<void, std::string> set_library(std::string_view email, LibrarySpec library);
    [[nodiscard]] std::optional<LibrarySpec> library_by_email(std::string_view email) const;
    [[nodiscard]] std::optional<LibrarySpec> library_by_user(std::string_view user_id) const;
    FavouriteOutcome set_favourite(std::string_view user_id, std::string_view font_id, bool on);
    /// A font of the member's library.
    [[nodiscard]] std::optional<FontSpec> member_font(std::string_view user_id, std::string_view font_id) const;
    /// A font of any library (previews and public storage are not tied to a member).
    [[nodiscard]] std::optional<FontSpec> any_font(std::string_view font_id) const;
    [[nodiscard]] std::vector<AccountInfo> all() const;

private:
    mutable std::mutex mutex_;
    /// By e-mail in lower case.
    std::map<std::string, Account, std::less<>> accounts_;
    /// By user id.
    std::map<std::string, LibrarySpec, std::less<>> libraries_;
};

[[nodiscard]] bool password_matches(const Account& account, std::string_view password);

}  // namespace devservice::detail
