/*
 * Sends HTTP requests through libcurl, each one blocking its caller until it ends, fails or is
 * cancelled. `create` sets up libcurl and the state all requests share. `send` builds an easy
 * handle with `prepare`, borrows a multi handle from the idle pool, and drives the transfer in a
 * loop while the Receiver takes in head and body. Afterwards the multi handle goes back to the
 * pool with its open connections, and the outcome becomes a Response or a TransportError.
 */
#include "http/http_client.h"

#include "http/curl_handles.h"
#include "http/receiver.h"

#include <array>
#include <mutex>
#include <vector>

namespace gx::http {

namespace {

// Caps only what is kept, not how many requests run at once: when ten end together, eight multi
// handles stay and two are closed.
constexpr std::size_t idle_multi_handles = 8;
// Longest sleep between two rounds of the transfer loop; socket activity or a wakeup ends it
// sooner.
constexpr int poll_interval_ms = 1000;

// The first result is kept for the life of the process: after a failure, later calls return the
// same error without trying again.
std::expected<void, std::string> init_curl_once()
{
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK)
        return std::unexpected(std::string(curl_easy_strerror(result)));
    return {};
}

} // namespace

/// What every request of the client shares: the DNS cache and TLS sessions (behind
/// locks, as libcurl asks when threads share them) and the idle multi handles, whose
/// connection caches carry open connections from one request to the next.
/// libcurl does not support sharing one connection cache between threads at once,
/// so each transfer owns its multi handle while it runs.
struct HttpClient::Shared {
    curl::Share share;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    std::mutex pool_mutex;
    std::vector<curl::Multi> idle;

    // Static because libcurl calls it as a plain C function; `self` is the Shared given as
    // CURLSHOPT_USERDATA. Each kind of shared data has its own mutex, so a DNS lookup does not
    // wait for TLS session work.
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
    {
        static_cast<Shared*>(self)->locks.at(static_cast<std::size_t>(data)).lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self)
    {
        static_cast<Shared*>(self)->locks.at(static_cast<std::size_t>(data)).unlock();
    }

    // Takes the handle given back last. The result is null when a new one cannot be made, which
    // the caller must check.
    curl::Multi take_multi()
    {
        {
            std::scoped_lock guard(pool_mutex);
            if (!idle.empty()) {
                curl::Multi multi = std::move(idle.back());
                idle.pop_back();
                return multi;
            }
        }
        // Made outside the pool lock, so other requests need not wait for it.
        return curl::Multi(curl_multi_init());
    }

    // With a full pool the handle stays in the parameter and is closed on return, after the guard
    // has let go of the lock.
    void give_back(curl::Multi multi)
    {
        std::scoped_lock guard(pool_mutex);
        if (idle.size() < idle_multi_handles)
            idle.push_back(std::move(multi));
    }
};

std::expected<std::unique_ptr<HttpClient>, std::string> HttpClient::create(ClientLimits limits,
                                                                         const runtime::Clock& clock)
{
    if (auto init = init_curl_once(); !init)
        return std::unexpected(init.error());
    auto shared = std::make_unique<Shared>();
    shared->share.reset(curl_share_init());
    if (!shared->share)
        return std::unexpected(std::string("curl_share_init failed"));
    CURLSH* share = shared->share.get();
    // USERDATA holds the address of the Shared itself, which stays the same when its owning
    // pointer moves into the client.
    if (curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Shared::lock) != CURLSHE_OK ||
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock) != CURLSHE_OK ||
        curl_share_setopt(share, CURLSHOPT_USERDATA, shared.get()) != CURLSHE_OK ||
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK ||
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK)
        return std::unexpected(std::string("curl_share_setopt failed"));
    return std::unique_ptr<HttpClient>(new HttpClient(limits, clock, std::move(shared)));
}

HttpClient::HttpClient(ClientLimits limits, const runtime::Clock& clock, std::unique_ptr<Shared> shared)
    : limits_(limits), clock_(clock), shared_(std::move(shared))
{
}

// Defined here, where Shared is a complete type, as deleting it requires.
HttpClient::~HttpClient() = default;

namespace {

// An easy handle together with the header list it points to: libcurl does not copy the list, so
// both must last for the whole transfer.
struct Prepared {
    curl::Easy easy;
    curl::Slist headers;
};

// The handle keeps plain pointers to the request body, `receiver` and `error_buffer`, so all three
// must outlive it.
std::expected<Prepared, std::string> prepare(const Request& request, const ClientLimits& limits, CURLSH* share,
                                             Receiver& receiver, char* error_buffer)
{
    Prepared prepared{curl::Easy(curl_easy_init()), nullptr};
    CURL* easy = prepared.easy.get();
    if (!easy)
        return std::unexpected(std::string("curl_easy_init failed"));

    for (const auto& header : request.headers) {
        std::string line = header.name + ": " + header.value;
        // On failure the old list is still owned and gets freed. On success `grown` is usually the
        // same head as before, so it is released first; a bare reset would free the list just
        // extended.
        curl_slist* grown = curl_slist_append(prepared.headers.get(), line.c_str());
        if (!grown)
            return std::unexpected(std::string("out of memory"));
        (void)prepared.headers.release();
        prepared.headers.reset(grown);
    }
    if (request.method == Method::Post) {
        // libcurl would otherwise announce larger bodies with "Expect: 100-continue" and wait.
        curl_slist* grown = curl_slist_append(prepared.headers.get(), "Expect:");
        if (!grown)
            return std::unexpected(std::string("out of memory"));
        (void)prepared.headers.release();
        prepared.headers.reset(grown);
    }

    // A request's own limit replaces the client's; it covers the whole transfer, connecting
    // included.
    auto total = request.total_limit.value_or(limits.total);
    // The chain stops at the first option that fails. NOSIGNAL keeps libcurl from using signals
    // for timeouts, which would not suit several threads. VERIFYHOST 2 asks that the certificate
    // match the host name.
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_SHARE, share) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count())) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_HTTPHEADER, prepared.headers.get()) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Receiver::header_callback) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_HEADERDATA, &receiver) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Receiver::body_callback) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_WRITEDATA, &receiver) == CURLE_OK;
#if LIBCURL_VERSION_NUM >= 0x075500
    // Other schemes libcurl may know, such as file, are refused. The string form of the option
    // exists from 0x075500 on, which reads as 7.85.0; older headers take the bit mask below.
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
#else
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS)) == CURLE_OK;
#endif
    if (limits.connect)
        ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect->count())) == CURLE_OK;
    // The size is given outright, so the body may hold NUL bytes. POSTFIELDS does not copy, so the
    // body must stay unchanged until the transfer ends.
    if (request.method == Method::Post) {
        ok = ok && curl_easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size())) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK;
    }
    if (!ok)
        return std::unexpected(std::string("curl_easy_setopt failed"));
    return prepared;
}

} // namespace

std::expected<Response, TransportError> HttpClient::send(const Request& request, const runtime::CancelToken& cancel) const
{
    // A caller that has already given up sends nothing.
    if (cancel.is_cancelled())
        return std::unexpected(TransportError{TransportError::Kind::Cancelled, "cancelled", std::nullopt});
    // Receiver and buffer are declared before `prepared`, so the handle that points to them is
    // destroyed first.
    Receiver receiver(request.max_body_bytes, clock_);
    char error_buffer[CURL_ERROR_SIZE] = {};
    auto prepared = prepare(request, limits_, shared_->share.get(), receiver, error_buffer);
    if (!prepared)
        return std::unexpected(TransportError{TransportError::Kind::NoAnswer, prepared.error(), std::nullopt});

    curl::Multi multi = shared_->take_multi();
    if (!multi)
        return std::unexpected(TransportError{TransportError::Kind::NoAnswer, "curl_multi_init failed", std::nullopt});

    CURLcode result = CURLE_OK;
    bool cancelled = false;
    {
        // This scope ends before `give_back`, so the easy handle is off the multi handle before
        // another request can borrow it.
        curl::Attached attached(multi.get(), prepared->easy.get());
        if (!attached.ok())
            return std::unexpected(TransportError{TransportError::Kind::NoAnswer, "curl_multi_add_handle failed", std::nullopt});
        // A cancel wakes the poll below at once instead of at its next interval.
        // Declared after `attached`, so it is unregistered before the handle goes.
        auto wake = cancel.on_cancel([handle = multi.get()] { curl_multi_wakeup(handle); });

        bool finished = false;
        while (!finished) {
            int running = 0;
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                // Any code but CURLE_OK will do here: it keeps a failed multi call from passing as
                // a finished transfer.
                result = CURLE_FAILED_INIT;
                break;
            }
            // No transfer is left running, whether it succeeded or failed; the DONE message tells
            // which. This comes before the cancel check, so an answer completed in the same round
            // is still delivered.
            if (running == 0) {
                int left = 0;
                while (CURLMsg* message = curl_multi_info_read(multi.get(), &left))
                    if (message->msg == CURLMSG_DONE)
                        result = message->data.result;
                finished = true;
                break;
            }
            if (cancel.is_cancelled()) {
                cancelled = true;
                break;
            }
            // A cancel that arrives after the check above is not lost: libcurl remembers the
            // wakeup and this poll returns at once.
            if (curl_multi_poll(multi.get(), nullptr, 0, poll_interval_ms, nullptr) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
        }
    }
    shared_->give_back(std::move(multi));

    if (cancelled)
        return std::unexpected(receiver.failure(TransportError::Kind::Cancelled, "cancelled"));
    // Asked before `result`, so that going over the cap is reported as such and not as a general
    // transfer error.
    if (receiver.too_large())
        return std::unexpected(receiver.failure(TransportError::Kind::TooLarge, "answer body above the cap"));
    if (result != CURLE_OK || !receiver.head_complete()) {
        std::string detail = error_buffer[0] != '\0' ? std::string(error_buffer) : std::string(curl_easy_strerror(result));
        // A connection that drops in the middle of the body gives BodyRead, since the head was
        // complete; a host name that does not resolve gives NoAnswer.
        auto kind = receiver.head_complete() ? TransportError::Kind::BodyRead : TransportError::Kind::NoAnswer;
        return std::unexpected(receiver.failure(kind, std::move(detail)));
    }
    // The status is not judged here: a 404 with a complete answer is a Response too, and the
    // caller decides what it means.
    Response response{receiver.head().status, receiver.head().headers, receiver.take_body(),
                      receiver.head().received_at_unix};
    return response;
}

} // namespace gx::http
