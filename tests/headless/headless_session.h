#pragma once

// `glyphix --headless` as a child process with its own data and settings folders, driven
// one command at a time; every line it writes and every state it pushes is kept.

#include "headless/headless_program.h"
#include "support/child_process.h"

#include <devservice/dev_service.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gx::testing {

/// The saved sign-in lives in the Secret Service: these tests need scripts/test-env's session bus.
inline bool has_desktop_session()
{
    return std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
}

/// One run driven a command at a time with ids of its own; every state and line is kept.
class HeadlessProgram {
public:
    /// Starts the program on `folder` (its "data" and "config" below it) against `service_url`;
    /// `extra` adds to or replaces variables of that environment.
    bool start(const std::filesystem::path& folder, const std::string& service_url, const std::string& api_key,
               const std::map<std::string, std::string>& extra = {})
    {
        std::map<std::string, std::string> env{{"XDG_DATA_HOME", (folder / "data").string()},
                                               {"XDG_CONFIG_HOME", (folder / "config").string()},
                                               {"GLYPHIX_SERVICE_URL", service_url},
                                               {"GLYPHIX_API_KEY", api_key},
                                               {"GLYPHIX_WEB_URL", "https://glyphix.example"}};
        for (const auto& [name, value] : extra)
            env[name] = value;
        auto started = ChildProcess::start(GLYPHIX_BINARY, {"--headless"}, env);
        if (!started)
            return false;
        child_.emplace(std::move(*started));
        return true;
    }

    /// Ends the input and answers the exit code.
    std::optional<int> stop()
    {
        if (!child_)
            return std::nullopt;
        child_->close_input();
        auto code = child_->wait(std::chrono::seconds(20));
        child_.reset();
        return code;
    }

    /// A window event: "close", "focus" or "exit".
    void window(const char* request) { EXPECT_TRUE(child_->write_line(nlohmann::json{{"window", request}}.dump())); }

    /// Sends a command (ids count up from 1) and reads up to its answer; state events on
    /// the way update `last_state`.
    nlohmann::json call(const char* command, nlohmann::json args = nlohmann::json::object())
    {
        const int id = ++last_id_;
        nlohmann::json message{{"id", id}, {"command", command}, {"args", std::move(args)}};
        EXPECT_TRUE(child_->write_line(message.dump()));
        while (auto line = child_->read_line(std::chrono::seconds(60))) {
            seen_text += *line + "\n";
            auto parsed = nlohmann::json::parse(*line, nullptr, false);
            EXPECT_FALSE(parsed.is_discarded()) << *line;
            if (parsed.contains("event")) {
                last_state = parsed["payload"];
                states.push_back(last_state);
            }
            if (parsed.value("id", nlohmann::json()) == id)
                return parsed;
        }
        ADD_FAILURE() << "no answer to " << command;
        return nlohmann::json();
    }

    /// The process id of the running program.
    [[nodiscard]] int pid() const { return child_ ? child_->pid() : -1; }

    nlohmann::json last_state;
    std::vector<nlohmann::json> states;
    /// Every line read so far.
    std::string seen_text;

private:
    std::optional<ChildProcess> child_;
    int last_id_ = 0;
};

} // namespace gx::testing
