#pragma once

// A fixture around `glyphix --headless` started, stopped and started again as a child of
// the test, in the test's own desktop folders, against the demo stand-in: commands with
// ids of their own, every pushed state kept as it is read.

#include "headless/headless_program.h"
#include "headless/headless_session.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <devservice/dev_service.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace gx::testing {

class HeadlessChildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!has_desktop_session())
            GTEST_SKIP() << "needs the private desktop session of scripts/test-env";
        auto made = start_demo_service();
        ASSERT_TRUE(made) << made.error();
        service = std::move(*made);
    }

    void start()
    {
        auto started = ChildProcess::start(GLYPHIX_BINARY, {"--headless"}, program_environment(xdg, *service));
        ASSERT_TRUE(started);
        child.emplace(std::move(*started));
        last_state = nlohmann::json();
    }

    /// Reads lines until one satisfies `done`, waiting at most `limit` for each; null when
    /// the output ends first.
    nlohmann::json read_until(const std::function<bool(const nlohmann::json&)>& done,
                              std::chrono::seconds limit = std::chrono::seconds(30))
    {
        while (auto line = child->read_line(limit)) {
            auto parsed = nlohmann::json::parse(*line, nullptr, false);
            EXPECT_FALSE(parsed.is_discarded()) << *line;
            if (parsed.contains("event"))
                last_state = parsed["payload"];
            if (parsed.contains("id"))
                answered.insert(parsed["id"].get<int>());
            if (done(parsed))
                return parsed;
        }
        return nlohmann::json();
    }

    /// Sends a command without waiting for its answer; answers its id.
    int send(const char* command, nlohmann::json args = nlohmann::json::object())
    {
        const int id = next_id++;
        EXPECT_TRUE(child->write_line(
            nlohmann::json{{"id", id}, {"command", command}, {"args", std::move(args)}}.dump()));
        return id;
    }

    /// Sends a command and reads up to its answer.
    nlohmann::json call(const char* command, nlohmann::json args = nlohmann::json::object())
    {
        const int id = send(command, std::move(args));
        auto answer = read_until([&](const nlohmann::json& line) { return line.value("id", nlohmann::json()) == id; });
        EXPECT_FALSE(answer.is_null()) << "no answer to " << command;
        return answer;
    }

    TempDir folder;
    XdgFolders xdg{folder.path()};
    std::unique_ptr<devservice::DevService> service;
    std::optional<ChildProcess> child;
    nlohmann::json last_state;
    int next_id = 1;
    /// The ids of every command answered so far.
    std::set<int> answered;
};

} // namespace gx::testing
