#pragma once

#include "app/app.h"
#include "queue/flush_queue.h"
#include "queue/signed_in_user.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gx::testing {

/// Stands in for the service's authorised call: answers each delivery with the next scripted
/// outcome (accepted once the script runs out) and records what was sent under which member.
class ScriptedService {
public:
    using Outcome = std::expected<nlohmann::json, api::ServiceError>;

    struct Call {
        nlohmann::json body;
        /// The member whose session was live when the request went out.
        std::optional<std::string> session_user;
    };

    /// The next delivery gets this answer.
    void then(Outcome outcome)
    {
        std::scoped_lock lock(mutex_);
        script_.push_back(std::move(outcome));
    }
    void then_fail(api::ServiceError error) { then(std::unexpected(std::move(error))); }

    /// Runs during every delivery, before it answers: `call` counts from 0.
    void during_call(std::function<void(std::size_t call)> hook) { hook_ = std::move(hook); }

    [[nodiscard]] queue::Deliver deliver()
    {
        return [this](App& app, const std::string&, const nlohmann::json& body, const runtime::CancelToken&) -> Outcome {
            std::size_t index = 0;
            {
                std::scoped_lock lock(mutex_);
                index = calls_.size();
                calls_.push_back({body, queue::signed_in_user(app)});
            }
            if (hook_)
                hook_(index);
            std::scoped_lock lock(mutex_);
            if (script_.empty())
                return nlohmann::json{{"ok", true}};
            Outcome outcome = std::move(script_.front());
            script_.pop_front();
            return outcome;
        };
    }

    [[nodiscard]] std::vector<Call> calls() const
    {
        std::scoped_lock lock(mutex_);
        return calls_;
    }

    /// The "seq" field of each body sent, in order.
    [[nodiscard]] std::vector<int> sent_sequence() const
    {
        std::vector<int> sequence;
        for (const Call& call : calls())
            sequence.push_back(call.body.value("seq", -1));
        return sequence;
    }

private:
    mutable std::mutex mutex_;
    std::deque<Outcome> script_;
    std::vector<Call> calls_;
    std::function<void(std::size_t)> hook_;
};

} // namespace gx::testing
