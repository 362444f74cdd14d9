/*
 * Runs a program as a child process and exchanges lines of text with it over pipes on its standard
 * input and output. start spawns the child and hands the parent's pipe ends to the object, which
 * owns them from then on. read_line keeps surplus bytes in buffer_ for the next call, and wait
 * stores the exit code, which the destructor and kill_now consult before they touch the process.
 * Standard error is not redirected.
 */
#include "support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace gx::testing {

// Gives nullopt when a pipe or the spawn fails, after closing the descriptors opened so far.
std::optional<ChildProcess> ChildProcess::start(const std::filesystem::path& program,
                                                const std::vector<std::string>& args,
                                                const std::map<std::string, std::string>& env)
{
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0)
        return std::nullopt;
    if (pipe(from_child) != 0) {
        close(to_child[0]);
        close(to_child[1]);
        return std::nullopt;
    }

    // The child inherits this process's environment, and entries of `env` win over inherited ones.
    // Splitting at the first '=' keeps later ones in the value: "A=b=c" becomes key "A" with value
    // "b=c".
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        auto eq = text.find('=');
        if (eq != std::string::npos)
            merged[text.substr(0, eq)] = text.substr(eq + 1);
    }
    for (const auto& [key, value] : env)
        merged[key] = value;
    std::vector<std::string> env_text;
    for (const auto& [key, value] : merged)
        env_text.push_back(key + "=" + value);
    // These pointers lead into the strings of env_text, so that vector must be complete by now and
    // must outlive the spawn. The same holds for argv and argv_text.
    std::vector<char*> envp;
    for (auto& entry : env_text)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string program_text = program.string();
    std::vector<std::string> argv_text{program_text};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argv_text)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
    // If the child kept the writing end of its own input, it would never see end of file there.
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, program_text.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends; with from_child[1] still open here, read_line could not
    // notice that the child has closed its output.
    close(to_child[0]);
    close(from_child[1]);
    if (spawned != 0) {
        close(to_child[1]);
        close(from_child[0]);
        return std::nullopt;
    }
    // A child that exits early must not kill the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    return ChildProcess(pid, to_child[1], from_child[0]);
}

// The source is left with -1 in place of its pid and descriptors, so its destructor closes nothing
// and waits for nobody.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), in_(std::exchange(other.in_, -1)), out_(std::exchange(other.out_, -1)),
      buffer_(std::move(other.buffer_)), exit_code_(other.exit_code_)
{
}

// Closing the input first lets a child that reads to end of file finish by itself. After five
// seconds it is killed, and the second wait collects it so that no zombie remains.
ChildProcess::~ChildProcess()
{
    close_input();
    if (out_ >= 0)
        close(out_);
    if (pid_ > 0 && !exit_code_) {
        if (!wait(std::chrono::seconds(5))) {
            kill_now();
            (void)wait(std::chrono::seconds(5));
        }
    }
}

bool ChildProcess::write_line(const std::string& line)
{
    std::string text = line + "\n";
    const char* data = text.data();
    std::size_t left = text.size();
    // A pipe may take only part of the text, so the loop goes on from the first unwritten byte.
    // Once the child has closed its input, the write fails and the answer is false.
    while (left > 0) {
        ssize_t written = ::write(in_, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

void ChildProcess::close_input()
{
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
}

// Returns the line without its line break, or nullopt on timeout, end of output or error. The
// timeout covers the whole call, but a line already in buffer_ is returned even when it is zero.
// An unfinished last line stays in the buffer.
std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (auto end = buffer_.find('\n'); end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            // One read may bring several lines: from "a\nb" this call returns "a" and leaves "b"
            // for the next.
            buffer_.erase(0, end + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd fd{out_, POLLIN, 0};
        int ready = poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char chunk[4096];
        ssize_t got = ::read(out_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        buffer_.append(chunk, static_cast<std::size_t>(got));
    }
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout)
{
    // The system hands out an exit status only once, so later calls answer from the stored one.
    if (exit_code_)
        return exit_code_;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // A child ended by a signal gets the code a shell would report: SIGKILL, number 9,
            // gives 137.
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exit_code_;
        }
        if (done < 0 || std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        // waitpid has no timeout of its own, so the child is asked again every 5 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Sends the signal without waiting, so wait must still collect the child. Once an exit code is
// stored, the pid may belong to another process and must not be signalled.
void ChildProcess::kill_now()
{
    if (pid_ > 0 && !exit_code_)
        ::kill(pid_, SIGKILL);
}


} // namespace gx::testing
