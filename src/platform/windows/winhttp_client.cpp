// The shared HTTP client on WinHTTP: system TLS, certificate roots and proxy.
//
// WinHTTP cannot be relied on to stop a waiting call when its handle is closed from
// another thread, so each transfer runs on a worker of its own. The caller waits for
// the worker, its cancel token or its time limit, whichever comes first, and answers at
// once; an abandoned worker ends by itself when its transfer finishes or times out.

#include "http/http_client.h"

#include "http/receiver.h"
#include "platform/windows/wide_text.h"

#include <windows.h>
#include <winhttp.h>

#include <charconv>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace gx::http {

namespace {

constexpr DWORD read_buffer_bytes = 64 * 1024;

struct HandleClose {
    void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleClose>;

std::string failure_text(const char* step, DWORD code)
{
    return std::string("WinHTTP ") + step + " failed (" + std::to_string(code) + ")";
}

/// What the caller and the worker of one transfer share.
struct Transfer {
    Transfer(std::optional<std::uint64_t> cap, const runtime::Clock& clock) : receiver(cap, clock) {}

    std::mutex mutex;
    std::condition_variable changed;
    /// Touched by the worker only while the caller still waits (under `mutex`).
    Receiver receiver;
    bool abandoned = false;
    bool done = false;
    /// Set with `done` when the transfer failed before its end.
    std::optional<std::string> failure;
    bool incomplete_body = false;
};

/// The parts of an address WinHTTP needs, or why it cannot be fetched.
struct Target {
    std::wstring host;
    std::wstring path;
    INTERNET_PORT port = 0;
    bool secure = false;
};

std::expected<Target, std::string> crack(const std::string& url)
{
    std::wstring wide = platform::windows::to_wide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (wide.empty() || !WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts))
        return std::unexpected(failure_text("address", GetLastError()));
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
        return std::unexpected(std::string("only http and https addresses are fetched"));
    Target target;
    target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    target.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    target.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (target.path.empty())
        target.path = L"/";
    target.port = parts.nPort;
    target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    return target;
}

std::wstring header_block(const Request& request)
{
    std::string block;
    for (const auto& header : request.headers)
        block += header.name + ": " + header.value + "\r\n";
    return platform::windows::to_wide(block);
}

bool set_dword(HINTERNET handle, DWORD option, DWORD value)
{
    return WinHttpSetOption(handle, option, &value, sizeof(value)) != FALSE;
}

/// The raw header block of the final answer, handed to the receiver line by line.
bool take_head(HINTERNET request, Transfer& transfer)
{
    DWORD bytes = 0;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr, nullptr, &bytes, nullptr);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    std::wstring wide(bytes / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr, wide.data(), &bytes, nullptr))
        return false;
    wide.resize(bytes / sizeof(wchar_t));
    std::string block = platform::windows::to_utf8(wide);

    std::scoped_lock guard(transfer.mutex);
    if (transfer.abandoned)
        return false;
    std::size_t at = 0;
    bool go_on = true;
    while (go_on && at < block.size()) {
        std::size_t end = block.find("\r\n", at);
        if (end == std::string::npos)
            end = block.size();
        std::string_view line(block.data() + at, end - at);
        at = end + 2;
        if (line.empty())
            break;
        go_on = transfer.receiver.take_header_line(line);
    }
    return go_on && transfer.receiver.take_header_line("") && transfer.receiver.head_complete();
}

/// Reads the body to its end, or until the cap, a failure or the caller gives up.
void take_body(HINTERNET request, Transfer& transfer)
{
    std::string buffer(read_buffer_bytes, '\0');
    std::uint64_t received = 0;
    for (;;) {
        DWORD read = 0;
        if (!WinHttpReadData(request, buffer.data(), read_buffer_bytes, &read)) {
            std::scoped_lock guard(transfer.mutex);
            transfer.failure = failure_text("reading the answer", GetLastError());
            return;
        }
        std::scoped_lock guard(transfer.mutex);
        if (transfer.abandoned)
            return;
        if (read == 0) {
            // WinHTTP ends a body cut short by the peer like a whole one: count it.
            auto announced = first_header(transfer.receiver.head().headers, "Content-Length");
            std::uint64_t length = 0;
            if (announced && std::from_chars(announced->data(), announced->data() + announced->size(), length).ec ==
                                 std::errc() && length != received)
                transfer.incomplete_body = true;
            return;
        }
        received += read;
        if (!transfer.receiver.take_body_piece(std::string_view(buffer.data(), read)))
            return;
    }
}

void run(std::shared_ptr<void> session, Request request, Target target, runtime::Millis total,
         std::optional<runtime::Millis> connect, std::shared_ptr<Transfer> transfer)
{
    auto finish = [&](std::optional<std::string> failure) {
        std::scoped_lock guard(transfer->mutex);
        if (failure && !transfer->failure)
            transfer->failure = std::move(failure);
        transfer->done = true;
        transfer->changed.notify_all();
    };

    Handle connection(WinHttpConnect(session.get(), target.host.c_str(), target.port, 0));
    if (!connection)
        return finish(failure_text("connect", GetLastError()));
    const wchar_t* verb = request.method == Method::Post ? L"POST" : L"GET";
    Handle handle(WinHttpOpenRequest(connection.get(), verb, target.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, target.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!handle)
        return finish(failure_text("open request", GetLastError()));
    HINTERNET raw = handle.get();

    const auto total_ms = static_cast<int>(total.count());
    const auto connect_ms = static_cast<int>(connect.value_or(total).count());
    bool ok = WinHttpSetTimeouts(raw, connect_ms, connect_ms, total_ms, total_ms) &&
              // The only limit that ends a wait for the answer's head everywhere.
              set_dword(raw, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, static_cast<DWORD>(total_ms)) &&
              set_dword(raw, WINHTTP_OPTION_DISABLE_FEATURE, WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS) &&
              set_dword(raw, WINHTTP_OPTION_AUTOLOGON_POLICY, WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH);
    if (!ok)
        return finish(failure_text("set options", GetLastError()));

    std::wstring headers = header_block(request);
    auto* body = request.body.empty() ? nullptr : static_cast<void*>(request.body.data());
    const auto body_size = static_cast<DWORD>(request.body.size());
    if (!WinHttpSendRequest(raw, headers.empty() ? nullptr : headers.c_str(), static_cast<DWORD>(headers.size()), body,
                            body_size, body_size, 0))
        return finish(failure_text("send", GetLastError()));
    if (!WinHttpReceiveResponse(raw, nullptr))
        return finish(failure_text("receive", GetLastError()));
    if (!take_head(raw, *transfer))
        return finish(std::string("the answer's head could not be read"));
    take_body(raw, *transfer);
    finish(std::nullopt);
}

} // namespace

struct HttpClient::Shared {
    /// The WinHTTP session; workers keep it open while they run.
    std::shared_ptr<void> session;
};

std::expected<std::unique_ptr<HttpClient>, std::string> HttpClient::create(ClientLimits limits,
                                                                         const runtime::Clock& clock)
{
    HINTERNET raw = WinHttpOpen(L"glyphix", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, 0);
    if (!raw)
        return std::unexpected(failure_text("open", GetLastError()));
    auto shared = std::make_unique<Shared>();
    shared->session = std::shared_ptr<void>(raw, HandleClose{});
    if (!set_dword(raw, WINHTTP_OPTION_REDIRECT_POLICY, WINHTTP_OPTION_REDIRECT_POLICY_NEVER))
        return std::unexpected(failure_text("redirect policy", GetLastError()));
    return std::unique_ptr<HttpClient>(new HttpClient(limits, clock, std::move(shared)));
}

HttpClient::HttpClient(ClientLimits limits, const runtime::Clock& clock, std::unique_ptr<Shared> shared)
    : limits_(limits), clock_(clock), shared_(std::move(shared))
{
}

HttpClient::~HttpClient() = default;

std::expected<Response, TransportError> HttpClient::send(const Request& request, const runtime::CancelToken& cancel) const
{
    // A caller that has already given up sends nothing.
    if (cancel.is_cancelled())
        return std::unexpected(TransportError{TransportError::Kind::Cancelled, "cancelled", std::nullopt});
    auto target = crack(request.url);
    if (!target)
        return std::unexpected(TransportError{TransportError::Kind::NoAnswer, target.error(), std::nullopt});

    auto total = request.total_limit.value_or(limits_.total);
    auto transfer = std::make_shared<Transfer>(request.max_body_bytes, clock_);
    try {
        std::thread(run, shared_->session, request, std::move(*target), total, limits_.connect, transfer).detach();
    } catch (const std::system_error& error) {
        return std::unexpected(TransportError{TransportError::Kind::NoAnswer, error.what(), std::nullopt});
    }

    // Registered before the lock is taken: an already cancelled token calls back at once.
    auto wake = cancel.on_cancel([&transfer] {
        std::scoped_lock guard(transfer->mutex);
        transfer->changed.notify_all();
    });
    std::unique_lock lock(transfer->mutex);
    bool finished = transfer->changed.wait_for(lock, total, [&] { return transfer->done || cancel.is_cancelled(); });
    transfer->abandoned = true;
    Receiver& receiver = transfer->receiver;

    if (cancel.is_cancelled() && !transfer->done)
        return std::unexpected(receiver.failure(TransportError::Kind::Cancelled, "cancelled"));
    if (receiver.too_large())
        return std::unexpected(receiver.failure(TransportError::Kind::TooLarge, "answer body above the cap"));
    if (!finished || transfer->failure || transfer->incomplete_body || !receiver.head_complete()) {
        std::string detail = !finished               ? std::string("time limit reached")
                             : transfer->failure      ? *transfer->failure
                             : transfer->incomplete_body ? std::string("the answer ended before its announced length")
                                                         : std::string("no answer");
        auto kind = receiver.head_complete() ? TransportError::Kind::BodyRead : TransportError::Kind::NoAnswer;
        return std::unexpected(receiver.failure(kind, std::move(detail)));
    }
    const ResponseHead& head = receiver.head();
    return Response{head.status, head.headers, receiver.take_body(), head.received_at_unix};
}

} // namespace gx::http
