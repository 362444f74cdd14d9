#pragma once

// A program state (TestApp: fake shell, virtual time, in-memory credential store, real
// database) talking to an in-process stand-in service over real HTTP.

#include "app/app.h"
#include "commands/module_entry_points.h"
#include "db/kv.h"
#include "support/test_app.h"

#include <devservice/dev_service.h>
#include <devservice/totp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace gx::testing {

inline constexpr const char* member_email = "member@glyphix.test";
inline constexpr const char* code_email = "code@glyphix.test";
inline constexpr const char* two_factor_email = "two@glyphix.test";
inline constexpr const char* late_email = "late@glyphix.test";
inline constexpr const char* member_password = "  spaces kept  ";
/// The second factor of `two_factor_email`; its first uses devservice::mfa_secret.
inline constexpr const char* second_secret = "KRUGKIDROVUWG2ZAMJZG653OEBTG66BANJ2W24DT";

class ServiceAppTest : public ::testing::Test {
public:
    void SetUp() override
    {
        auto made = devservice::DevService::create({});
        ASSERT_TRUE(made) << made.error();
        service = std::move(*made);
        const std::string password = member_password;
        using devservice::Confirmed;
        ASSERT_TRUE(service->add_account({member_email, password, Confirmed::Yes, {}}));
        ASSERT_TRUE(service->add_account({late_email, password, Confirmed::No, {}}));
        ASSERT_TRUE(service->add_account({code_email, password, Confirmed::Yes, {{std::string(devservice::mfa_secret)}}}));
        ASSERT_TRUE(service->add_account(
            {two_factor_email, password, Confirmed::Yes, {{std::string(devservice::mfa_secret)}, {second_secret}}}));
        test = std::make_unique<TestApp>(app::Settings{service->base_url(), service->api_key(), "https://web.example"});
        ASSERT_TRUE(test->app->state.has_database());
    }

    void TearDown() override
    {
        // Tasks end before the service they may be talking to.
        test->app->tasks.wait_idle();
    }

    App& app() { return *test->app; }

    std::string code_of(std::string_view secret) const
    {
        return *devservice::totp_code(secret, service->service_time());
    }
    /// A code the factor of `secret` refuses now.
    std::string wrong_code_of(std::string_view secret) const
    {
        std::string right = code_of(secret);
        std::string wrong = right;
        wrong[0] = right[0] == '9' ? '0' : static_cast<char>(right[0] + 1);
        return wrong;
    }

    void fault(std::string_view route, devservice::Fault f) { ASSERT_TRUE(service->push_fault(route, std::move(f))); }

    static devservice::Fault scripted(int status, std::string body)
    {
        return devservice::scripted_answer(status, std::move(body));
    }

    /// Signs the plain member in with a password and keeps the session in `signed_in`.
    /// The work after sign-in (status, library, delivery) runs to its end first and its
    /// requests are forgotten, so a test sees only what it does itself.
    void sign_in_member()
    {
        auto answer = session::login(app(), member_email, member_password, never);
        ASSERT_TRUE(answer) << answer.error().message;
        app().tasks.wait_idle();
        service->clear_requests();
        signed_in = *held_session();
    }
    auth::Session signed_in;

    std::size_t count_requests(std::string_view path, std::string_view query = {}) const
    {
        auto all = service->requests();
        return static_cast<std::size_t>(std::ranges::count_if(all, [&](const devservice::RecordedRequest& r) {
            return r.path == path && (query.empty() || r.query == query);
        }));
    }
    std::size_t refresh_requests() const { return count_requests("/auth/v1/token", "grant_type=refresh_token"); }
    std::size_t sub_font_requests() const { return count_requests("/functions/v1/sub-font"); }

    std::optional<auth::Session> held_session() { return app().state.auth().get(); }
    std::optional<std::string> kv(std::string_view key)
    {
        auto db = app().state.db().lock();
        return db::kv_get(*db, key);
    }
    void set_kv(std::string_view key, std::string_view value)
    {
        auto db = app().state.db().lock();
        ASSERT_TRUE(db::kv_set(*db, key, value));
    }

    std::unique_ptr<devservice::DevService> service;
    std::unique_ptr<TestApp> test;
    runtime::CancelToken never;
};

} // namespace gx::testing
