/*
 * Keeps accounts and their font libraries in memory, in two maps guarded by one mutex. Accounts
 * are keyed by lower-case e-mail and libraries by user id, so a library look-up by e-mail first
 * finds the account and then follows its user id. An account has to be added before its library
 * can be set, and adding it also creates an empty library. Look-ups hand out copies, so a caller's
 * result does not change with later updates and needs no lock.
 */
#include "account_book.h"

#include <set>
#include <system_error>

#include "crypto.h"
#include "devservice/totp.h"
#include "ids.h"

namespace devservice::detail {
namespace {

// Stops at the first problem. Font ids must be unique within the library, but file indices only
// within their font: two fonts may both have a file 0, while one font with files 0, 1, 1 is
// refused.
std::expected<void, std::string> check_library(const LibrarySpec& library) {
    std::set<std::string, std::less<>> ids;
    for (const auto& font : library.fonts) {
        if (!is_well_formed_font_id(font.id)) return std::unexpected("malformed font id: \"" + font.id + "\"");
        if (!ids.insert(font.id).second) return std::unexpected("font id twice in the library: " + font.id);
        std::set<int> indices;
        for (const auto& file : font.files) {
            if (!indices.insert(file.index).second) {
                return std::unexpected("file index twice in font " + font.name + ": " + std::to_string(file.index));
            }
            if (file.name.empty()) return std::unexpected("file without a name in font " + font.name);
            // With an error code the test does not throw; a missing path or a folder simply gives
            // false.
            std::error_code error;
            if (!std::filesystem::is_regular_file(file.path, error)) {
                return std::unexpected("not a font file: " + file.path.string());
            }
        }
    }
    return {};
}

}  // namespace

bool Account::has_verified_totp() const {
    for (const auto& f : factors) {
        if (f.type == "totp" && f.status == FactorStatus::Verified) return true;
    }
    return false;
}

// The pointer refers into this Account's own vector. The book returns accounts by value, so keep
// that copy alive for as long as the factor is used.
const Factor* Account::factor(std::string_view id) const {
    for (const auto& f : factors) {
        if (f.id == id) return &f;
    }
    return nullptr;
}

AccountInfo Account::info() const {
    AccountInfo out{user_id, email, {}};
    for (const auto& f : factors) out.factor_ids.push_back(f.id);
    return out;
}

// Hashes the given password with the account's stored salt, the same way add made the stored hash.
bool password_matches(const Account& account, std::string_view password) {
    return equal_secrets(password_hash(password, account.salt), account.password_hash);
}

// The account is built completely before the lock is taken, so a bad factor secret leaves the book
// unchanged.
std::expected<AccountInfo, std::string> AccountBook::add(const AccountSpec& spec, std::int64_t now) {
    if (spec.email.empty()) return std::unexpected("an account needs an e-mail");
    Account account;
    // Lower-casing comes before the user id is derived, so spellings that differ only in case give
    // the same id and the same map key.
    account.email = lower_ascii(spec.email);
    account.user_id = user_id_for(account.email);
    account.salt = random_bytes(16);
    account.password_hash = password_hash(spec.password, account.salt);
    account.confirmed = spec.confirmed;
    account.created_at = now;
    for (std::size_t i = 0; i < spec.factors.size(); ++i) {
        auto key = decode_base32(spec.factors[i].secret_base32);
        if (!key) return std::unexpected("factor " + std::to_string(i) + ": " + key.error());
        // The id depends on the user id and the factor's position: the first factor is named
        // "{user id}/factor/0". It is the same on every run, but reordering the factors in the
        // spec swaps their ids.
        account.factors.push_back({uuid5(user_namespace, account.user_id + "/factor/" + std::to_string(i)),
                                   spec.factors[i].factor_type, spec.factors[i].status, std::move(*key), now});
    }
    AccountInfo info = account.info();
    const std::scoped_lock lock(mutex_);
    // The duplicate check and both insertions share one lock, so two simultaneous adds of the same
    // e-mail cannot both succeed.
    if (accounts_.contains(account.email)) return std::unexpected("account exists already: " + account.email);
    // Must precede the next line, which moves the account and its user id away.
    libraries_.try_emplace(account.user_id);
    accounts_.emplace(account.email, std::move(account));
    return info;
}

std::optional<Account> AccountBook::find_by_email(std::string_view email) const {
    const std::scoped_lock lock(mutex_);
    const auto it = accounts_.find(lower_ascii(email));
    if (it == accounts_.end()) return std::nullopt;
    return it->second;
}

// Scans all accounts, because the map is keyed by e-mail.
std::optional<Account> AccountBook::find_by_user(std::string_view user_id) const {
    const std::scoped_lock lock(mutex_);
    for (const auto& [email, account] : accounts_) {
        if (account.user_id == user_id) return account;
    }
    return std::nullopt;
}

bool AccountBook::set_confirmed(std::string_view email, Confirmed confirmed) {
    const std::scoped_lock lock(mutex_);
    const auto it = accounts_.find(lower_ascii(email));
    if (it == accounts_.end()) return false;
    it->second.confirmed = confirmed;
    return true;
}

// The check touches the disk, so it runs before the lock and other calls need not wait for it. On
// success the whole library is replaced, favourites and recent entries included.
std::expected<void, std::string> AccountBook::set_library(std::string_view email, LibrarySpec library) {
    if (auto ok = check_library(library); !ok) return ok;
    const std::scoped_lock lock(mutex_);
    const auto it = accounts_.find(lower_ascii(email));
    if (it == accounts_.end()) return std::unexpected("no such account: " + std::string(email));
    libraries_[it->second.user_id] = std::move(library);
    return {};
}

std::optional<LibrarySpec> AccountBook::library_by_email(std::string_view email) const {
    const std::scoped_lock lock(mutex_);
    const auto it = accounts_.find(lower_ascii(email));
    if (it == accounts_.end()) return std::nullopt;
    const auto lib = libraries_.find(it->second.user_id);
    // An unknown e-mail gives none, but a known account without a library entry gives an empty
    // library.
    if (lib == libraries_.end()) return LibrarySpec{};
    return lib->second;
}

std::optional<LibrarySpec> AccountBook::library_by_user(std::string_view user_id) const {
    const std::scoped_lock lock(mutex_);
    const auto lib = libraries_.find(user_id);
    if (lib == libraries_.end()) return std::nullopt;
    return lib->second;
}

// The font must be in the member's library even when the favourite is being switched off.
FavouriteOutcome AccountBook::set_favourite(std::string_view user_id, std::string_view font_id, bool on) {
    const std::scoped_lock lock(mutex_);
    const auto lib = libraries_.find(user_id);
    if (lib == libraries_.end()) return FavouriteOutcome::UnknownUser;
    bool known = false;
    for (const auto& font : lib->second.fonts) known = known || font.id == font_id;
    if (!known) return FavouriteOutcome::UnknownFont;
    auto& favourites = lib->second.favourites;
    // Erasing first prevents duplicates and moves a repeated favourite to the end: switching on a
    // in [a, b] gives [b, a]. Switching off a font that was not a favourite still returns Done.
    std::erase(favourites, font_id);
    if (on) favourites.emplace_back(font_id);
    return FavouriteOutcome::Done;
}

// None covers both an unknown user and a font missing from that user's library.
std::optional<FontSpec> AccountBook::member_font(std::string_view user_id, std::string_view font_id) const {
    const std::scoped_lock lock(mutex_);
    const auto lib = libraries_.find(user_id);
    if (lib == libraries_.end()) return std::nullopt;
    for (const auto& font : lib->second.fonts) {
        if (font.id == font_id) return font;
    }
    return std::nullopt;
}

// If several libraries hold the id, the one whose user id sorts first supplies the font.
std::optional<FontSpec> AccountBook::any_font(std::string_view font_id) const {
    const std::scoped_lock lock(mutex_);
    for (const auto& [user, library] : libraries_) {
        for (const auto& font : library.fonts) {
            if (font.id == font_id) return font;
        }
    }
    return std::nullopt;
}

// The result is in order of lower-case e-mail, the map's own order.
std::vector<AccountInfo> AccountBook::all() const {
    const std::scoped_lock lock(mutex_);
    std::vector<AccountInfo> out;
    for (const auto& [email, account] : accounts_) out.push_back(account.info());
    return out;
}

}  // namespace devservice::detail
