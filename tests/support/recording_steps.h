#pragma once

#include "session/bootstrap_steps.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace gx::testing {

/// Stands in for the work of other modules that the bootstrap, the boot and the
/// background checks run: records each call by name, in order, and answers as
/// scripted. `hook`, when set, runs inside every call with its name (a test looks at
/// the database at that moment, or changes what the next call sees).
class RecordingSteps {
public:
    std::expected<api::Status, api::ServiceError> status_answer = api::Status{};
    bool outdated = false;
    queue::FlushOutcome flush_outcome = queue::FlushOutcome::Finished;
    std::function<void(std::string_view call)> hook;

    /// Steps that record into this object, which must outlive them.
    [[nodiscard]] session::BootstrapSteps steps()
    {
        session::BootstrapSteps s;
        s.request_status = [this](App&, const runtime::CancelToken&) {
            record("request_status");
            return status_answer;
        };
        s.is_outdated = [this](const api::Status&) { return outdated; };
        s.outdated_transition = [this](App&) { record("outdated_transition"); };
        s.unregister_all = [this](App&) { record("unregister_all"); };
        s.load_cached_library = [this](App&) { record("load_cached_library"); };
        s.restore_active_fonts = [this](App&, fonts::IncludeHeldBack held_back, const runtime::CancelToken&) {
            record(held_back == fonts::IncludeHeldBack::Yes ? "restore_with_held_back" : "restore");
        };
        s.flush_queue = [this](App&, const runtime::CancelToken&) {
            record("flush_queue");
            return flush_outcome;
        };
        s.refresh_library = [this](App&, const runtime::CancelToken&) { record("refresh_library"); };
        return s;
    }

    [[nodiscard]] std::vector<std::string> calls() const
    {
        std::scoped_lock lock(mutex_);
        return calls_;
    }
    [[nodiscard]] std::size_t count(std::string_view name) const
    {
        std::scoped_lock lock(mutex_);
        return static_cast<std::size_t>(std::ranges::count(calls_, name));
    }
    void clear()
    {
        std::scoped_lock lock(mutex_);
        calls_.clear();
    }

private:
    void record(std::string_view name)
    {
        {
            std::scoped_lock lock(mutex_);
            calls_.emplace_back(name);
        }
        if (hook)
            hook(name);
    }

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

} // namespace gx::testing
