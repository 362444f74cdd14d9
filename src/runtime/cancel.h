#pragma once

#include <functional>
#include <memory>
#include <stop_token>

namespace gx::runtime {

/// A handle that lets a waiting operation notice that its caller gave up.
/// Copies share the same state; a default-constructed token is never cancelled.
class CancelToken {
public:
    CancelToken() = default;
    explicit CancelToken(std::stop_token token) : token_(std::move(token)) {}

    [[nodiscard]] bool is_cancelled() const { return token_.stop_requested(); }

    /// Keeps a cancel callback registered; destroying it unregisters the callback
    /// and waits for it if it is running on another thread.
    using Registration = std::unique_ptr<std::stop_callback<std::function<void()>>>;

    /// Calls `callback` once when the token is cancelled (at once if it already is).
    [[nodiscard]] Registration on_cancel(std::function<void()> callback) const
    {
        return std::make_unique<std::stop_callback<std::function<void()>>>(token_, std::move(callback));
    }

    [[nodiscard]] const std::stop_token& stop_token() const { return token_; }

private:
    std::stop_token token_;
};

/// Owns the right to cancel. A source made with a parent is cancelled with it.
/// Copies share the same state.
class CancelSource {
public:
    CancelSource() : state_(std::make_shared<State>()) {}
    explicit CancelSource(const CancelToken& parent) : CancelSource()
    {
        std::stop_source child = state_->source;
        state_->parent_link = parent.on_cancel([child]() mutable { child.request_stop(); });
    }

    void cancel() { state_->source.request_stop(); }
    [[nodiscard]] bool is_cancelled() const { return state_->source.stop_requested(); }
    [[nodiscard]] CancelToken token() const { return CancelToken(state_->source.get_token()); }

private:
    struct State {
        std::stop_source source;
        CancelToken::Registration parent_link;
    };
    std::shared_ptr<State> state_;
};

} // namespace gx::runtime
