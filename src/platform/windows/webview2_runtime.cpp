/*
 * Asks the WebView2 loader which runtime is installed and passes on its version; a failed call or
 * a null or empty string gives no value.
 */
#include "platform/windows/webview2_runtime.h"

#include "platform/windows/wide_text.h"

#include <windows.h>

#include <WebView2.h>

namespace gx::platform::windows {

std::optional<std::string> webview2_runtime_version()
{
    LPWSTR version = nullptr;
    const HRESULT result = GetAvailableCoreWebView2BrowserVersionString(nullptr, &version);
    std::optional<std::string> found;
    if (SUCCEEDED(result) && version && *version)
        found = to_utf8(version);
    CoTaskMemFree(version);
    return found;
}

} // namespace gx::platform::windows
