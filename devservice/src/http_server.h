#pragma once

// The listening side: a cpp-httplib server on 127.0.0.1 that can stop listening (offline) and listen
// again on the same port.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

#include "devservice/dev_service.h"

namespace devservice::detail {

class HttpServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    /// `handler` answers every request; `finisher` sees every answer just before it is sent, also the
    /// ones httplib makes itself for requests it cannot read.
    [[nodiscard]] static std::expected<std::unique_ptr<HttpServer>, std::string> start(std::uint16_t port,
                                                                                       Handler handler,
                                                                                       Handler finisher,
                                                                                       RequestLog log);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }
    /// Offline closes the listening socket and waits for the requests in flight to end.
    [[nodiscard]] std::expected<void, std::string> set_online(bool online);
    [[nodiscard]] bool online() const;

private:
    struct Listener {
        std::unique_ptr<httplib::Server> server;
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    HttpServer(Handler handler, Handler finisher, RequestLog log)
        : handler_(std::move(handler)), finisher_(std::move(finisher)), log_(log) {}
    [[nodiscard]] std::expected<Listener, std::string> listen(std::uint16_t port);
    static void stop(Listener& listener);

    Handler handler_;
    Handler finisher_;
    RequestLog log_;
    std::atomic<std::uint16_t> port_{0};
    mutable std::mutex mutex_;
    std::optional<Listener> listener_;
};

/// Closes the connection a request came on, so that the client gets no answer (or only part of one).
void drop_connection(const httplib::Request& request);

}  // namespace devservice::detail
