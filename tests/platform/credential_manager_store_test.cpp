// The saved sign-in in the Windows Credential Manager (run under Wine).

#include "platform/windows/credential_manager_store.h"

#include "platform/windows/wide_text.h"

#include <windows.h>
#include <wincred.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace gx::platform {
namespace {

// Each test has an entry of its own, so tests may run side by side in one prefix.
std::wstring fresh_target()
{
    // The counter keeps entries apart within one process, and the process id keeps apart test
    // processes running at the same time.
    static std::atomic<int> counter{0};
    return L"glyphix-test." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(counter++);
}

// Owns copies of the fields the tests look at, so it stays valid after the credential from Windows
// is freed.
struct RawEntry {
    DWORD type = 0;
    DWORD persist = 0;
    std::wstring user;
    std::vector<unsigned char> blob;
};

// Reads the entry through the Windows API directly, so the stored form is checked independently of
// the store's own reading code. Any read failure, not just a missing entry, answers nullopt.
std::optional<RawEntry> read_raw(const std::wstring& target)
{
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return std::nullopt;
    // The user name and blob point into the buffer that CredFree releases, so they are copied
    // first. UserName may be null and then becomes an empty string.
    RawEntry entry{credential->Type, credential->Persist,
                   credential->UserName ? credential->UserName : L"",
                   {credential->CredentialBlob, credential->CredentialBlob + credential->CredentialBlobSize}};
    CredFree(credential);
    return entry;
}

bool write_raw(const std::wstring& target, std::vector<unsigned char> blob)
{
    // CREDENTIALW takes non-const pointers, hence this local copy of the name and the blob taken
    // by value.
    std::wstring name = target;
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = name.data();
    credential.Persist = CRED_PERSIST_ENTERPRISE;
    // The size is in bytes, not UTF-16 units, which is what lets a test write a blob of odd
    // length.
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    credential.CredentialBlob = blob.data();
    return CredWriteW(&credential, 0) != FALSE;
}

class CredentialManagerStoreTest : public ::testing::Test {
protected:
    // The result is ignored because several tests have already deleted their entry, or never made
    // one.
    void TearDown() override { CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0); }

    // Declared above store, which is constructed from it.
    std::wstring target = fresh_target();
    CredentialManagerStore store{target};
};

TEST_F(CredentialManagerStoreTest, NothingSavedIsNoTokenAndDeletingNothingSucceeds)
{
    // The result has two layers: the outer one says whether reading worked, the inner one whether
    // a token is there. An absent entry is a success without a token.
    auto loaded = store.load_refresh_token();
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_FALSE(*loaded);
    EXPECT_TRUE(store.delete_refresh_token());
}

TEST_F(CredentialManagerStoreTest, TokensRoundTripAndReplaceEachOther)
{
    // Nothing is deleted between the passes, so each save must replace the token before it. The
    // second token has characters outside the basic plane, which take surrogate pairs in UTF-16.
    for (const std::string& token : std::vector<std::string>{"v1.refresh-token", "โทเค็นภาษาไทย 𝄞 emoji 🙂", std::string(2000, 'x')}) {
        ASSERT_TRUE(store.save_refresh_token(token));
        auto loaded = store.load_refresh_token();
        ASSERT_TRUE(loaded) << loaded.error();
        EXPECT_EQ(*loaded, token);
    }
    ASSERT_TRUE(store.delete_refresh_token());
    auto after = store.load_refresh_token();
    ASSERT_TRUE(after);
    EXPECT_FALSE(*after);
}

TEST_F(CredentialManagerStoreTest, EntryIsAGenericCredentialWithTheTokenInUtf16)
{
    ASSERT_TRUE(store.save_refresh_token("aไ"));
    auto entry = read_raw(target);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(entry->persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
    EXPECT_EQ(entry->user, L"refresh_token");
    // Little-endian UTF-16 without a terminating NUL: "a" U+0E44.
    EXPECT_EQ(entry->blob, (std::vector<unsigned char>{0x61, 0x00, 0x44, 0x0E}));
}

TEST_F(CredentialManagerStoreTest, BlobsThatAreNotUtf16AreStoreFailures)
{
    const std::vector<std::vector<unsigned char>> broken = {
        {0x61, 0x00, 0x62},             // odd length
        {0x3D, 0xD8, 0x61, 0x00},       // high surrogate without its pair
        {0x00, 0xDC},                   // low surrogate alone
    };
    for (const auto& blob : broken) {
        // Written past the store, which takes tokens as text. In little-endian order 3D D8 is the
        // unit D83D, which must be followed by a low surrogate but meets 0061.
        ASSERT_TRUE(write_raw(target, blob));
        auto loaded = store.load_refresh_token();
        EXPECT_FALSE(loaded) << "a broken blob of " << blob.size() << " bytes was read as a token";
    }
}

// Uses the default constructor and so the program's own fixed entry name, not a fresh one. There
// is no fixture to tidy up, so the test deletes the entry itself.
TEST(CredentialManagerStoreName, TheProgramsEntryIsNamedAfterAccountAndService)
{
    CredentialManagerStore program_store;
    ASSERT_TRUE(program_store.save_refresh_token("named"));
    auto entry = read_raw(L"refresh_token.com.gx.mgr");
    EXPECT_TRUE(entry);
    EXPECT_TRUE(program_store.delete_refresh_token());
}

} // namespace
} // namespace gx::platform
