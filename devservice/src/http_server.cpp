#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <filesystem>
#include <system_error>

namespace devservice::detail {
namespace {

// Enough workers for a client's eight parallel downloads plus previews and delayed answers.
constexpr std::size_t worker_count = 32;

void register_routes(httplib::Server& server, const HttpServer::Handler& handler) {
    const std::string any = ".*";
    server.Get(any, handler);
    server.Post(any, handler);
    server.Put(any, handler);
    server.Patch(any, handler);
    server.Delete(any, handler);
    server.Options(any, handler);
}

std::optional<int> port_of(const sockaddr_storage& address) {
    if (address.ss_family != AF_INET) return std::nullopt;
    sockaddr_in in{};
    std::memcpy(&in, &address, sizeof in);
    return ntohs(in.sin_port);
}

}  // namespace

std::expected<std::unique_ptr<HttpServer>, std::string> HttpServer::start(std::uint16_t port, Handler handler,
                                                                          Handler finisher, RequestLog log) {
    std::unique_ptr<HttpServer> server(new HttpServer(std::move(handler), std::move(finisher), log));
    auto listener = server->listen(port);
    if (!listener) return std::unexpected(listener.error());
    server->listener_ = std::move(*listener);
    return server;
}

HttpServer::~HttpServer() {
    std::optional<Listener> listener;
    {
        const std::scoped_lock lock(mutex_);
        listener.swap(listener_);
    }
    if (listener) stop(*listener);
}

std::expected<void, std::string> HttpServer::set_online(bool online) {
    std::optional<Listener> old;
    {
        const std::scoped_lock lock(mutex_);
        if (online == listener_.has_value()) return {};
        if (online) {
            // Binding and starting the thread do not wait on anything the handlers hold.
            auto listener = listen(port_);
            if (!listener) return std::unexpected(listener.error());
            listener_ = std::move(*listener);
            return {};
        }
        old.swap(listener_);
    }
    stop(*old);
    return {};
}

bool HttpServer::online() const {
    const std::scoped_lock lock(mutex_);
    return listener_.has_value();
}

std::expected<HttpServer::Listener, std::string> HttpServer::listen(std::uint16_t port) {
    Listener listener;
    listener.server = std::make_unique<httplib::Server>();
    auto& server = *listener.server;
    server.new_task_queue = [] { return new httplib::ThreadPool(worker_count); };
    // One request per connection: going offline then never waits for idle kept-alive connections, and no
    // request can slip in on an old connection while the port is closed.
    server.set_keep_alive_max_count(1);
    server.set_payload_max_length(8U * 1024U * 1024U);
    register_routes(server, handler_);
    server.set_post_routing_handler(finisher_);
    if (log_ == RequestLog::On) {
        server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::fprintf(stderr, "devservice: %s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
        });
    }
    if (port == 0) {
        const int bound = server.bind_to_any_port("127.0.0.1");
        if (bound <= 0) return std::unexpected("cannot listen on 127.0.0.1");
        port_ = static_cast<std::uint16_t>(bound);
    } else {
        if (!server.bind_to_port("127.0.0.1", port)) {
            return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(port) + " (port in use?)");
        }
        port_ = port;
    }
    listener.done = std::make_shared<std::atomic<bool>>(false);
    listener.thread = std::thread([&server, done = listener.done] {
        server.listen_after_bind();
        done->store(true);
    });
    return listener;
}

void HttpServer::stop(Listener& listener) {
    // httplib ignores stop() until its loop runs, so wait for the loop to start first.
    while (!listener.server->is_running() && !listener.done->load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    listener.server->stop();
    listener.thread.join();
}

void drop_connection(const httplib::Request& request) {
    // httplib does not hand the socket to handlers; find it by the two ports of the connection.
    std::error_code error;
    // Stepping with an error code: descriptors come and go while the folder is read.
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error)) {
        int fd = -1;
        const std::string name = it->path().filename().string();
        if (std::sscanf(name.c_str(), "%d", &fd) != 1) continue;
        sockaddr_storage local{}, peer{};
        socklen_t local_size = sizeof local, peer_size = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0) continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) continue;
        if (port_of(local) == request.local_port && port_of(peer) == request.remote_port) {
            ::shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

}  // namespace devservice::detail
