// Signing in and out through `glyphix --headless` against the stand-in service, with the
// saved sign-in in the Secret Service of the test's own desktop session.

#include "headless/headless_program.h"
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

/// Standard output of a shell command, without its trailing line break.
std::string output_of(const std::string& command)
{
    struct PipeClose {
        void operator()(FILE* pipe) const { pclose(pipe); }
    };
    std::unique_ptr<FILE, PipeClose> pipe(popen(command.c_str(), "r"));
    if (!pipe)
        return {};
    std::string out;
    std::array<char, 256> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        out.append(buffer.data(), n);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

/// The saved sign-in as any program of the desktop finds it; empty when there is none.
std::string saved_sign_in()
{
    return output_of("secret-tool lookup service com.gx.mgr account refresh_token 2>/dev/null");
}

class HeadlessSignIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::has_desktop_session())
            GTEST_SKIP() << "needs the private desktop session of scripts/test-env";
        auto made = testing::start_demo_service();
        ASSERT_TRUE(made) << made.error();
        service = std::move(*made);
        ASSERT_EQ(saved_sign_in(), "");
        program.emplace();
        ASSERT_TRUE(program->start(folder.path(), service->base_url(), service->api_key()));
    }

    void TearDown() override
    {
        if (program) {
            EXPECT_EQ(program->stop(), 0);
        }
    }

    /// Sends a command and reads up to its answer (the ids count up from 1).
    json call(int id, const char* command, json args = json::object())
    {
        auto answer = program->call(command, std::move(args));
        EXPECT_EQ(answer.value("id", json()), id);
        last_state = program->last_state;
        seen_text = program->seen_text;
        return answer;
    }

    /// True when `text` occurs in any file below the program's data folder.
    bool stored_in_data_files(const std::string& text) const
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
            if (entry.is_regular_file()) {
                std::ifstream file(entry.path(), std::ios::binary);
                std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
                if (bytes.find(text) != std::string::npos)
                    return true;
            }
        return false;
    }

    testing::TempDir folder;
    std::unique_ptr<devservice::DevService> service;
    std::optional<testing::HeadlessProgram> program;
    json last_state;
    std::string seen_text;
};

TEST_F(HeadlessSignIn, DemoAccountSignsInAndOut)
{
    auto login = call(1, "login", {{"email", "  demo@glyphix.test\t"}, {"password", devservice::demo_password}});
    EXPECT_EQ(login, json::parse(R"({"id":1,"ok":{"mfa_required":false}})"));
    EXPECT_EQ(last_state.value("screen", ""), "library");
    EXPECT_EQ(last_state.value("email", ""), "demo@glyphix.test");

    const std::string token = saved_sign_in();
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(service->live_sessions(devservice::demo_email), 1u);
    // The refresh token lives only in the Secret Service.
    EXPECT_EQ(seen_text.find(token), std::string::npos);
    EXPECT_FALSE(stored_in_data_files(token));

    auto logout = call(2, "logout");
    EXPECT_EQ(logout, json::parse(R"({"id":2,"ok":null})"));
    EXPECT_EQ(saved_sign_in(), "");
    EXPECT_EQ(service->live_sessions(devservice::demo_email), 0u);
    EXPECT_EQ(last_state.value("screen", ""), "login");
    EXPECT_TRUE(last_state["email"].is_null());
}

TEST_F(HeadlessSignIn, OneTimeCodeAccountSignsInWithACodeFromOathtool)
{
    auto login = call(1, "login", {{"email", devservice::mfa_email}, {"password", devservice::demo_password}});
    EXPECT_EQ(login, json::parse(R"({"id":1,"ok":{"mfa_required":true}})"));
    EXPECT_EQ(saved_sign_in(), "");

    const std::string code = output_of("oathtool --totp -b " + std::string(devservice::mfa_secret));
    ASSERT_EQ(code.size(), 6u);
    auto verify = call(2, "verify_mfa", {{"code", " " + code + " "}});
    EXPECT_EQ(verify, json::parse(R"({"id":2,"ok":null})"));
    EXPECT_EQ(last_state.value("screen", ""), "library");
    EXPECT_EQ(last_state.value("email", ""), devservice::mfa_email);
    EXPECT_FALSE(saved_sign_in().empty());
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
