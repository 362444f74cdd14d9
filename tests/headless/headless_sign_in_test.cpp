// Signing in and out through `glyphix --headless` against the stand-in service, with the
// saved sign-in in the Secret Service of the test's own desktop session.

#include "support/child_process.h"
#include "support/command_output.h"
#include "support/temp_dir.h"

#include <devservice/dev_service.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

namespace gx {
namespace {

using nlohmann::json;
using testing::ChildProcess;
using testing::output_of;

/// The saved sign-in as any program of the desktop finds it; empty when there is none.
std::string saved_sign_in()
{
    // The redirect throws away what `secret-tool` writes to its error output, so a non-empty
    // answer comes from the lookup itself.
    return output_of("secret-tool lookup service com.gx.mgr account refresh_token 2>/dev/null");
}

class HeadlessSignIn : public ::testing::Test {
protected:
    // The service is created before the program, because its address and key go into the program's
    // environment.
    void SetUp() override
    {
        // Skipping returns from SetUp at once and leaves `child` empty.
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the private desktop session of scripts/test-env";
        devservice::Options options;
        options.demo_data = devservice::DemoData::On;
        auto made = devservice::DevService::create(options);
        ASSERT_TRUE(made) << made.error();
        service = std::move(*made);
        // A sign-in left by another test would be picked up by the program at its start, so this
        // has to hold before the child is launched.
        ASSERT_EQ(saved_sign_in(), "");
        auto started = ChildProcess::start(GLYPHIX_BINARY, {"--headless"},
                                           {{"XDG_DATA_HOME", (folder.path() / "data").string()},
                                            {"XDG_CONFIG_HOME", (folder.path() / "config").string()},
                                            {"GLYPHIX_SERVICE_URL", service->base_url()},
                                            {"GLYPHIX_API_KEY", service->api_key()},
                                            {"GLYPHIX_WEB_URL", "https://glyphix.example"}});
        ASSERT_TRUE(started);
        child.emplace(std::move(*started));
    }

    void TearDown() override
    {
        // TearDown also runs after a skip or a failed assertion in SetUp, when there is no program
        // to end.
        if (!child)
            return;
        // The end of its input is the program's signal to quit. It has 20 seconds to do so and
        // must exit with 0.
        child->close_input();
        EXPECT_EQ(child->wait(std::chrono::seconds(20)), 0);
    }

    /// Sends a command and reads up to its answer; every line read is kept in `seen`.
    json call(int id, const char* command, json args = json::object())
    {
        json message{{"id", id}, {"command", command}, {"args", std::move(args)}};
        EXPECT_TRUE(child->write_line(message.dump()));
        // The 30 seconds apply to each line, not to the whole call. When no further line comes,
        // the loop ends and the call is reported as unanswered.
        while (auto line = child->read_line(std::chrono::seconds(30))) {
            seen_text += *line + "\n";
            // With exceptions switched off, a line that is not JSON gives a discarded value, which
            // the next check reports together with the line.
            auto parsed = json::parse(*line, nullptr, false);
            EXPECT_FALSE(parsed.is_discarded()) << *line;
            // A state pushed before the answer is in `last_state` when the call returns. One
            // pushed after the answer is read only by the next call.
            if (parsed.contains("event"))
                last_state = parsed["payload"];
            // A line without an id yields null here, which equals no number, so plain events never
            // end the loop.
            if (parsed.value("id", json()) == id)
                return parsed;
        }
        ADD_FAILURE() << "no answer to " << command;
        return json();
    }

    /// True when `text` occurs in any file below the program's data folder.
    bool stored_in_data_files(const std::string& text) const
    {
        // The walk starts at the test's folder, so the files under "config" are searched as well
        // as those under "data".
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
            if (entry.is_regular_file()) {
                std::ifstream file(entry.path(), std::ios::binary);
                std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
                if (bytes.find(text) != std::string::npos)
                    return true;
            }
        return false;
    }

    // Members are destroyed in reverse order: the child goes before the service it talks to, and
    // the folder goes last.
    testing::TempDir folder;
    std::unique_ptr<devservice::DevService> service;
    std::optional<ChildProcess> child;
    json last_state;
    std::string seen_text;
};

TEST_F(HeadlessSignIn, DemoAccountSignsInAndOut)
{
    // The blanks and the tab around the address are deliberate: the state below must show it
    // trimmed.
    auto login = call(1, "login", {{"email", "  demo@glyphix.test\t"}, {"password", devservice::demo_password}});
    EXPECT_EQ(login, json::parse(R"({"id":1,"ok":{"mfa_required":false}})"));
    EXPECT_EQ(last_state.value("screen", ""), "library");
    EXPECT_EQ(last_state.value("email", ""), "demo@glyphix.test");

    const std::string token = saved_sign_in();
    ASSERT_FALSE(token.empty());
    // Exactly one session shows that a single sign-in does not open a second one at the service.
    EXPECT_EQ(service->live_sessions(devservice::demo_email), 1u);
    // The refresh token lives only in the Secret Service.
    EXPECT_EQ(seen_text.find(token), std::string::npos);
    EXPECT_FALSE(stored_in_data_files(token));

    auto logout = call(2, "logout");
    EXPECT_EQ(logout, json::parse(R"({"id":2,"ok":null})"));
    EXPECT_EQ(saved_sign_in(), "");
    // Signing out has to end the session at the service too, not just remove the local entry.
    EXPECT_EQ(service->live_sessions(devservice::demo_email), 0u);
    EXPECT_EQ(last_state.value("screen", ""), "login");
    EXPECT_TRUE(last_state["email"].is_null());
}

TEST_F(HeadlessSignIn, OneTimeCodeAccountSignsInWithACodeFromOathtool)
{
    auto login = call(1, "login", {{"email", devservice::mfa_email}, {"password", devservice::demo_password}});
    EXPECT_EQ(login, json::parse(R"({"id":1,"ok":{"mfa_required":true}})"));
    // The password alone saves nothing: the entry appears only after the one-time code is
    // accepted.
    EXPECT_EQ(saved_sign_in(), "");

    // `-b` tells oathtool that the secret is base32. The code depends on the current time, so it
    // is made right before it is used.
    const std::string code = output_of("oathtool --totp -b " + std::string(devservice::mfa_secret));
    ASSERT_EQ(code.size(), 6u);
    // The blanks around the code check that it is trimmed before it is verified.
    auto verify = call(2, "verify_mfa", {{"code", " " + code + " "}});
    EXPECT_EQ(verify, json::parse(R"({"id":2,"ok":null})"));
    EXPECT_EQ(last_state.value("screen", ""), "library");
    EXPECT_EQ(last_state.value("email", ""), devservice::mfa_email);
    EXPECT_FALSE(saved_sign_in().empty());
    // The one-time code must not be echoed in any answer or state read so far.
    EXPECT_EQ(seen_text.find(code), std::string::npos);
}

TEST_F(HeadlessSignIn, WrongPasswordAnswersTheThaiMessage)
{
    auto login = call(1, "login", {{"email", devservice::demo_email}, {"password", "not it"}});
    EXPECT_EQ(login, json::parse(R"({"id":1,"error":{"code":"invalid_credentials","message":"อีเมลหรือรหัสผ่านไม่ถูกต้อง"}})"));
    EXPECT_EQ(saved_sign_in(), "");
}

} // namespace
} // namespace gx
