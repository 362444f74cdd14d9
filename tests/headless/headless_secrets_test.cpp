// No secret leaves the program except to the service and the keyring: after a full session
// through `glyphix --headless` (password and one-time-code sign-in, a token refresh, a font
// switched on, sign-out) no password, access token, refresh token or one-time code shows in
// standard output, standard error, any file of the data, cache or settings folders (the
// database among them) or the data folders' fonts.

#include "headless_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

namespace gx {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* email = "secrets@glyphix.test";
constexpr const char* password = "pw-7Hq2-never-stored-Zx9";
constexpr const char* code_secret = "KRUGS4ZANFZSA5DIMUQHG2LHNYQGC3TE";

std::string read_all(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Whether `secret` occurs in `text`; a code made of digits only counts where it is not part
/// of a longer number (a timestamp holds many six-digit runs).
bool contains(const std::string& text, const std::string& secret)
{
    const bool digits = secret.find_first_not_of("0123456789") == std::string::npos;
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 1)) {
        if (!digits)
            return true;
        const auto is_digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
        if ((at == 0 || !is_digit(at - 1)) && !is_digit(at + secret.size()))
            return true;
    }
    return false;
}

class HeadlessSecrets : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the private desktop session of scripts/test-env";
        auto made = testing::start_demo_service();
        ASSERT_TRUE(made) << made.error();
        service = std::move(*made);
        const devservice::FactorSpec factor{code_secret, devservice::FactorStatus::Verified, "totp"};
        ASSERT_TRUE(service->add_account({email, password, devservice::Confirmed::Yes, {factor}}));
        auto library = service->library_of(devservice::demo_email);
        ASSERT_TRUE(library);
        ASSERT_TRUE(service->set_library(email, *library));

        // Standard error goes to a file of its own through a wrapper.
        stderr_file = folder.path() / "stderr.txt";
        wrapper = folder.path() / "glyphix-wrapper";
        std::ofstream(wrapper) << "#!/bin/sh\nexec '" << GLYPHIX_BINARY << "' \"$@\" 2>>'" << stderr_file.string()
                               << "'\n";
        fs::permissions(wrapper, fs::perms::owner_all);
    }

    /// Every secret the session used: the password, the code, the tokens the program sent
    /// back to the service (each access token as a bearer, each refresh token in a refresh
    /// grant) and the refresh token it saved last.
    std::set<std::string> secrets(const std::string& code, const std::string& saved) const
    {
        std::set<std::string> found{password, code};
        if (!saved.empty())
            found.insert(saved);
        for (const auto& request : service->requests()) {
            if (auto bearer = request.header("Authorization"); bearer && bearer->starts_with("Bearer "))
                found.insert(bearer->substr(7));
            auto body = json::parse(request.body, nullptr, false);
            if (body.is_object() && body.contains("refresh_token") && body["refresh_token"].is_string())
                found.insert(body["refresh_token"].get<std::string>());
        }
        found.erase(service->api_key());
        return found;
    }

    testing::TempDir folder;
    std::unique_ptr<devservice::DevService> service;
    fs::path stderr_file;
    fs::path wrapper;
};

TEST_F(HeadlessSecrets, AFullSessionLeavesNoSecretInOutputFilesOrDatabase)
{
    auto env = testing::program_environment(folder.path(), *service);
    env["XDG_CACHE_HOME"] = (folder.path() / "cache").string();
    auto program = testing::HeadlessRun::start(wrapper, env);
    ASSERT_TRUE(program);
    ASSERT_FALSE(program->first_screen().is_null()) << "no first screen; standard error: " << read_all(stderr_file);

    // Tokens that are stale at once: the first authorised call refreshes.
    service->set_token_lifetime(std::chrono::seconds(60));
    int id = 1;
    ASSERT_EQ(program->call(id++, "login", {{"email", email}, {"password", password}}),
              json({{"id", 1}, {"ok", {{"mfa_required", true}}}}));
    const std::string code = testing::output_of(std::string("oathtool --totp -b ") + code_secret);
    ASSERT_EQ(code.size(), 6u);
    ASSERT_TRUE(program->call(id++, "verify_mfa", {{"code", code}}).contains("ok"));
    ASSERT_TRUE(program->call(id++, "refresh_library").contains("ok"));
    service->set_token_lifetime(std::chrono::seconds(3600));

    const auto& rows = program->last_state()["fonts"];
    ASSERT_FALSE(rows.empty()) << "the library did not arrive";
    const std::string font = rows[0]["id"];
    auto on = program->call(id++, "activate", {{"fontId", font}});
    ASSERT_TRUE(on.contains("ok")) << on.dump();

    const std::string saved = testing::saved_sign_in();
    EXPECT_FALSE(saved.empty()) << "the sign-in was not saved in the keyring";
    ASSERT_TRUE(program->call(id++, "logout").contains("ok"));
    const std::string shown = program->seen_text();
    EXPECT_EQ(program->stop(), 0);

    std::size_t refreshes = 0;
    for (const auto& request : service->requests())
        refreshes += request.query.find("grant_type=refresh_token") != std::string::npos ? 1 : 0;
    EXPECT_GE(refreshes, 1u) << "the session was never refreshed";

    const auto all = secrets(code, saved);
    EXPECT_GE(all.size(), 5u) << "too few secrets seen to prove anything";
    const std::string errors = read_all(stderr_file);
    std::size_t files = 0;
    for (const auto& secret : all) {
        EXPECT_FALSE(contains(shown, secret)) << "standard output holds " << secret;
        EXPECT_FALSE(contains(errors, secret)) << "standard error holds " << secret;
    }
    for (const char* place : {"data", "cache", "config"}) {
        if (!fs::exists(folder.path() / place))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder.path() / place)) {
            if (!entry.is_regular_file())
                continue;
            ++files;
            const std::string text = read_all(entry.path());
            for (const auto& secret : all)
                EXPECT_FALSE(contains(text, secret)) << entry.path() << " holds " << secret;
        }
    }
    EXPECT_GT(files, 0u) << "the program wrote nothing to look in";
}

} // namespace
} // namespace gx
