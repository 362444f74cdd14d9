/*
 * Keeps one refresh token in the Secret Service through libsecret's blocking calls. Each operation
 * takes the mutex, passes the same schema and attribute pair, takes ownership of the GError it
 * gets back and turns it into the error text of the result. The shared pair is what lets loading
 * and deleting find the item that saving wrote. A call returns only once the service has answered,
 * which can include the user unlocking the keyring.
 */
#include "platform/linux/secret_credential_store.h"

#include <libsecret/secret.h>

#include <memory>

namespace gx::platform {

namespace {

// These two values are the key of the saved item: with either changed, a sign-in saved earlier is
// no longer found.
constexpr const char* service_name = "com.gx.mgr";
constexpr const char* account_name = "refresh_token";
// Shown to the user by keyring programs; it plays no part in the lookup.
constexpr const char* item_label = "glyphix Font Manager: saved sign-in";

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorHolder = std::unique_ptr<GError, ErrorFree>;

/// secret_password_free also wipes the text before freeing it.
struct PasswordFree {
    void operator()(gchar* password) const { secret_password_free(password); }
};
using PasswordHolder = std::unique_ptr<gchar, PasswordFree>;

// With SECRET_SCHEMA_NONE the schema's name is matched too, so renaming it would also lose saved
// items. The static is built once, on first use, and the pointer stays valid for later calls.
const SecretSchema* refresh_token_schema()
{
    static const SecretSchema schema = [] {
        // Zeroed first: the empty entry after the two attributes ends the list.
        SecretSchema made{};
        made.name = "com.gx.mgr.RefreshToken";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

// The fixed text also covers a store that reports failure without setting an error.
std::string describe(const GError* error)
{
    if (error && error->message && *error->message)
        return error->message;
    return "Secret Service error";
}

} // namespace

std::expected<std::optional<std::string>, std::string> SecretCredentialStore::load_refresh_token()
{
    std::scoped_lock lock(mutex_);
    GError* raw_error = nullptr;
    // The null before the error is the absent cancellable; the last one ends the list of attribute
    // names and values.
    PasswordHolder password(secret_password_lookup_sync(refresh_token_schema(), nullptr, &raw_error, "service",
                                                        service_name, "account", account_name, nullptr));
    ErrorHolder error(raw_error);
    if (error)
        return std::unexpected(describe(error.get()));
    // A null password comes back both on failure and when nothing is saved, so the error has to be
    // ruled out first.
    if (!password)
        return std::optional<std::string>();
    return std::optional<std::string>(password.get());
}

std::expected<void, std::string> SecretCredentialStore::save_refresh_token(const std::string& token)
{
    std::scoped_lock lock(mutex_);
    GError* raw_error = nullptr;
    // An item with the same attributes is replaced, so saving again does not pile up tokens.
    gboolean stored = secret_password_store_sync(refresh_token_schema(), SECRET_COLLECTION_DEFAULT, item_label,
                                                 token.c_str(), nullptr, &raw_error, "service", service_name,
                                                 "account", account_name, nullptr);
    ErrorHolder error(raw_error);
    if (!stored || error)
        return std::unexpected(describe(error.get()));
    return {};
}

std::expected<void, std::string> SecretCredentialStore::delete_refresh_token()
{
    std::scoped_lock lock(mutex_);
    GError* raw_error = nullptr;
    // FALSE without an error means nothing was saved, which counts as success.
    (void)secret_password_clear_sync(refresh_token_schema(), nullptr, &raw_error, "service", service_name, "account",
                                     account_name, nullptr);
    ErrorHolder error(raw_error);
    if (error)
        return std::unexpected(describe(error.get()));
    return {};
}

} // namespace gx::platform
