/*
 * Stands in for a window by storing requests instead of acting on them. Calls and their readers
 * share one mutex, and the readers return copies, so a test can inspect a list while other threads
 * add to it. No event loop runs here, so no shell events are ever raised.
 */
#pragma once

#include "platform/window_shell.h"

#include <mutex>
#include <string>
#include <vector>

namespace gx::testing {

/// A window shell that records what the program asked of it.
class FakeShell final : public platform::WindowShell {
public:
    int run(platform::ShellEvents&) override { return 0; }
    // Runs the work at once on the calling thread, so its effects are visible when this returns.
    // The mutex is not held, so the work may call the shell again.
    void dispatch(std::function<void()> work) override { work(); }
    void emit_state(std::string snapshot_json) override
    {
        std::scoped_lock lock(mutex_);
        pushes_.push_back(std::move(snapshot_json));
    }
    void hide_windows() override
    {
        std::scoped_lock lock(mutex_);
        ++hides_;
    }
    std::expected<void, std::string> open_uri(const std::string& url) override
    {
        std::scoped_lock lock(mutex_);
        // Recorded before the scripted failure is looked at, so a refused address still appears in
        // opened().
        opened_.push_back(url);
        if (open_failure_)
            return std::unexpected(*open_failure_);
        return {};
    }
    bool exit_loop(int exit_code) override
    {
        std::scoped_lock lock(mutex_);
        exit_codes_.push_back(exit_code);
        return true;
    }

    void fail_opening(std::string system_text) { open_failure_ = std::move(system_text); }
    std::vector<std::string> pushes() const
    {
        std::scoped_lock lock(mutex_);
        return pushes_;
    }
    std::vector<std::string> opened() const
    {
        std::scoped_lock lock(mutex_);
        return opened_;
    }
    int hides() const
    {
        std::scoped_lock lock(mutex_);
        return hides_;
    }
    std::vector<int> exit_codes() const
    {
        std::scoped_lock lock(mutex_);
        return exit_codes_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> pushes_;
    std::vector<std::string> opened_;
    std::vector<int> exit_codes_;
    int hides_ = 0;
    std::optional<std::string> open_failure_;
};

} // namespace gx::testing
