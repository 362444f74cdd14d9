/*
 * Turns a Win32 error code into one line of UTF-8: Windows allocates the text, trailing line
 * breaks and spaces are cut, and the code follows in brackets.
 */
#include "platform/windows/system_message.h"

#include "platform/windows/wide_text.h"

#include <windows.h>

namespace gx::platform::windows {

std::string system_message(unsigned long code)
{
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    std::string utf8 = to_utf8(message);
    // A code the system has no text for still gives a readable result, "error" followed by the
    // number.
    return (utf8.empty() ? std::string("error") : utf8) + " (" + std::to_string(code) + ")";
}

} // namespace gx::platform::windows
