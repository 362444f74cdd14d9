// The libsecret store with no session bus to reach: run by CTest with
// DBUS_SESSION_BUS_ADDRESS pointing nowhere. Every call fails with libsecret's own text.

#include "platform/linux/secret_credential_store.h"

#include <gtest/gtest.h>

namespace gx::platform {
namespace {

TEST(SecretStoreWithoutBus, EveryCallFailsWithLibsecretsText)
{
    SecretCredentialStore store;
    auto loaded = store.load_refresh_token();
    ASSERT_FALSE(loaded);
    EXPECT_FALSE(loaded.error().empty());
    auto saved = store.save_refresh_token("t");
    ASSERT_FALSE(saved);
    EXPECT_FALSE(saved.error().empty());
    auto deleted = store.delete_refresh_token();
    ASSERT_FALSE(deleted);
    EXPECT_FALSE(deleted.error().empty());
}

} // namespace
} // namespace gx::platform
