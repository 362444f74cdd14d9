#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <string>

namespace gx::platform {

/// The answer to one call from the page.
struct ShellReply {
    enum class Kind { Ok, Error, Refused };
    Kind kind = Kind::Ok;
    /// The result (Ok) or the error object (Error).
    nlohmann::ordered_json value;
    /// The shell's own refusal text (Refused).
    std::string refusal;

    static ShellReply ok(nlohmann::ordered_json result) { return {Kind::Ok, std::move(result), {}}; }
    static ShellReply error(nlohmann::ordered_json error) { return {Kind::Error, std::move(error), {}}; }
    static ShellReply refused(std::string text) { return {Kind::Refused, nullptr, std::move(text)}; }
};

/// Delivers a reply to the page; may be called from any thread, once.
using Responder = std::function<void(ShellReply)>;

enum class CloseDecision { Allow, Prevent };
enum class ExitDecision { LetThrough, Hold };

/// What the program does on the shell's events. All run on the window's thread.
class ShellEvents {
public:
    virtual ~ShellEvents() = default;
    /// Runs once when the shell starts, before any call from the page is handled.
    /// An error ends the program with that message.
    virtual std::expected<void, std::string> on_setup() = 0;
    virtual void on_command(const std::string& name, const nlohmann::json& args, Responder respond) = 0;
    /// The user asks to close the window.
    virtual CloseDecision on_close_requested() = 0;
    virtual void on_focus() = 0;
    /// Something outside the program asks to end the event loop.
    virtual ExitDecision on_exit_requested() = 0;
    /// The event loop has ended; the process is about to exit.
    virtual void on_final_exit() = 0;
};

/// The one window of the program and its event loop.
class WindowShell {
public:
    virtual ~WindowShell() = default;

    /// Runs the event loop until it ends; returns the exit code.
    virtual int run(ShellEvents& events) = 0;

    /// Runs `work` on the window's thread.
    virtual void dispatch(std::function<void()> work) = 0;
    /// Sends the event "state" with the snapshot's JSON text to the page. Any thread.
    virtual void emit_state(std::string snapshot_json) = 0;
    /// Hides every window of the program at once. Any thread.
    virtual void hide_windows() = 0;
    /// Opens a web address in the default browser; the error is the system's text.
    virtual std::expected<void, std::string> open_uri(const std::string& url) = 0;
    /// Ends the event loop with `exit_code`. False when the request could not be delivered.
    virtual bool exit_loop(int exit_code) = 0;
};

} // namespace gx::platform
