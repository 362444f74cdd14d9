/*
 * Keeps one token as a generic credential in the Windows Credential Manager. Saving turns the
 * UTF-8 token into UTF-16 bytes, and loading checks those bytes before turning them back. Loading,
 * saving and deleting find the entry by the same target_, and a missing entry is a normal result
 * for loading and deleting, not an error.
 */
#include "platform/windows/credential_manager_store.h"

#include "platform/folders.h"
#include "platform/windows/system_message.h"
#include "platform/windows/wide_text.h"

#include <windows.h>
#include <wincred.h>

namespace gx::platform {

namespace {

// Serves both as the user name and as the first part of the default target, so a changed value
// would no longer find entries saved before.
constexpr wchar_t account_name[] = L"refresh_token";
constexpr wchar_t comment[] = L"glyphix Font Manager credential store 1";

std::wstring default_target()
{
    return std::wstring(account_name) + L"." + windows::to_wide(app_identifier);
}

/// The blob as UTF-16 text; none when its length is odd or a surrogate is unpaired.
std::optional<std::wstring> blob_text(const BYTE* blob, DWORD size)
{
    if (size % 2 != 0)
        return std::nullopt;
    std::wstring text(size / 2, L'\0');
    // Low byte first, the order save_refresh_token writes: the bytes 41 0E give 0x0E41.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<wchar_t>(blob[2 * i] | (blob[2 * i + 1] << 8));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate needs a low one right after it: D83D DE00 passes and the index
            // skips the pair, while D83D at the end or before 0041 rejects the whole blob.
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return std::nullopt;
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        }
    }
    return text;
}

} // namespace

CredentialManagerStore::CredentialManagerStore() : target_(default_target()) {}

CredentialManagerStore::CredentialManagerStore(std::wstring target) : target_(std::move(target)) {}

std::expected<std::optional<std::string>, std::string> CredentialManagerStore::load_refresh_token()
{
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target_.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        DWORD code = GetLastError();
        if (code == ERROR_NOT_FOUND)
            return std::optional<std::string>();
        return std::unexpected(windows::system_message(code));
    }
    auto text = blob_text(credential->CredentialBlob, credential->CredentialBlobSize);
    // The text is already a copy of its own, so the credential is freed here, ahead of both
    // returns; its blob must not be read after this.
    CredFree(credential);
    if (!text)
        return std::unexpected(std::string("the saved entry is not UTF-16 text"));
    return std::optional<std::string>(windows::to_utf8(*text));
}

std::expected<void, std::string> CredentialManagerStore::save_refresh_token(const std::string& token)
{
    std::wstring text = windows::to_wide(token);
    std::string blob;
    blob.reserve(text.size() * 2);
    for (wchar_t unit : text) {
        blob.push_back(static_cast<char>(unit & 0xFF));
        blob.push_back(static_cast<char>((unit >> 8) & 0xFF));
    }
    // CREDENTIALW takes pointers to non-const text, so the constants are copied; these copies and
    // the blob must live until CredWriteW returns.
    std::wstring user(account_name);
    std::wstring note(comment);
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.Flags = 0;
    credential.TargetName = target_.data();
    credential.UserName = user.data();
    credential.Comment = note.data();
    credential.Persist = CRED_PERSIST_ENTERPRISE;
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    if (!CredWriteW(&credential, 0))
        return std::unexpected(windows::system_message(GetLastError()));
    return {};
}

std::expected<void, std::string> CredentialManagerStore::delete_refresh_token()
{
    if (!CredDeleteW(target_.c_str(), CRED_TYPE_GENERIC, 0)) {
        DWORD code = GetLastError();
        // Deleting what is not there counts as done, so the call can be repeated.
        if (code == ERROR_NOT_FOUND)
            return {};
        return std::unexpected(windows::system_message(code));
    }
    return {};
}

} // namespace gx::platform
