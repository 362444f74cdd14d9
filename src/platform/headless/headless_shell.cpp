/*
 * Runs the shell's event loop over two streams, with no window. A detached reader thread queues
 * one work item per input line, the thread that called run() executes the items one at a time, and
 * results leave as JSON lines. Queue and exit code share the inbox mutex; output has its own, so a
 * line can be written from another thread. The loop ends when an exit code is set, by exit_loop or
 * by an exit request the events object lets through.
 */
#include "platform/headless/headless_shell.h"

#include "base/json_text.h"
#include "platform/shell_envelope.h"

#include <cstdio>
#include <string>
#include <thread>

namespace gx::platform {

using nlohmann::ordered_json;

/// Work for the window's thread. Shared with the input reader, which may outlive
/// the shell while it waits for a line that never comes.
struct HeadlessShell::Inbox {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void()>> work;
    // Empty while the loop goes on. exit_loop keeps the first value: exit_loop(3) followed by
    // exit_loop(0) ends with 3.
    std::optional<int> exit_code;

    void post(std::function<void()> item)
    {
        std::scoped_lock lock(mutex);
        work.push_back(std::move(item));
        ready.notify_one();
    }
};

HeadlessShell::HeadlessShell(std::istream& in, std::ostream& out)
    : in_(in), out_(out), inbox_(std::make_shared<Inbox>())
{
}

HeadlessShell::~HeadlessShell() = default;

int HeadlessShell::run(ShellEvents& events)
{
    // Setup comes before the reader starts, so no command reaches the events object until it
    // succeeds.
    if (auto setup = events.on_setup(); !setup) {
        std::fprintf(stderr, "glyphix: %s\n", setup.error().c_str());
        return 1;
    }

    // Lines are read on their own thread and handled on the window's thread (this one).
    std::thread reader([inbox = inbox_, &in = in_, this, &events] {
        std::string line;
        while (std::getline(in, line))
            inbox->post([this, &events, line] { handle_line(events, line); });
        // Queued behind the lines already read: three calls and then end of input run as three
        // items, then the exit request.
        inbox->post([this, &events] { handle_window_request(events, "exit"); });
    });
    // Joining could hang the return from run(), since getline may block for good.
    reader.detach();

    int exit_code = 0;
    while (true) {
        std::function<void()> item;
        {
            std::unique_lock lock(inbox_->mutex);
            inbox_->ready.wait(lock, [&] { return inbox_->exit_code || !inbox_->work.empty(); });
            // Checked before the queue, so an exit code wins over items still waiting.
            if (inbox_->exit_code) {
                exit_code = *inbox_->exit_code;
                break;
            }
            // Taken out under the lock but run after its release: the item may itself call
            // dispatch or exit_loop, which lock the same non-recursive mutex.
            item = std::move(inbox_->work.front());
            inbox_->work.pop_front();
        }
        item();
    }
    // Work still queued (lines read after the end) is dropped with the loop.
    {
        std::scoped_lock lock(inbox_->mutex);
        inbox_->work.clear();
    }
    events.on_final_exit();
    return exit_code;
}

void HeadlessShell::dispatch(std::function<void()> work)
{
    inbox_->post(std::move(work));
}

void HeadlessShell::emit_state(std::string snapshot_json)
{
    // The snapshot is pasted in unparsed, so it must be valid JSON without line breaks.
    write_line(R"({"event":"state","payload":)" + snapshot_json + "}");
}

void HeadlessShell::hide_windows()
{
    write_line(R"({"window":"hidden"})");
}

std::expected<void, std::string> HeadlessShell::open_uri(const std::string& url)
{
    ordered_json line;
    line["open"] = url;
    write_line(base::json_text(line));
    return {};
}

bool HeadlessShell::exit_loop(int exit_code)
{
    std::scoped_lock lock(inbox_->mutex);
    if (!inbox_->exit_code)
        inbox_->exit_code = exit_code;
    inbox_->ready.notify_one();
    return true;
}

void HeadlessShell::handle_line(ShellEvents& events, const std::string& line)
{
    auto read = read_shell_line(line);
    switch (read.kind) {
    case ShellLine::Kind::Blank:
        return;
    case ShellLine::Kind::NotObject: {
        ordered_json refusal;
        refusal["id"] = nullptr;
        refusal["refused"] = "not a JSON object";
        write_line(base::json_text(refusal));
        return;
    }
    case ShellLine::Kind::Window:
        handle_window_request(events, read.window);
        return;
    case ShellLine::Kind::MissingName:
    case ShellLine::Kind::Call:
        handle_command(events, std::move(read));
        return;
    }
}

void HeadlessShell::handle_window_request(ShellEvents& events, const std::string& request)
{
    if (request == "focus") {
        events.on_focus();
    } else if (request == "close") {
        if (closed_ || events.on_close_requested() == CloseDecision::Prevent)
            return;
        // The window closes; like a desktop shell, losing the last window asks to end the loop.
        closed_ = true;
        // Reported before the exit decision: if that is Prevent, the window stays closed while the
        // loop goes on.
        write_line(R"({"window":"closed"})");
        if (events.on_exit_requested() == ExitDecision::LetThrough)
            exit_loop(0);
    } else if (request == "exit") {
        if (events.on_exit_requested() == ExitDecision::LetThrough)
            exit_loop(0);
    } else {
        std::fprintf(stderr, "headless: unknown window request ignored\n");
    }
}

void HeadlessShell::handle_command(ShellEvents& events, ShellLine call)
{
    // Owns a copy of the id, so the answer may come after this call has returned.
    auto respond = [this, id = call.id](ShellReply reply) {
        ordered_json line;
        line["id"] = id;
        line.update(reply_envelope(std::move(reply)));
        write_line(base::json_text(line));
    };
    if (call.kind == ShellLine::Kind::MissingName) {
        respond(ShellReply::refused("missing command name"));
        return;
    }
    events.on_command(call.command, call.args, std::move(respond));
}

void HeadlessShell::write_line(const std::string& line)
{
    std::scoped_lock lock(out_mutex_);
    out_ << line << '\n';
    // Flushed per line so that a program on the other end of a pipe sees each answer at once.
    out_.flush();
}

} // namespace gx::platform
