#pragma once

// Everything one running service holds. Request handlers and the scripting calls share it; each part
// has its own lock.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "account_book.h"
#include "devservice/dev_service.h"
#include "fault_book.h"
#include "http_server.h"
#include "offline_gate.h"
#include "rate_limiter.h"
#include "recorder.h"
#include "render_cache.h"
#include "session_store.h"
#include "settings.h"

namespace devservice {

struct DevService::Impl {
    explicit Impl(std::string key) : api_key(std::move(key)) {}
    ~Impl();

    [[nodiscard]] std::string base_url() const {
        return "http://127.0.0.1:" + std::to_string(port.load());
    }
    [[nodiscard]] std::int64_t now() const { return settings.now(); }

    /// Offline now and online again after `duration`, on a thread of its own; used by the control
    /// interface, whose own request would otherwise wait for itself.
    void schedule_offline(std::chrono::milliseconds duration, bool go_offline_first);
    void cancel_schedule();
    [[nodiscard]] std::expected<void, std::string> apply_offline(bool offline);

    const std::string api_key;
    detail::AccountBook accounts;
    detail::SessionStore sessions;
    detail::Settings settings;
    detail::FaultBook faults;
    detail::Recorder recorder;
    detail::RateLimiter sign_in_limiter{Limit{30, std::chrono::seconds{300}}};
    detail::RateLimiter render_limiter{Limit{600, std::chrono::seconds{60}}};
    detail::OfflineGate gate;
    detail::RenderCache renders;
    std::unique_ptr<detail::HttpServer> server;
    /// Set before the first request can arrive on a fixed port, right after binding on port 0.
    std::atomic<std::uint16_t> port{0};

private:
    std::mutex schedule_mutex_;
    // Timers are stopped when replaced but joined only when the service ends: a control request may be
    // the one replacing a timer, and a timer may be waiting for that very request to finish.
    std::vector<std::jthread> timers_;
};

namespace detail {

/// Entry point of every request.
void handle_request(DevService::Impl& service, const httplib::Request& req, httplib::Response& res);
/// Last look at every answer: the "Date" header.
void finish_answer(DevService::Impl& service, const httplib::Request& req, httplib::Response& res);

void handle_token(DevService::Impl& service, const httplib::Request& req, httplib::Response& res);
void handle_challenge(DevService::Impl& service, const httplib::Request& req, httplib::Response& res,
                      std::string_view factor_id);
void handle_verify(DevService::Impl& service, const httplib::Request& req, httplib::Response& res,
                   std::string_view factor_id);
void handle_logout(DevService::Impl& service, const httplib::Request& req, httplib::Response& res);
void handle_user(DevService::Impl& service, const httplib::Request& req, httplib::Response& res);
void handle_sub_font(DevService::Impl& service, const httplib::Request& req, httplib::Response& res);
void handle_render(DevService::Impl& service, const httplib::Request& req, httplib::Response& res);
void handle_storage(DevService::Impl& service, const httplib::Request& req, httplib::Response& res,
                    std::string_view object_path);
void handle_control(DevService::Impl& service, const httplib::Request& req, httplib::Response& res);

}  // namespace detail
}  // namespace devservice
