/*
 * Runs the desktop window as one message loop: run claims the session's single instance, creates
 * the window, lets the program set itself up and starts WebView2 through a chain of callbacks
 * ending in the first navigation. Requests are answered from page_file, and the page's JSON
 * messages go through on_message to ShellEvents. Replies and snapshots return through dispatch,
 * which queues work under a mutex and posts a message, so WebView2 is used on the window's thread.
 * Ending goes through Running::end_loop, which destroys the window; WM_DESTROY then posts the quit
 * that lets run clean up and return.
 */
#include "platform/windows/webview2_shell.h"

#include "base/json_text.h"
#include "platform/desktop.h"
#include "platform/folders.h"
#include "platform/page_policy.h"
#include "platform/page_document.h"
#include "platform/shell_envelope.h"
#include "platform/windows/browser.h"
#include "platform/windows/com_handler.h"
#include "platform/windows/page_files.h"
#include "platform/windows/single_instance.h"
#include "platform/windows/wide_text.h"

#include <WebView2.h>
#include <shlwapi.h>

#include <cstdio>
#include <string_view>

namespace gx::platform::windows {

using Microsoft::WRL::ComPtr;

namespace {

// A second start looks for the running window by this class name, so registration and hand-over
// have to use the same one.
constexpr const wchar_t* window_class = L"com.gx.mgr.main";
constexpr const wchar_t* window_title = L"glyphix | Font Manager";
// Sizes are for 96 dpi and are scaled where used: at 120 dpi the 1000 by 720 window is created as
// 1250 by 900.
constexpr int window_width = 1000;
constexpr int window_height = 720;
constexpr int window_min_width = 900;
constexpr int window_min_height = 600;

/// The page's own origin: served from the resources, never from the network (.invalid
/// names resolve nowhere).
constexpr std::wstring_view page_origin = L"https://app.glyphix.invalid";
// Has to lie under page_origin, or the NavigationStarting handler would cancel the program's own
// first navigation.
constexpr const wchar_t* page_start_url = L"https://app.glyphix.invalid/index.html";

// Posted to the window to bring work onto its thread. The end-loop message carries the exit code
// in wparam; the other two carry nothing.
constexpr UINT run_queued_message = WM_APP + 1;
constexpr UINT end_loop_message = WM_APP + 2;
constexpr UINT exit_request_message = WM_APP + 3;

bool is_page_address(std::wstring_view uri)
{
    return uri.starts_with(page_origin) && uri.size() > page_origin.size() && uri[page_origin.size()] == L'/';
}

/// The path of a page address, without its query or fragment.
std::string page_path(std::wstring_view uri)
{
    // The address must have passed is_page_address: substr throws when the text is shorter than
    // the origin.
    std::wstring_view path = uri.substr(page_origin.size());
    // "/index.html?x=1#a" becomes "/index.html"; with neither mark present find_first_of gives
    // npos and the whole path stays.
    path = path.substr(0, path.find_first_of(L"?#"));
    return to_utf8(path);
}

/// Text WebView2 hands over, freed once copied.
std::wstring take(LPWSTR text)
{
    std::wstring copy = text ? text : L"";
    CoTaskMemFree(text);
    return copy;
}

// Asks an object for a newer interface. A null object or an installed runtime without that
// interface gives an empty pointer, so callers test the result and skip the setting.
template <class Interface>
ComPtr<Interface> query(IUnknown* object, const IID& iid)
{
    ComPtr<Interface> found;
    if (object)
        object->QueryInterface(iid, reinterpret_cast<void**>(found.GetAddressOf()));
    return found;
}

std::string hresult_text(HRESULT result)
{
    // "0x", eight digits and the terminator take 11 of the 16 places; E_FAIL reads 0x80004005.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

/// Web addresses from the page (links, window.open) open in the browser; the page stays.
void open_outside(const std::wstring& uri)
{
    if (auto opened = open_in_browser(to_utf8(uri)); !opened)
        std::fprintf(stderr, "window: not opened in the browser: %s\n", opened.error().c_str());
}

/// The shell whose window the console's Ctrl+C reaches (the handler has no user data).
std::atomic<WebView2Shell*> console_shell{nullptr};

} // namespace

// Lives from just before the window is created until run has left its loop. The WebView2 callbacks
// capture its address, so it must not move or go while the controller is open.
struct WebView2Shell::Running {
    WebView2Shell& shell;
    ShellEvents& events;
    // The window thread's own copy of the handle; other threads read the shell's atomic window_
    // instead. Both are cleared in WM_DESTROY.
    HWND window = nullptr;
    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> view;
    // True once on_setup has succeeded. Until then the program is not asked about closing or exit
    // nor told of focus, and on_final_exit is skipped.
    bool set_up = false;
    // Set by end_loop or fail and not cleared again; late callbacks test it and return without
    // starting anything new.
    bool ending = false;
    int exit_code = 0;
    /// What the page's document has had: whether it asked for the state, and its rows.
    PageDocument document;

    Running(WebView2Shell& shell_, ShellEvents& events_) : shell(shell_), events(events_) {}

    // The first call that finds a window decides the exit code. WM_DESTROY clears the handle
    // inside DestroyWindow, so a later call returns at the top and changes nothing.
    void end_loop(int code)
    {
        if (!window)
            return;
        ending = true;
        exit_code = code;
        if (window)
            DestroyWindow(window); // WM_DESTROY ends the loop
    }

    /// A request from outside to end the loop (window closed, session ending, Ctrl+C).
    void request_exit()
    {
        if (ending)
            return;
        if (!set_up) {
            end_loop(0);
            return;
        }
        // With any other answer the loop keeps running, and the program ends it later through
        // exit_loop.
        if (events.on_exit_requested() == ExitDecision::LetThrough)
            end_loop(0);
    }

    /// The window cannot show the page: the member is told, and the program ends.
    /// Called from inside WebView2's own callbacks, so the window goes once they return.
    void fail(const std::string& what, HRESULT result)
    {
        if (ending)
            return;
        // Set before the report, so a second failure or a late callback cannot report again. The
        // posted 1 becomes the exit code.
        ending = true;
        PostMessageW(window, end_loop_message, 1, 0);
        report_start_failure("เปิดหน้าต่างไม่ได้: " + what + " (" + hresult_text(result) + ")");
    }

    // The text must be valid JSON, as WebView2 parses it for the page. Before the controller is
    // ready and after WM_DESTROY there is no view, and the message is dropped.
    void send(const std::string& json)
    {
        if (view)
            view->PostWebMessageAsJson(to_wide(json).c_str());
    }

    // The WebView2 area does not follow its parent's size by itself. WM_SIZE can come before the
    // controller exists, which is why on_controller calls this once more.
    void fit_page()
    {
        RECT bounds{};
        GetClientRect(window, &bounds);
        if (controller)
            controller->put_Bounds(bounds);
    }

    // Keys go to the page only while the focus is inside WebView2; the frame window passes its own
    // focus on through here.
    void focus_page()
    {
        if (controller)
            controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    }

    void start_page();
    void on_controller(ICoreWebView2Controller* made);
    void configure(ICoreWebView2Settings* settings) const;
    void serve(ICoreWebView2WebResourceRequestedEventArgs* args) const;
    void on_message(ICoreWebView2WebMessageReceivedEventArgs* args);
};

// Both creation calls return at once and finish in callbacks delivered by the message loop:
// environment, then controller, then on_controller. Failure at any of these steps goes to fail.
void WebView2Shell::Running::start_page()
{
    // The browser's profile lives with the member's data, not beside the program.
    std::wstring profile;
    if (auto data = data_folder())
        profile = (*data / "WebView2").wstring();
    auto created = handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [this](HRESULT result, ICoreWebView2Environment* made) -> HRESULT {
            // The window may have gone while WebView2 was starting; making a controller for it
            // then would have no parent.
            if (ending)
                return S_OK;
            if (FAILED(result) || !made) {
                fail("เริ่ม WebView2 ไม่ได้", result);
                return S_OK;
            }
            environment = made;
            auto controller_made = handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                [this](HRESULT outcome, ICoreWebView2Controller* made_controller) -> HRESULT {
                    if (ending)
                        return S_OK;
                    if (FAILED(outcome) || !made_controller) {
                        fail("สร้างหน้าต่าง WebView2 ไม่ได้", outcome);
                        return S_OK;
                    }
                    on_controller(made_controller);
                    return S_OK;
                });
            if (HRESULT asked = environment->CreateCoreWebView2Controller(window, controller_made.Get()); FAILED(asked))
                fail("สร้างหน้าต่าง WebView2 ไม่ได้", asked);
            return S_OK;
        });
    // The null first argument picks the installed runtime. Without a data folder the profile is
    // null as well, and WebView2 uses its default place.
    HRESULT asked = CreateCoreWebView2EnvironmentWithOptions(nullptr, profile.empty() ? nullptr : profile.c_str(),
                                                             nullptr, created.Get());
    if (FAILED(asked))
        fail("เริ่ม WebView2 ไม่ได้", asked);
}

void WebView2Shell::Running::configure(ICoreWebView2Settings* settings) const
{
    // One switch governs the developer tools, the context menu and the browser's accelerator keys,
    // so they are on or off together.
    const BOOL tools = shell.options_.developer_tools ? TRUE : FALSE;
    settings->put_IsScriptEnabled(TRUE);
    settings->put_IsWebMessageEnabled(TRUE);
    // The page gets no native objects; it reaches the program by web messages, which on_message
    // checks.
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_AreDevToolsEnabled(tools);
    settings->put_AreDefaultContextMenusEnabled(tools);
    // Reload, find, print and the like belong to a browser; the page's own keys still arrive.
    if (auto third = query<ICoreWebView2Settings3>(settings, IID_ICoreWebView2Settings3))
        third->put_AreBrowserAcceleratorKeysEnabled(tools);
    // The password is the member's to keep; the browser does not save or offer it.
    if (auto fourth = query<ICoreWebView2Settings4>(settings, IID_ICoreWebView2Settings4)) {
        fourth->put_IsPasswordAutosaveEnabled(FALSE);
        fourth->put_IsGeneralAutofillEnabled(FALSE);
    }
}

// Order counts here: settings and handlers are in place before the scripts are registered, and the
// navigation waits for the bridge script, so the first document already meets all of them.
void WebView2Shell::Running::on_controller(ICoreWebView2Controller* made)
{
    controller = made;
    controller->get_CoreWebView2(view.GetAddressOf());
    // Opaque white, like the window class's brush, so the area keeps one colour until the page
    // paints.
    if (auto second = query<ICoreWebView2Controller2>(controller.Get(), IID_ICoreWebView2Controller2))
        second->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, 255, 255, 255});
    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(view->get_Settings(settings.GetAddressOf())))
        configure(settings.Get());
    fit_page();

    // One token serves all the registrations because none is removed singly; closing the
    // controller in WM_DESTROY ends them together.
    EventRegistrationToken token{};
    // WebResourceRequested fires only for addresses matching a filter; "*" brings foreign
    // addresses to serve as well, where they get a 404.
    view->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    view->add_WebResourceRequested(
        handler<ICoreWebView2WebResourceRequestedEventHandler>(
            IID_ICoreWebView2WebResourceRequestedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
                serve(args);
                return S_OK;
            })
            .Get(),
        &token);
    view->add_WebMessageReceived(
        handler<ICoreWebView2WebMessageReceivedEventHandler>(
            IID_ICoreWebView2WebMessageReceivedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
                on_message(args);
                return S_OK;
            })
            .Get(),
        &token);
    view->add_NavigationStarting(
        handler<ICoreWebView2NavigationStartingEventHandler>(
            IID_ICoreWebView2NavigationStartingEventHandler,
            [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
                LPWSTR raw = nullptr;
                args->get_Uri(&raw);
                std::wstring uri = take(raw);
                if (is_page_address(uri))
                    return S_OK;
                // The navigation is cancelled first, whatever follows. One the member started
                // opens in the browser; one begun by script alone is dropped.
                args->put_Cancel(TRUE);
                BOOL by_member = FALSE;
                args->get_IsUserInitiated(&by_member);
                if (by_member)
                    open_outside(uri);
                return S_OK;
            })
            .Get(),
        &token);
    view->add_NewWindowRequested(
        handler<ICoreWebView2NewWindowRequestedEventHandler>(
            IID_ICoreWebView2NewWindowRequestedEventHandler,
            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
                args->put_Handled(TRUE); // the page gets no window of its own
                LPWSTR raw = nullptr;
                args->get_Uri(&raw);
                std::wstring uri = take(raw);
                BOOL by_member = FALSE;
                args->get_IsUserInitiated(&by_member);
                if (by_member)
                    open_outside(uri);
                return S_OK;
            })
            .Get(),
        &token);
    view->add_ProcessFailed(
        handler<ICoreWebView2ProcessFailedEventHandler>(
            IID_ICoreWebView2ProcessFailedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
                COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                args->get_ProcessFailedKind(&kind);
                // Without the browser process the view is dead, so the program ends. A lost page
                // process is replaced by reloading; other kinds are left to WebView2.
                if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED)
                    fail("WebView2 หยุดทำงาน", E_FAIL);
                else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED && view)
                    view->Reload();
                return S_OK;
            })
            .Get(),
        &token);
    // While the page has the focus, keys go to WebView2 and not to the window procedure, so the
    // closing shortcuts are caught here.
    controller->add_AcceleratorKeyPressed(
        handler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
            IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
            [this](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) -> HRESULT {
                COREWEBVIEW2_KEY_EVENT_KIND kind{};
                UINT key = 0;
                args->get_KeyEventKind(&kind);
                args->get_VirtualKey(&key);
                // Ctrl+W and Ctrl+Q close the window, as on the other desktops.
                if (kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && (key == 'W' || key == 'Q') &&
                    GetKeyState(VK_CONTROL) < 0) {
                    args->put_Handled(TRUE);
                    // Posting WM_CLOSE takes the same path as the close button, so the program is
                    // still asked whether the window may go.
                    PostMessageW(window, WM_CLOSE, 0, 0);
                }
                return S_OK;
            })
            .Get(),
        &token);
    // Tab past the page's last control (or Shift+Tab before its first) has nowhere else to
    // go in this window: it comes back round into the page.
    controller->add_MoveFocusRequested(
        handler<ICoreWebView2MoveFocusRequestedEventHandler>(
            IID_ICoreWebView2MoveFocusRequestedEventHandler,
            [this](ICoreWebView2Controller*, ICoreWebView2MoveFocusRequestedEventArgs* args) -> HRESULT {
                COREWEBVIEW2_MOVE_FOCUS_REASON reason{};
                args->get_Reason(&reason);
                args->put_Handled(TRUE);
                // Handing the same reason back keeps the direction: Tab enters at the page's first
                // control, Shift+Tab at its last.
                controller->MoveFocus(reason);
                return S_OK;
            })
            .Get(),
        &token);

    // window.gxSettings, then the bridge, before any script of the page; the page only
    // once both are in place.
    view->AddScriptToExecuteOnDocumentCreated(to_wide(page_settings_script(shell.options_.web_url)).c_str(),
                                              nullptr);
    view->AddScriptToExecuteOnDocumentCreated(
        to_wide(page_bridge_script()).c_str(),
        handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
            IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
            [this](HRESULT result, LPCWSTR) -> HRESULT {
                if (ending)
                    return S_OK;
                if (FAILED(result)) {
                    fail("เตรียมหน้าของแอปไม่ได้", result);
                    return S_OK;
                }
                view->Navigate(page_start_url);
                // The window was usually activated before the controller existed, when focus_page
                // could do nothing, so the focus is set again here.
                focus_page();
                return S_OK;
            })
            .Get());
}

// Answers a request with a page file or an empty 404. Giving foreign addresses a response too is
// what keeps them from going out to the network.
void WebView2Shell::Running::serve(ICoreWebView2WebResourceRequestedEventArgs* args) const
{
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.GetAddressOf())))
        return;
    LPWSTR raw = nullptr;
    request->get_Uri(&raw);
    std::wstring uri = take(raw);

    // Every request passes here; only the page's own files are answered with content.
    std::optional<PageFile> file;
    if (is_page_address(uri))
        file = page_file(page_path(uri));
    ComPtr<IStream> content;
    std::wstring headers;
    int status = 404;
    const wchar_t* reason = L"Not Found";
    if (file) {
        // SHCreateMemStream copies the bytes and returns a stream that already holds one
        // reference; Attach takes that over without adding another, which would leak.
        content.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(file->bytes.data()),
                                         static_cast<UINT>(file->bytes.size())));
        status = 200;
        reason = L"OK";
        headers = L"Content-Type: " + to_wide(file->content_type) + L"\r\nContent-Security-Policy: " +
                  to_wide(page_content_security_policy) +
                  L"\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store";
    }
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(environment->CreateWebResourceResponse(content.Get(), status, reason, headers.c_str(),
                                                          response.GetAddressOf())))
        args->put_Response(response.Get());
}

// Takes two shapes of message. {"new_document":true} resets what the page is known to have;
// {"id":7,"command":"x","args":...} goes to the program and is answered by
// {"reply":7,"envelope":...}. Anything without an integer id is dropped silently.
void WebView2Shell::Running::on_message(ICoreWebView2WebMessageReceivedEventArgs* args)
{
    // Only the page itself speaks to the program.
    LPWSTR raw = nullptr;
    args->get_Source(&raw);
    if (!is_page_address(take(raw)))
        return;
    raw = nullptr;
    args->get_WebMessageAsJson(&raw);
    // With exceptions off, bad JSON gives a discarded value; it is no object, so the checks below
    // turn it away.
    nlohmann::json message = nlohmann::json::parse(to_utf8(take(raw)), nullptr, false);
    // The bridge of a new document has no rows yet: the next snapshot carries them whole.
    if (message.is_object() && message.contains("new_document") && message["new_document"] == true) {
        document.start_over();
        return;
    }
    if (!message.is_object() || !message.contains("id") || !message["id"].is_number_integer())
        return; // without an id there is nobody to answer
    const auto id = message["id"].get<long long>();

    WebView2Shell& owner = shell;
    // The answer may come long after this call and from another thread. It therefore holds the
    // shell and the id, not Running, and dispatch carries the text to the window's thread, where
    // running_ is tested because the run may be over.
    Responder respond = [&owner, id](ShellReply answer) {
        nlohmann::ordered_json reply = {{"reply", id}, {"envelope", reply_envelope(std::move(answer))}};
        owner.dispatch([&owner, text = base::json_text(reply)] {
            if (owner.running_)
                owner.running_->send(text);
        });
    };
    if (ending) {
        respond(ShellReply::refused("the program is closing"));
        return;
    }
    auto command = message.find("command");
    if (command == message.end() || !command->is_string()) {
        respond(ShellReply::refused("missing command name"));
        return;
    }
    const auto name = command->get<std::string>();
    // A command without arguments reaches the program with JSON null, not with an empty object.
    nlohmann::json command_args = message.contains("args") ? message["args"] : nlohmann::json(nullptr);
    // Noted before the program sees the command, so a snapshot it emits in answer finds the
    // document's request already recorded.
    document.on_command(name);
    events.on_command(name, command_args, std::move(respond));
}

LRESULT CALLBACK WebView2Shell::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // CreateWindowExW passes the shell as its last argument; it is kept in the window's user data
    // for the messages that follow. Messages that come before this one, such as the first
    // WM_GETMINMAXINFO, find no shell and get the default handling.
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
    }
    auto* shell = reinterpret_cast<WebView2Shell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    Running* running = shell ? shell->running_.get() : nullptr;
    if (!running)
        return DefWindowProcW(window, message, wparam, lparam);

    // The number comes from a function at run time, so it cannot be a case label in the switch
    // below.
    if (message == present_message()) {
        // A second start: bring the running window to the front, nothing else.
        if (!running->ending) {
            // SW_RESTORE brings back a minimised window; SW_SHOW also reveals a hidden one and
            // leaves a maximised one maximised.
            ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
            SetForegroundWindow(window);
        }
        return 0;
    }
    switch (message) {
    case run_queued_message:
        shell->run_queued();
        return 0;
    case end_loop_message:
        running->end_loop(static_cast<int>(wparam));
        return 0;
    case exit_request_message:
        running->request_exit();
        return 0;
    case WM_SIZE:
        running->fit_page();
        return 0;
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        const UINT dpi = GetDpiForWindow(window);
        // At 144 dpi the least size is 1350 by 900 pixels, which is 900 by 600 at 96 dpi.
        limits->ptMinTrackSize = {MulDiv(window_min_width, static_cast<int>(dpi), 96),
                                  MulDiv(window_min_height, static_cast<int>(dpi), 96)};
        return 0;
    }
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        // Windows suggests the rectangle that fits the new monitor's scale. The resize leads to
        // WM_SIZE, and so to fit_page.
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wparam) != WA_INACTIVE) {
            running->focus_page();
            if (running->set_up && !running->ending)
                running->events.on_focus();
        }
        return 0;
    case WM_SETFOCUS:
        running->focus_page();
        return 0;
    case WM_CLOSE:
        // Prevent leaves the window as it is. Otherwise it is hidden first and the exit asked for
        // after; if the program holds the exit back, the loop runs on without a visible window.
        if (running->set_up && !running->ending &&
            running->events.on_close_requested() == CloseDecision::Prevent)
            return 0;
        // The window goes; losing it asks to end the loop.
        ShowWindow(window, SW_HIDE);
        running->request_exit();
        return 0;
    case WM_QUERYENDSESSION:
        // The session's end is not held up: the answer is TRUE whatever the program decides, and
        // on_close_requested is not asked.
        running->request_exit();
        return TRUE;
    case WM_DESTROY:
        // The controller is closed while its parent window still exists, then the references go.
        // Clearing both handles stops further posts and makes end_loop a no-op. The quit message's
        // 0 is not the exit code; run returns the one end_loop stored.
        if (running->controller)
            running->controller->Close();
        running->controller.Reset();
        running->view.Reset();
        running->window = nullptr;
        shell->window_ = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

// Windows calls this on a thread of its own, so it reads atomics and posts a message instead of
// calling the program. FALSE, when there is no window to tell, leaves the event to the next
// handler.
BOOL WINAPI WebView2Shell::on_console_event(DWORD)
{
    // Ctrl+C, Ctrl+Break or the console closing: the program decides, as for a closed window.
    WebView2Shell* shell = console_shell;
    HWND window = shell ? shell->window_.load() : nullptr;
    return window && PostMessageW(window, exit_request_message, 0, 0) ? TRUE : FALSE;
}

WebView2Shell::WebView2Shell(WebView2ShellOptions options) : options_(std::move(options)) {}

// Defaulted here and not in the header, because unique_ptr needs the complete Running type to
// delete it.
WebView2Shell::~WebView2Shell() = default;

// Blocks until the window is gone. Returns 0 for a second start, 1 when the window cannot be
// created or on_setup fails, and otherwise the code given to end_loop.
int WebView2Shell::run(ShellEvents& events)
{
    // A local of run, so the name stays claimed until everything below has been torn down.
    SingleInstance instance(L"Local\\com.gx.mgr");
    if (!instance.first()) {
        hand_over_to_running_window(window_class);
        return 0;
    }
    // WebView2 needs a single-threaded apartment with a message loop. The result is kept because
    // only a successful call, S_FALSE included, may be balanced by CoUninitialize.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    WNDCLASSEXW klass{};
    klass.cbSize = sizeof(klass);
    klass.lpfnWndProc = window_procedure;
    klass.hInstance = GetModuleHandleW(nullptr);
    klass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    klass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    klass.lpszClassName = window_class;
    RegisterClassExW(&klass);

    // Made before the window, since CreateWindowExW already sends messages that window_procedure
    // looks up through running_.
    running_ = std::make_unique<Running>(*this, events);
    Running& running = *running_;
    const int dpi = static_cast<int>(GetDpiForSystem());
    HWND window = CreateWindowExW(0, window_class, window_title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                  MulDiv(window_width, dpi, 96), MulDiv(window_height, dpi, 96), nullptr, nullptr,
                                  klass.hInstance, this);
    if (!window) {
        report_start_failure("เปิดหน้าต่างไม่ได้ (" + std::to_string(GetLastError()) + ")");
        running_.reset();
        if (SUCCEEDED(com))
            CoUninitialize();
        return 1;
    }
    running.window = window;
    // Published before the message below is posted. Work queued earlier is run by that message;
    // work queued from now on sees the handle and posts its own, so none is stranded between the
    // two.
    window_ = window;
    loop_running_ = true;
    // Set before the handler is installed and cleared after it is removed, so the handler finds a
    // shell for as long as it can be called.
    console_shell = this;
    SetConsoleCtrlHandler(on_console_event, TRUE);
    // Work dispatched before the loop runs first.
    PostMessageW(window, run_queued_message, 0, 0);
    ShowWindow(window, SW_SHOWDEFAULT);
    UpdateWindow(window);

    if (auto setup = events.on_setup(); !setup) {
        std::fprintf(stderr, "glyphix: %s\n", setup.error().c_str());
        // The window is destroyed before the loop starts; the quit posted by WM_DESTROY makes the
        // loop below end, and the exit code is 1.
        running.end_loop(1);
    } else {
        running.set_up = true;
        running.start_page();
    }

    MSG message;
    // GetMessageW gives 0 for the quit message and -1 on an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    loop_running_ = false;
    SetConsoleCtrlHandler(on_console_event, FALSE);
    console_shell = nullptr;

    // Copied now because running_ is reset before the return.
    const int exit_code = running.exit_code;
    if (running.set_up)
        events.on_final_exit();
    // The remaining WebView2 references have to be released before CoUninitialize closes COM on
    // this thread.
    running.environment.Reset();
    running_.reset();
    if (SUCCEEDED(com))
        CoUninitialize();
    return exit_code;
}

void WebView2Shell::run_queued()
{
    std::deque<std::function<void()>> work;
    {
        std::lock_guard lock(queue_mutex_);
        // Taking the whole queue in one swap lets the work run without the lock, so an item may
        // call dispatch itself; what it adds waits for the next message. A message that finds the
        // queue already emptied does nothing.
        work.swap(queue_);
    }
    for (auto& item : work)
        item();
}

// May be called from any thread; items run in the order they were queued. Without a window the
// work just stays in the queue, and run posts the message for it once the window exists.
void WebView2Shell::dispatch(std::function<void()> work)
{
    {
        std::lock_guard lock(queue_mutex_);
        queue_.push_back(std::move(work));
    }
    if (HWND window = window_)
        PostMessageW(window, run_queued_message, 0, 0);
}

void WebView2Shell::emit_state(std::string snapshot_json)
{
    // The document is consulted when the work runs, not when it is queued, so it reflects the
    // commands and resets handled by then. No value from to_send means nothing is sent.
    dispatch([this, json = std::move(snapshot_json)] {
        if (!running_)
            return;
        // The snapshot is the program's own JSON text: it goes in as a value, not as code.
        auto to_send = running_->document.to_send(json);
        if (!to_send)
            return;
        const auto& [snapshot, row_changes] = *to_send;
        if (row_changes.empty())
            running_->send("{\"state\":" + snapshot + "}");
        else
            running_->send("{\"state\":" + snapshot + ",\"rowChanges\":" + row_changes + "}");
    });
}

void WebView2Shell::hide_windows()
{
    // ShowWindowAsync does not wait for the window's thread, so a caller on another thread is not
    // blocked by a busy loop.
    if (HWND window = window_)
        ShowWindowAsync(window, SW_HIDE);
}

std::expected<void, std::string> WebView2Shell::open_uri(const std::string& url)
{
    return open_in_browser(url);
}

// True means the request was queued, not that the loop has ended. The code travels in wparam and
// is cast back to int, so -1 arrives as -1.
bool WebView2Shell::exit_loop(int exit_code)
{
    HWND window = window_;
    if (!loop_running_ || !window)
        return false;
    return PostMessageW(window, end_loop_message, static_cast<WPARAM>(exit_code), 0) != 0;
}

} // namespace gx::platform::windows
