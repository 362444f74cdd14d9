/*
 * Checks an address before handing it to the Windows shell, which can also start programs and open
 * files: open_in_browser goes on only when is_web_address finds no blanks, control characters or
 * double quotes, an http or https scheme, and a host.
 */
#include "platform/windows/browser.h"

#include "platform/windows/system_message.h"
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <shellapi.h>
#include <winhttp.h>

namespace gx::platform::windows {

bool is_web_address(const std::string& url)
{
    std::wstring wide = to_wide(url);
    // Anything the shell would read as a command line or a file stays out.
    for (wchar_t c : wide)
        if (c <= L' ' || c == L'"' || c == 0x7f)
            return false;
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    // A length of -1 beside a null pointer asks WinHttpCrackUrl to point into the given string and
    // report that part's length; left at 0, the host length tested below would not be filled in.
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts))
        return false;
    return (parts.nScheme == INTERNET_SCHEME_HTTP || parts.nScheme == INTERNET_SCHEME_HTTPS) &&
           parts.dwHostNameLength > 0;
}

std::expected<void, std::string> open_in_browser(const std::string& url)
{
    if (!is_web_address(url))
        return std::unexpected(std::string("not a web address"));
    auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", to_wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32.
    if (result <= 32)
        return std::unexpected(system_message(GetLastError()));
    return {};
}

} // namespace gx::platform::windows
