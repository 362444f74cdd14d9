#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gx::testing {

/// A program started with pipes on its standard input and output, for tests that
/// drive a real process (the headless shell, a crash victim). Standard error is
/// inherited so diagnostics show in the test log.
class ChildProcess {
public:
    /// Starts `program` with `args`; `env` entries are added to (or replace) the environment.
    static std::optional<ChildProcess> start(const std::filesystem::path& program, const std::vector<std::string>& args,
                                             const std::map<std::string, std::string>& env = {});
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ~ChildProcess();

    bool write_line(const std::string& line);
    /// Closes standard input: the child sees end of input.
    void close_input();
    /// The next line of output, without its line break; none at end of output or timeout.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// Waits for the exit and returns the exit code (128 + signal for a killed child).
    std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void kill_now();
    [[nodiscard]] int pid() const { return pid_; }

private:
    ChildProcess(int pid, int in, int out) : pid_(pid), in_(in), out_(out) {}
    int pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
    std::optional<int> exit_code_;
};


} // namespace gx::testing
