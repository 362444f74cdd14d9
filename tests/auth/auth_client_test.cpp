// The authentication client against the stand-in service, through real HTTP.

#include "auth/auth_client.h"
#include "auth/token_response.h"
#include "runtime/manual_clock.h"

#include <devservice/dev_service.h>
#include <devservice/totp.h>
#include <gtest/gtest.h>

namespace gx::auth {
namespace {

constexpr const char* password = "correct horse";

// Each test gets its own service with three accounts: a confirmed member, one whose email isn't
// confirmed and one with a one-time code factor. The client talks to it over HTTP, while the
// service records the requests, so tests can check both the result and what was sent.
class AuthClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto made = devservice::DevService::create({});
        ASSERT_TRUE(made) << made.error();
        service = std::move(*made);
        auto plain = service->add_account({"member@glyphix.test", password, devservice::Confirmed::Yes, {}});
        ASSERT_TRUE(plain) << plain.error();
        member = *plain;
        ASSERT_TRUE(service->add_account({"late@glyphix.test", password, devservice::Confirmed::No, {}}));
        auto with_code = service->add_account(
            {"code@glyphix.test", password, devservice::Confirmed::Yes, {{std::string(devservice::mfa_secret)}}});
        ASSERT_TRUE(with_code) << with_code.error();
        // The address and key come from the service just created, so nothing about it is fixed in
        // the tests.
        auto client = AuthClient::create({service->base_url(), service->api_key()}, clock);
        ASSERT_TRUE(client) << client.error();
        auth = std::move(*client);
    }

    // Computed from the service's time and not from the manual clock, since the service is the one
    // that checks the code.
    std::string current_code() const
    {
        return *devservice::totp_code(devservice::mfa_secret, service->service_time());
    }

    // Queues an answer the service gives on that route in place of its own. A failed assertion in
    // here leaves only this helper, not the calling test.
    void fault(std::string_view route, devservice::Fault f)
    {
        ASSERT_TRUE(service->push_fault(route, std::move(f)));
    }

    // Members are destroyed in reverse order, so the client goes first, then the service, and the
    // clock last. Keep this order when adding members that depend on one another.
    runtime::ManualClock clock{1'000'000'000};
    std::unique_ptr<devservice::DevService> service;
    devservice::AccountInfo member;
    std::unique_ptr<AuthClient> auth;
    // Passed to each call and not cancelled by any test here.
    runtime::CancelToken never;
};

TEST_F(AuthClientTest, PasswordGrantGivesTheSession)
{
    auto session = auth->password_grant("member@glyphix.test", password, never);
    ASSERT_TRUE(session) << static_cast<int>(session.error().kind);
    EXPECT_EQ(session->user_id, member.user_id);
    EXPECT_EQ(session->email, "member@glyphix.test");
    EXPECT_TRUE(session->factor_ids.empty());
    EXPECT_FALSE(session->access_token.empty());
    EXPECT_FALSE(session->refresh_token.empty());
    EXPECT_GT(session->expires_at, service->service_time());

    auto recorded = service->requests();
    // Exactly one request: signing in must not cause further calls.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].path, "/auth/v1/token");
    EXPECT_EQ(recorded[0].query, "grant_type=password");
    EXPECT_EQ(recorded[0].header("apikey"), service->api_key());
    EXPECT_EQ(recorded[0].header("Content-Type"), "application/json");
    // Compared as text, so the order of the keys and the absence of spaces count too.
    EXPECT_EQ(recorded[0].body, R"({"email":"member@glyphix.test","password":"correct horse"})");
}

TEST_F(AuthClientTest, RefreshGrantRotatesTheToken)
{
    auto first = auth->password_grant("member@glyphix.test", password, never);
    ASSERT_TRUE(first);
    auto renewed = auth->refresh_grant(first->refresh_token, never);
    ASSERT_TRUE(renewed);
    EXPECT_NE(renewed->refresh_token, first->refresh_token);
    EXPECT_EQ(renewed->user_id, member.user_id);
    // Once its replacement is spent too, and the service's 10-second grace for concurrent
    // refreshes has passed, the used token is dead: the saved sign-in is refused.
    ASSERT_TRUE(auth->refresh_grant(renewed->refresh_token, never));
    // Eleven seconds is one past the grace period. The service's date is moved and not the
    // client's clock, because the service decides whether the token still lives.
    service->set_date_offset(std::chrono::seconds(11));
    auto again = auth->refresh_grant(first->refresh_token, never);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), AuthError::session_expired());
}

TEST_F(AuthClientTest, TokenAnswerWithoutExpiryIsDatedByTheLocalClock)
{
    devservice::Fault scripted;
    scripted.status = 200;
    // The answer gives a lifetime but no moment of expiry, so the client has to add it to its own
    // clock: 1,000,000,000 + 3600 = 1,000,003,600.
    scripted.body = R"({"access_token":"a","refresh_token":"r","expires_in":3600,"user":{"id":"u"}})";
    fault(devservice::route::password_grant, scripted);
    auto session = auth->password_grant("member@glyphix.test", password, never);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->expires_at, clock.now_unix() + 3600);
}

struct FailureCase {
    const char* name;
    std::string_view route;
    devservice::Fault fault;
    AuthError expected;
};


// The rows fall into three groups. An error status decides by itself: 429 is a rate limit whatever
// the body says, and 500 takes its text from "msg" or, when the body isn't JSON, becomes "HTTP
// 500". A 200 that isn't JSON or lacks the refresh token is an unknown answer. A broken connection
// counts as offline, even after part of the body has arrived.
std::vector<FailureCase> failure_cases()
{
    return {
        {"rate_limited_whatever_the_body", devservice::route::password_grant, devservice::scripted_answer(429, "{}"),
         AuthError::rate_limited()},
        {"server_error_not_json", devservice::route::password_grant, devservice::scripted_answer(500, "<h1>oops</h1>", "text/html"),
         AuthError::server_error("HTTP 500")},
        {"server_error_with_text", devservice::route::password_grant, devservice::scripted_answer(500, R"({"msg":"db down"})"),
         AuthError::server_error("db down")},
        {"success_missing_refresh_token", devservice::route::password_grant,
         devservice::scripted_answer(200, R"({"access_token":"a","user":{"id":"u"}})"), AuthError::server_error(unknown_answer_text)},
        {"success_not_json", devservice::route::password_grant, devservice::scripted_answer(200, "hello", "text/plain"),
         AuthError::server_error(unknown_answer_text)},
        {"connection_dropped", devservice::route::password_grant, devservice::dropped_connection(), AuthError::offline()},
        {"body_cut_off", devservice::route::password_grant,
         [] {
             // Leading spaces are legal in JSON, so the full body would be long yet readable. Cut
             // in the middle it must be reported as offline and not as an unknown answer.
             auto f = devservice::scripted_answer(200, std::string(4096, ' ') + "{}");
             f.drop = devservice::Drop::MidBody;
             return f;
         }(),
         AuthError::offline()},
    };
}

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class AuthClientFailures : public AuthClientTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AuthClientFailures, PasswordGrant)
{
    // The call below is a password grant, so a row naming another route would leave its fault
    // unused and the sign-in would succeed.
    fault(GetParam().route, GetParam().fault);
    auto session = auth->password_grant("member@glyphix.test", password, never);
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, AuthClientFailures, ::testing::ValuesIn(failure_cases()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(AuthClientTest, ServiceRefusalsOfTheGrants)
{
    auto wrong = auth->password_grant("member@glyphix.test", "wrong", never);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), AuthError::invalid_credentials());

    auto unconfirmed = auth->password_grant("late@glyphix.test", password, never);
    ASSERT_FALSE(unconfirmed);
    EXPECT_EQ(unconfirmed.error(), AuthError::email_not_confirmed());

    auto unknown_refresh = auth->refresh_grant("no-such-token", never);
    ASSERT_FALSE(unknown_refresh);
    EXPECT_EQ(unknown_refresh.error(), AuthError::session_expired());

    // The same token that was just refused as expired now meets a 429, so the different error can
    // only come from the status. The empty body shows that no text is needed for it.
    ASSERT_TRUE(service->push_fault(devservice::route::refresh_grant, devservice::scripted_answer(429, "")));
    auto limited = auth->refresh_grant("no-such-token", never);
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error(), AuthError::rate_limited());
}

// Signing in to an account with a factor takes three calls: the password grant gives a session
// that lists the factor, a challenge is opened for that factor, and the code is verified against
// the challenge. The first session's access token authorises the later two.
TEST_F(AuthClientTest, OneTimeCodeFactor)
{
    auto pending = auth->password_grant("code@glyphix.test", password, never);
    ASSERT_TRUE(pending);
    ASSERT_EQ(pending->factor_ids.size(), 1u);
    const std::string factor = pending->factor_ids[0];

    auto challenge = auth->challenge_factor(pending->access_token, factor, never);
    ASSERT_TRUE(challenge);
    // "000000" could by chance be the code of the moment; then "111111" is sent instead, so the
    // code is wrong in either case.
    auto wrong = auth->verify_factor(pending->access_token, factor, *challenge, "000000" == current_code() ? "111111" : "000000", never);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), AuthError::invalid_mfa_code());

    // The second try opens a new challenge and doesn't reuse the one the wrong code was sent to.
    challenge = auth->challenge_factor(pending->access_token, factor, never);
    ASSERT_TRUE(challenge);
    auto verified = auth->verify_factor(pending->access_token, factor, *challenge, current_code(), never);
    ASSERT_TRUE(verified);
    // Verifying gives a new access token, so callers must go on with this session and drop the
    // pending one.
    EXPECT_NE(verified->access_token, pending->access_token);
    EXPECT_EQ(verified->email, "code@glyphix.test");

    auto recorded = service->requests();
    ASSERT_GE(recorded.size(), 3u);
    // Entry 0 is the password grant and entry 1 the first challenge. The factor id is part of the
    // path, which leaves the body an empty object.
    EXPECT_EQ(recorded[1].path, "/auth/v1/factors/" + factor + "/challenge");
    EXPECT_EQ(recorded[1].body, "{}");
    EXPECT_EQ(recorded[1].header("Authorization"), "Bearer " + pending->access_token);
}

// A session the service no longer knows must read as expired and not as a wrong code, so the user
// is sent back to sign in. The challenge is refused by the service's own check, the verification
// by a scripted 401 with an empty body.
TEST_F(AuthClientTest, FactorCallsWithADeadSession)
{
    auto challenge = auth->challenge_factor("not-a-token", "some-factor", never);
    ASSERT_FALSE(challenge);
    EXPECT_EQ(challenge.error(), AuthError::session_expired());

    ASSERT_TRUE(service->push_fault(devservice::route::verify, devservice::scripted_answer(401, "")));
    auto verified = auth->verify_factor("not-a-token", "some-factor", "c", "123456", never);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error(), AuthError::session_expired());
}

TEST_F(AuthClientTest, LogoutEndsTheSessionAtTheService)
{
    auto session = auth->password_grant("member@glyphix.test", password, never);
    ASSERT_TRUE(session);
    EXPECT_EQ(service->live_sessions("member@glyphix.test"), 1u);
    // The call returns nothing to check, so its effect is read at the service: live sessions drop
    // from 1 to 0.
    auth->logout_request(session->access_token, never);
    EXPECT_EQ(service->live_sessions("member@glyphix.test"), 0u);
    auto last = service->requests().back();
    EXPECT_EQ(last.path, "/auth/v1/logout");
    EXPECT_EQ(last.query, "scope=local");
    EXPECT_EQ(last.body, "{}");
}

// The tokens, ids and codes are made up: with the service unreachable no call gets far enough for
// them to be checked, so each of the four with a result must report offline.
TEST_F(AuthClientTest, EveryOperationIsOfflineWithoutTheService)
{
    ASSERT_TRUE(service->set_offline(true));
    EXPECT_EQ(auth->password_grant("member@glyphix.test", password, never).error(), AuthError::offline());
    EXPECT_EQ(auth->refresh_grant("r", never).error(), AuthError::offline());
    EXPECT_EQ(auth->challenge_factor("a", "f", never).error(), AuthError::offline());
    EXPECT_EQ(auth->verify_factor("a", "f", "c", "1", never).error(), AuthError::offline());
    auth->logout_request("a", never); // returns all the same
}

} // namespace
} // namespace gx::auth
