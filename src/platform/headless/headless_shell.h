#pragma once

#include "platform/headless/shell_line.h"
#include "platform/window_shell.h"

#include <condition_variable>
#include <deque>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>

namespace gx::platform {

/// The window replaced by standard input and output, one JSON object per line:
/// the program's automation interface. It never opens a listening socket.
///
/// Input:  {"id", "command", "args"} calls; {"window": "close" | "focus" | "exit"};
///         end of input counts as {"window": "exit"}.
/// Output: {"event": "state", "payload"}; {"id", "ok" | "error" | "refused"};
///         {"window": "closed" | "hidden"}; {"open": URL}.
class HeadlessShell final : public WindowShell {
public:
    HeadlessShell(std::istream& in, std::ostream& out);
    ~HeadlessShell() override;

    int run(ShellEvents& events) override;
    void dispatch(std::function<void()> work) override;
    void emit_state(std::string snapshot_json) override;
    void hide_windows() override;
    std::expected<void, std::string> open_uri(const std::string& url) override;
    bool exit_loop(int exit_code) override;

private:
    struct Inbox;
    void handle_line(ShellEvents& events, const std::string& line);
    void handle_window_request(ShellEvents& events, const std::string& request);
    void handle_command(ShellEvents& events, ShellLine call);
    void write_line(const std::string& line);

    std::istream& in_;
    std::ostream& out_;
    std::mutex out_mutex_;
    std::shared_ptr<Inbox> inbox_;
    bool closed_ = false;
};

} // namespace gx::platform
