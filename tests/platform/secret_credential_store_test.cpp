// The libsecret store for real, against the private keyring that scripts/test-env starts.

#include "platform/linux/secret_credential_store.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace gx::platform {
namespace {

/// What another program of the desktop sees: `secret-tool lookup` on the same attributes.
std::optional<std::string> looked_up_by_secret_tool()
{
    // A stream from popen has to be closed with pclose, which also waits for the child process. As
    // the deleter it runs on each return path below.
    struct PipeClose {
        void operator()(FILE* pipe) const { pclose(pipe); }
    };
    // Standard error is thrown away, so a lookup that finds nothing shows up only as empty output.
    std::unique_ptr<FILE, PipeClose> pipe(popen("secret-tool lookup service com.gx.mgr account refresh_token 2>/dev/null", "r"));
    if (!pipe)
        return std::nullopt;
    std::string out;
    std::array<char, 256> buffer{};
    // fread gives 0 at the end of the pipe, which ends the loop. The buffer is not
    // null-terminated, so exactly n bytes are appended.
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        out.append(buffer.data(), n);
    if (out.empty())
        return std::nullopt;
    return out;
}

/// What the store holds, as one comparable text: the token, "<none>" or "<error: …>".
std::string held(CredentialStore& store)
{
    auto token = store.load_refresh_token();
    if (!token)
        return "<error: " + token.error() + ">";
    return token->value_or("<none>");
}

// The tests work on one real keyring entry that outlives the process, so it is cleared before and
// after each test.
class SecretStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp() keeps the test body from running, but GoogleTest still calls
        // TearDown().
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a session bus with an unlocked keyring (scripts/test-env)";
        // Removes what an interrupted run may have left; if that fails, the test body does not
        // run.
        ASSERT_TRUE(store.delete_refresh_token());
    }
    void TearDown() override
    {
        // Without this check a skipped test would still call the keyring here. A failed cleanup
        // does not fail the test.
        if (!IsSkipped())
            (void)store.delete_refresh_token();
    }

    SecretCredentialStore store;
};

TEST_F(SecretStore, NothingSavedIsNoToken)
{
    EXPECT_EQ(held(store), "<none>");
}

TEST_F(SecretStore, SavesOverwritesAndDeletes)
{
    ASSERT_TRUE(store.save_refresh_token("first-token"));
    EXPECT_EQ(held(store), "first-token");
    ASSERT_TRUE(store.save_refresh_token("second-token"));
    EXPECT_EQ(held(store), "second-token");
    ASSERT_TRUE(store.delete_refresh_token());
    EXPECT_EQ(held(store), "<none>");
    // Deleting what is not there succeeds.
    EXPECT_TRUE(store.delete_refresh_token());
}

TEST_F(SecretStore, KeepsTheTextExactly)
{
    const std::string token = "v1.ข้อความ/with spaces+symbols=";
    ASSERT_TRUE(store.save_refresh_token(token));
    EXPECT_EQ(held(store), token);
}

TEST_F(SecretStore, IsTheEntryOtherDesktopToolsSee)
{
    ASSERT_TRUE(store.save_refresh_token("visible-token"));
    EXPECT_EQ(looked_up_by_secret_tool(), "visible-token");
    ASSERT_TRUE(store.delete_refresh_token());
    EXPECT_EQ(looked_up_by_secret_tool(), std::nullopt);
}

TEST_F(SecretStore, AnotherStoreObjectReadsTheSameEntry)
{
    ASSERT_TRUE(store.save_refresh_token("shared"));
    // A second object has seen no save, so the token must come from the keyring and not from a
    // member of the first.
    SecretCredentialStore other;
    EXPECT_EQ(held(other), "shared");
}

} // namespace
} // namespace gx::platform
