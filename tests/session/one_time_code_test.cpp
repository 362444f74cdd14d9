/*
 * Walks through the second step of a sign-in, in which a one-time code turns a partial session
 * into a full one. login leaves the partial session in the app's mfa slot; verify_mfa then tries
 * the factors in turn, a challenge and a verification for each, until one accepts the code.
 * Success empties the slot, holds the session and saves its refresh token. A failure either keeps
 * the slot, so that another code can be tried, or empties it, so that the member must sign in
 * again.
 */
#include "commands/handlers.h"
#include "commands/module_entry_points.h"
#include "session/service_app.h"
#include "state/snapshot.h"

#include <functional>

namespace gx::testing {
namespace {

class OneTimeCode : public ServiceAppTest {
protected:
    // login answers true when a code is still needed, which is the state the tests start from. A
    // failed assertion returns from this helper only.
    void wait_for_code(const char* email)
    {
        auto answer = session::login(app(), email, member_password, never);
        ASSERT_TRUE(answer) << answer.error().message;
        ASSERT_TRUE(*answer);
    }
    bool waiting() { return app().state.mfa().get().has_value(); }
};

// Whether the partial session is still in the slot after the attempt.
enum class Pending { Kept, Gone };

struct CodeCase {
    const char* name;
    const char* email;
    // Applied after login, so the scripted faults hit only the code step.
    std::function<void(ServiceAppTest&)> faults;
    // A function and not a string, because the running fixture works the code out from a secret,
    // and no fixture exists yet when the table is built.
    std::function<std::string(const ServiceAppTest&)> code;
    // Empty means that the sign-in must succeed.
    std::optional<const char*> error_code;
    Pending pending;
};

class CodeCaseTest : public OneTimeCode, public ::testing::WithParamInterface<CodeCase> {};

std::vector<CodeCase> code_cases()
{
    auto none = [](ServiceAppTest&) {};
    auto first_code = [](const ServiceAppTest& t) { return t.code_of(devservice::mfa_secret); };
    auto second_code = [](const ServiceAppTest& t) { return t.code_of(second_secret); };
    auto wrong_code = [](const ServiceAppTest& t) { return t.wrong_code_of(devservice::mfa_secret); };
    // The returned function captures copies, because it runs long after the arguments of this call
    // are gone.
    auto on = [](std::string_view route, devservice::Fault f) {
        return [route, f](ServiceAppTest& t) { t.fault(route, f); };
    };
    using devservice::route::challenge;
    using devservice::route::verify;
    using S = ServiceAppTest;
    // A wrong code, a rate limit and a lost connection keep the partial session, since another try
    // may still work. A server error, a dead session or a rejected factor drops it. In
    // first_challenge_expired_second_accepts the scripted fault is used up by the first factor's
    // challenge, so the second factor's goes through.
    return {
        {"right_code", code_email, none, first_code, std::nullopt, Pending::Gone},
        {"wrong_code", code_email, none, wrong_code, "invalid_mfa_code", Pending::Kept},
        {"only_the_second_factor_accepts", two_factor_email, none, second_code, std::nullopt, Pending::Gone},
        {"first_challenge_expired_second_accepts", two_factor_email,
         on(challenge, S::scripted(422, R"({"error_code":"mfa_challenge_expired"})")), second_code, std::nullopt,
         Pending::Gone},
        {"server_error_drops_the_sign_in", code_email, on(verify, S::scripted(500, R"({"msg":"boom"})")), first_code,
         "server_error", Pending::Gone},
        {"rate_limit_keeps_it", code_email, on(verify, S::scripted(429, "{}")), first_code, "rate_limited",
         Pending::Kept},
        {"lost_connection_keeps_it", code_email, on(challenge, devservice::dropped_connection()), first_code, "offline",
         Pending::Kept},
        {"dead_session_drops_it", code_email, on(challenge, S::scripted(401, "")), first_code, "session_expired",
         Pending::Gone},
        // What the real server answers when the sign-in cannot go on: the member starts again.
        {"challenge_not_found", code_email,
         on(verify, S::scripted(422, R"({"code":422,"error_code":"mfa_factor_not_found","msg":"MFA factor with the provided challenge ID not found"})")),
         first_code, "session_expired", Pending::Gone},
        {"ip_address_mismatch", code_email,
         on(verify, S::scripted(422, R"({"code":422,"error_code":"mfa_ip_address_mismatch","msg":"Challenge and verify IP addresses mismatch."})")),
         first_code, "session_expired", Pending::Gone},
        {"verification_rejected", code_email,
         on(verify, S::scripted(403, R"({"code":403,"error_code":"mfa_verification_rejected","msg":"MFA verification rejected"})")),
         first_code, "session_expired", Pending::Gone},
    };
}

TEST_P(CodeCaseTest, Verify)
{
    const auto& c = GetParam();
    wait_for_code(c.email);
    c.faults(*this);
    auto answer = session::verify_mfa(app(), c.code(*this), never);
    // A failure must leave neither a full session nor a saved token, even in the cases that keep
    // the partial session for another try.
    if (c.error_code) {
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().code, *c.error_code);
        EXPECT_FALSE(held_session());
        EXPECT_FALSE(test->credentials.token());
    } else {
        ASSERT_TRUE(answer) << answer.error().message;
        auto session = held_session();
        ASSERT_TRUE(session);
        EXPECT_EQ(session->email, c.email);
        EXPECT_EQ(test->credentials.token(), session->refresh_token);
        EXPECT_EQ(app().state.handle().snapshot().screen, state::Screen::Library);
    }
    EXPECT_EQ(waiting(), c.pending == Pending::Kept);
}

INSTANTIATE_TEST_SUITE_P(Table, CodeCaseTest, ::testing::ValuesIn(code_cases()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(OneTimeCode, WrongCodeThenRightCode)
{
    wait_for_code(code_email);
    // The wrong code must not use up the partial session: the second call works without another
    // login.
    auto wrong = session::verify_mfa(app(), wrong_code_of(devservice::mfa_secret), never);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().code, "invalid_mfa_code");
    auto right = session::verify_mfa(app(), code_of(devservice::mfa_secret), never);
    ASSERT_TRUE(right) << right.error().message;
    EXPECT_TRUE(held_session());
}

TEST_F(OneTimeCode, EveryFactorIsTriedInOrderBeforeGivingUp)
{
    wait_for_code(two_factor_email);
    std::string code = wrong_code_of(devservice::mfa_secret);
    if (code == code_of(second_secret))
        GTEST_SKIP() << "the wrong code of one factor happens to be right for the other";
    auto answer = session::verify_mfa(app(), code, never);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, "invalid_mfa_code");
    auto factors = service->account(two_factor_email)->factor_ids;
    auto requests = service->requests();
    std::vector<std::string> paths;
    // Leaves out the login requests, so that only challenges and verifications are compared.
    for (const auto& r : requests)
        if (r.path.starts_with("/auth/v1/factors/"))
            paths.push_back(r.path);
    // The order matters as well as the set: the second factor is challenged only after the first
    // has refused the code.
    std::vector<std::string> expected{"/auth/v1/factors/" + factors[0] + "/challenge",
                                      "/auth/v1/factors/" + factors[0] + "/verify",
                                      "/auth/v1/factors/" + factors[1] + "/challenge",
                                      "/auth/v1/factors/" + factors[1] + "/verify"};
    EXPECT_EQ(paths, expected);
}

TEST_F(OneTimeCode, AfterAServerErrorTheNextCodeFindsNothingWaiting)
{
    wait_for_code(code_email);
    // A 500 at verification empties the slot, so the second call below gets session_expired even
    // though its code is right.
    fault(devservice::route::verify, scripted(500, R"({"msg":"boom"})"));
    auto failed = session::verify_mfa(app(), code_of(devservice::mfa_secret), never);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), commands::to_app_error(auth::AuthError::server_error("boom")));
    auto next = session::verify_mfa(app(), code_of(devservice::mfa_secret), never);
    ASSERT_FALSE(next);
    EXPECT_EQ(next.error().code, "session_expired");
}

TEST_F(OneTimeCode, CancelEndsThePartialSessionAtTheService)
{
    wait_for_code(code_email);
    // Taken before the cancel empties the slot, because its access token is needed to check the
    // logout below.
    auto partial = app().state.mfa().get();
    ASSERT_TRUE(partial);
    auto answered = commands::handle(app(), commands::CancelMfa{}, never);
    ASSERT_TRUE(answered);
    EXPECT_EQ(*answered, nullptr);
    EXPECT_FALSE(waiting());
    // The logout must be the last request and carry the partial session's token, since that is the
    // session to end at the service.
    auto logout = service->requests().back();
    EXPECT_EQ(logout.path, "/auth/v1/logout");
    EXPECT_EQ(logout.header("Authorization"), "Bearer " + partial->access_token);

    // Even the right code is refused now, because the cancel left no partial session to complete.
    auto verify = session::verify_mfa(app(), code_of(devservice::mfa_secret), never);
    ASSERT_FALSE(verify);
    EXPECT_EQ(verify.error().code, "session_expired");
}

} // namespace
} // namespace gx::testing
