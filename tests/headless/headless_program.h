#pragma once

// Running `glyphix --headless` as a member would, on a data folder of the test's own,
// against a stand-in service, with the saved sign-in in the test's desktop session.

#include "fonts/fc_list.h"
#include "support/child_process.h"
#include "support/command_output.h"

#include <devservice/dev_service.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace gx::testing {

/// The saved sign-in as any program of the desktop finds it; empty when there is none.
inline std::string saved_sign_in()
{
    return output_of("secret-tool lookup service com.gx.mgr account refresh_token 2>/dev/null");
}

/// The stand-in service with its demo accounts and library, on a free port.
inline std::expected<std::unique_ptr<devservice::DevService>, std::string> start_demo_service()
{
    devservice::Options options;
    options.demo_data = devservice::DemoData::On;
    return devservice::DevService::create(options);
}

/// The environment of a run: data and settings folders of the test's own below `folder`,
/// and the service to talk to.
inline std::map<std::string, std::string> program_environment(const std::filesystem::path& folder,
                                                              const devservice::DevService& service)
{
    return {{"XDG_DATA_HOME", (folder / "data").string()},
            {"XDG_CONFIG_HOME", (folder / "config").string()},
            {"GLYPHIX_SERVICE_URL", service.base_url()},
            {"GLYPHIX_API_KEY", service.api_key()},
            {"GLYPHIX_WEB_URL", "https://glyphix.example"}};
}

/// The environment of a run in a desktop session of its own: every XDG folder and HOME.
inline std::map<std::string, std::string> program_environment(const XdgFolders& xdg,
                                                              const devservice::DevService& service)
{
    return {{"XDG_DATA_HOME", xdg.data.string()},
            {"XDG_CONFIG_HOME", xdg.config.string()},
            {"XDG_CACHE_HOME", xdg.cache.string()},
            {"HOME", xdg.home.string()},
            {"GLYPHIX_SERVICE_URL", service.base_url()},
            {"GLYPHIX_API_KEY", service.api_key()},
            {"GLYPHIX_WEB_URL", "https://glyphix.example"}};
}

/// The highest resident memory of a process so far (or since its peak was reset), in bytes.
inline std::uint64_t peak_memory(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

/// One run of the program: its lines read as they come, the last state kept.
class HeadlessRun {
public:
    /// None when the program could not be started.
    static std::unique_ptr<HeadlessRun> start(const std::filesystem::path& program,
                                              const std::map<std::string, std::string>& env)
    {
        auto child = ChildProcess::start(program, {"--headless"}, env);
        if (!child)
            return nullptr;
        return std::unique_ptr<HeadlessRun>(new HeadlessRun(std::move(*child)));
    }

    /// Sends a command and reads up to its answer.
    nlohmann::json call(int id, const char* command, nlohmann::json args = nlohmann::json::object())
    {
        nlohmann::json message{{"id", id}, {"command", command}, {"args", std::move(args)}};
        EXPECT_TRUE(child_.write_line(message.dump()));
        nlohmann::json answer;
        read_until([&](const nlohmann::json& line) {
            if (line.value("id", nlohmann::json()) != id)
                return false;
            answer = line;
            return true;
        });
        if (answer.is_null())
            ADD_FAILURE() << "no answer to " << command;
        return answer;
    }

    void window(const char* request) { EXPECT_TRUE(child_.write_line(nlohmann::json{{"window", request}}.dump())); }

    /// Reads until a pushed state satisfies `wanted`; that state, or null on timeout.
    nlohmann::json wait_for_state(const std::function<bool(const nlohmann::json&)>& wanted,
                                  std::chrono::seconds timeout = std::chrono::seconds(30))
    {
        if (!last_state_.is_null() && wanted(last_state_))
            return last_state_;
        nlohmann::json found;
        read_until(
            [&](const nlohmann::json& line) {
                if (!line.contains("event") || !wanted(line["payload"]))
                    return false;
                found = line["payload"];
                return true;
            },
            timeout);
        return found;
    }

    /// The first state whose screen is not "loading".
    nlohmann::json first_screen()
    {
        return wait_for_state([](const nlohmann::json& s) { return s.value("screen", "") != "loading"; });
    }

    /// Ends the run as the desktop would (end of input) and answers its exit code.
    std::optional<int> stop()
    {
        child_.close_input();
        while (child_.read_line(std::chrono::seconds(20))) {
        }
        return child_.wait(std::chrono::seconds(20));
    }

    [[nodiscard]] const nlohmann::json& last_state() const { return last_state_; }
    /// Every line read so far.
    [[nodiscard]] const std::string& seen_text() const { return seen_text_; }

private:
    explicit HeadlessRun(ChildProcess child) : child_(std::move(child)) {}

    void read_until(const std::function<bool(const nlohmann::json&)>& done,
                    std::chrono::seconds timeout = std::chrono::seconds(30))
    {
        const auto give_up = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < give_up) {
            auto line = child_.read_line(std::chrono::duration_cast<std::chrono::milliseconds>(
                give_up - std::chrono::steady_clock::now()));
            if (!line)
                return;
            seen_text_ += *line + "\n";
            auto parsed = nlohmann::json::parse(*line, nullptr, false);
            EXPECT_FALSE(parsed.is_discarded()) << *line;
            if (parsed.contains("event"))
                last_state_ = parsed["payload"];
            if (done(parsed))
                return;
        }
    }

    ChildProcess child_;
    nlohmann::json last_state_;
    std::string seen_text_;
};

} // namespace gx::testing
