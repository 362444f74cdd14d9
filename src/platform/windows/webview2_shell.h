#pragma once

#include "platform/window_shell.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace gx::platform::windows {

struct WebView2ShellOptions {
    /// The web site's base address, handed to the page as window.gxSettings.webUrl.
    std::string web_url;
    /// The page's developer tools and context menu (GLYPHIX_DEVTOOLS=1).
    bool developer_tools = false;
};

/// The desktop window on Windows: one top-level window showing the page in WebView2, one
/// instance per session (a second start brings the running window to the front). The page
/// is served from glyphix.exe's resources under a fixed https origin of its own.
class WebView2Shell final : public WindowShell {
public:
    explicit WebView2Shell(WebView2ShellOptions options);
    ~WebView2Shell() override;

    int run(ShellEvents& events) override;
    void dispatch(std::function<void()> work) override;
    void emit_state(std::string snapshot_json) override;
    void hide_windows() override;
    std::expected<void, std::string> open_uri(const std::string& url) override;
    bool exit_loop(int exit_code) override;

    /// The state of one run of the message loop; touched on the window's thread only.
    struct Running;

private:
    friend struct Running;
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static BOOL WINAPI on_console_event(DWORD event);
    void run_queued();

    WebView2ShellOptions options_;
    std::mutex queue_mutex_;
    std::deque<std::function<void()>> queue_;
    std::atomic<HWND> window_{nullptr};
    std::atomic<bool> loop_running_{false};
    std::unique_ptr<Running> running_;
};

} // namespace gx::platform::windows
