/*
 * Supplies the Windows side of the desktop: the credential store, the font system, the WebView2
 * window, binary standard streams and the report of a failed start. open_window looks for the
 * WebView2 runtime first, so a machine without it gets a readable message instead of a shell.
 */
#include "platform/desktop.h"

#include "platform/windows/credential_manager_store.h"
#include "platform/windows/gdi_font_system.h"
#include "platform/windows/webview2_runtime.h"
#include "platform/windows/webview2_shell.h"
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace gx::platform {

Desktop open_desktop()
{
    return {
        .credentials = std::make_unique<CredentialManagerStore>(),
        .fonts = std::make_unique<GdiFontSystem>(),
    };
}

std::expected<std::unique_ptr<WindowShell>, std::string> open_window(std::string web_url)
{
    if (!windows::webview2_runtime_version())
        return std::unexpected("เปิดหน้าต่างไม่ได้: เครื่องนี้ยังไม่มี Microsoft Edge WebView2 Runtime "
                               "ติดตั้งได้จาก https://go.microsoft.com/fwlink/p/?LinkId=2124703 "
                               "แล้วเปิด glyphix อีกครั้ง");
    // Only the exact value 1 turns the tools on; an unset variable gives null, which must be ruled
    // out before a string_view is built from it.
    const char* tools = std::getenv("GLYPHIX_DEVTOOLS");
    return std::make_unique<windows::WebView2Shell>(windows::WebView2ShellOptions{
        .web_url = std::move(web_url),
        .developer_tools = tools && std::string_view(tools) == "1",
    });
}

void use_binary_stdio()
{
    // In text mode the C runtime would write each line feed as two bytes and take Ctrl+Z in the
    // input as its end.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

void report_start_failure(const std::string& text)
{
    std::fprintf(stderr, "glyphix: %s\n", text.c_str());
    // A start from the Start menu has no console to show standard error.
    if (GetConsoleWindow() == nullptr)
        MessageBoxW(nullptr, windows::to_wide(text).c_str(), L"glyphix Font Manager", MB_OK | MB_ICONERROR);
}

} // namespace gx::platform
