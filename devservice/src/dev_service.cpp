/*
 * Builds the service, takes it down in order and passes outside calls on to the parts held in
 * Impl. create() loads the demo data, starts the HTTP server and hands out the finished
 * DevService; many methods then just forward to accounts, sessions, settings, faults or the
 * recorder. Going offline moves two parts together, the gate that cuts waits short and the server
 * that closes the port, and both are driven by apply_offline(). Timed outages run on threads kept
 * in timers_, which the destructor joins before the server goes.
 */
#include "devservice/dev_service.h"

#include <condition_variable>

#include "demo_data.h"
#include "ids.h"
#include "service_impl.h"

namespace devservice {

DevService::Impl::~Impl() {
    // The threads are moved out under the lock but joined without it. They call apply_offline(),
    // which uses the gate and the server, so they must have ended before either is touched below.
    std::vector<std::jthread> timers;
    {
        const std::scoped_lock lock(schedule_mutex_);
        timers.swap(timers_);
    }
    timers.clear();  // stops and joins them
    // Ends endless bodies still being sent, so the server's workers can be joined.
    gate.set_offline(true);
    // Handlers use every other member: the server goes first.
    server.reset();
}

std::expected<void, std::string> DevService::Impl::apply_offline(bool offline) {
    // The gate goes first when closing: set_online(false) waits for the requests in flight, and a
    // delayed answer would otherwise hold it up for its full delay.
    if (offline) {
        gate.set_offline(true);
        return server->set_online(false);
    }
    // Coming back runs the other way round. If the port cannot be bound again, the gate stays
    // offline and the error goes to the caller.
    auto online = server->set_online(true);
    if (online) gate.set_offline(false);
    return online;
}

// Brings the service back after the duration, on a thread of its own. With go_offline_first the
// closing happens on that thread too, so the caller does not wait for the requests in flight; a
// request handler that closed the server itself would wait for its own request.
void DevService::Impl::schedule_offline(std::chrono::milliseconds duration, bool go_offline_first) {
    cancel_schedule();
    std::jthread timer([this, duration, go_offline_first](const std::stop_token& stop) {
        if (go_offline_first) (void)apply_offline(true);
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // Nothing notifies this condition variable, and the predicate is always false, so the wait
        // ends just by the timeout or by a stop request. That is why the mutex can be local.
        wake.wait_for(lock, stop, duration, [] { return false; });
        // A cancelled timer must leave the state alone, since a newer call now decides it.
        if (!stop.stop_requested()) (void)apply_offline(false);
    });
    const std::scoped_lock lock(schedule_mutex_);
    timers_.push_back(std::move(timer));
}

void DevService::Impl::cancel_schedule() {
    const std::scoped_lock lock(schedule_mutex_);
    // Asks the threads to stop without joining them, so this returns at once. They stay in timers_
    // until the destructor.
    for (auto& timer : timers_) timer.request_stop();
}

std::expected<std::unique_ptr<DevService>, std::string> DevService::create(Options options) {
    auto impl = std::make_unique<Impl>(options.api_key);
    // Runs before the server starts, so the first request already finds the demo accounts.
    if (options.demo_data == DemoData::On) {
        auto fonts = demo_fonts(options.tlwg_folder, options.noto_folder);
        if (!fonts) return std::unexpected(fonts.error());
        if (auto installed = detail::install_demo(*impl, *fonts, impl->now()); !installed) {
            return std::unexpected(installed.error());
        }
    }
    // Requests may arrive as soon as start() returns, or even earlier, so the port and issuer are
    // set beforehand. With port 0 the system picks the port, and both are set again below from the
    // one really bound.
    impl->port = options.port;
    impl->sessions.set_issuer(impl->base_url() + "/auth/v1");
    // The handlers keep this plain pointer. Moving the unique_ptr into DevService leaves the Impl
    // at the same address, and ~Impl() ends the server before the other members.
    Impl* raw = impl.get();
    auto server = detail::HttpServer::start(
        options.port,
        [raw](const httplib::Request& req, httplib::Response& res) { detail::handle_request(*raw, req, res); },
        [raw](const httplib::Request& req, httplib::Response& res) { detail::finish_answer(*raw, req, res); },
        options.request_log);
    if (!server) return std::unexpected(server.error());
    impl->port = (*server)->port();
    impl->sessions.set_issuer(impl->base_url() + "/auth/v1");
    impl->server = std::move(*server);
    return std::unique_ptr<DevService>(new DevService(std::move(impl)));
}

DevService::DevService(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is a complete type, as unique_ptr needs to delete it.
DevService::~DevService() = default;

std::string DevService::base_url() const { return impl_->base_url(); }
std::uint16_t DevService::port() const { return impl_->port.load(); }
std::string DevService::api_key() const { return impl_->api_key; }

std::expected<AccountInfo, std::string> DevService::add_account(AccountSpec spec) {
    return impl_->accounts.add(spec, impl_->now());
}

std::optional<AccountInfo> DevService::account(std::string_view email) const {
    auto found = impl_->accounts.find_by_email(email);
    if (!found) return std::nullopt;
    return found->info();
}

bool DevService::set_confirmed(std::string_view email, Confirmed confirmed) {
    return impl_->accounts.set_confirmed(email, confirmed);
}

std::expected<void, std::string> DevService::set_library(std::string_view email, LibrarySpec library) {
    return impl_->accounts.set_library(email, std::move(library));
}

std::optional<LibrarySpec> DevService::library_of(std::string_view email) const {
    return impl_->accounts.library_by_email(email);
}

void DevService::set_token_lifetime(std::chrono::seconds lifetime) {
    impl_->settings.set_token_lifetime(lifetime.count());
}

void DevService::expire_access_tokens() { impl_->sessions.expire_access_tokens(); }

void DevService::revoke_sessions(std::string_view email) {
    // An unknown e-mail is passed over silently.
    if (const auto found = impl_->accounts.find_by_email(email)) impl_->sessions.end_user(found->user_id);
}

std::size_t DevService::live_sessions(std::string_view email) const {
    const auto found = impl_->accounts.find_by_email(email);
    return found ? impl_->sessions.live_sessions(found->user_id) : 0;
}

void DevService::set_status(Status status) { impl_->settings.set_status(std::move(status)); }
Status DevService::status() const { return impl_->settings.status(); }
void DevService::set_sign_in_limit(Limit limit) { impl_->sign_in_limiter.set_limit(limit); }
void DevService::set_render_limit(Limit limit) { impl_->render_limiter.set_limit(limit); }

std::expected<void, std::string> DevService::push_fault(std::string_view route_key, Fault fault) {
    return impl_->faults.push(route_key, std::move(fault));
}

void DevService::clear_faults() { impl_->faults.clear(); }
std::size_t DevService::pending_faults() const { return impl_->faults.size(); }

std::expected<void, std::string> DevService::set_offline(bool offline) {
    // Without this, a timer from an earlier go_offline_for() could bring the service back against
    // this call.
    impl_->cancel_schedule();
    return impl_->apply_offline(offline);
}

// Returns once the port is closed; for 500 ms, the timer starts counting after that. It passes
// false because the closing is already done here.
std::expected<void, std::string> DevService::go_offline_for(std::chrono::milliseconds duration) {
    impl_->cancel_schedule();
    if (auto off = impl_->apply_offline(true); !off) return off;
    impl_->schedule_offline(duration, false);
    return {};
}

// Asks the server whether it has a listener, not the gate.
bool DevService::offline() const { return !impl_->server->online(); }

void DevService::set_date_offset(std::chrono::seconds offset) { impl_->settings.set_date_offset(offset.count()); }
std::chrono::seconds DevService::date_offset() const { return std::chrono::seconds(impl_->settings.date_offset()); }
std::int64_t DevService::service_time() const { return impl_->now(); }

std::vector<RecordedRequest> DevService::requests() const { return impl_->recorder.requests(); }
void DevService::clear_requests() { impl_->recorder.clear_requests(); }
std::vector<UsageEvent> DevService::usage_events() const { return impl_->recorder.events(); }
void DevService::clear_usage_events() { impl_->recorder.clear_events(); }

bool DevService::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
    return impl_->recorder.wait_for_requests(count, timeout);
}

bool DevService::wait_for_usage_events(std::size_t count, std::chrono::milliseconds timeout) const {
    return impl_->recorder.wait_for_events(count, timeout);
}

}  // namespace devservice
