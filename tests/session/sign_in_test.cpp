#include "commands/complete_sign_in.h"
#include "commands/module_entry_points.h"
#include "session/service_app.h"
#include "state/snapshot.h"

namespace gx::testing {
namespace {

using SignIn = ServiceAppTest;

TEST_F(SignIn, PasswordSignInCompletesAndShowsTheLibrary)
{
    // The mark is planted first, so its absence at the end shows that signing in removed it; on an
    // untouched database that check would prove nothing.
    set_kv(db::keys::signed_out, "1");
    auto answer = session::login(app(), member_email, member_password, never);
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_FALSE(*answer);

    auto session = held_session();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->email, member_email);
    EXPECT_EQ(test->credentials.token(), session->refresh_token);
    EXPECT_EQ(kv(db::keys::email), member_email);
    EXPECT_FALSE(kv(db::keys::signed_out));

    auto shown = app().state.handle().snapshot();
    EXPECT_EQ(shown.screen, state::Screen::Library);
    EXPECT_EQ(shown.email, member_email);
    EXPECT_EQ(shown.notice, std::nullopt);
    EXPECT_TRUE(shown.library_loading);
    // The password went out exactly as typed, spaces and all.
    auto grant = service->requests().front();
    // The password grant is the first request of a login, so it is at the front; the back of the
    // list could belong to the work that follows a sign-in.
    EXPECT_NE(grant.body.find(R"("password":"  spaces kept  ")"), std::string::npos);
}

// Email and password are right here, so the error can only come from saving the refresh token. The
// mark, the missing email and the Loading screen then show that a failed save leaves no
// half-finished sign-in behind.
TEST_F(SignIn, KeyringFailureChangesNothingElse)
{
    set_kv(db::keys::signed_out, "1");
    test->credentials.set_failure("the keyring is locked");
    auto answer = session::login(app(), member_email, member_password, never);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), commands::keyring_error("the keyring is locked"));
    EXPECT_EQ(answer.error().message, "ใช้พวงกุญแจของเครื่องไม่ได้: the keyring is locked");
    EXPECT_FALSE(held_session());
    EXPECT_EQ(kv(db::keys::signed_out), "1");
    EXPECT_FALSE(kv(db::keys::email));
    EXPECT_EQ(app().state.handle().snapshot().screen, state::Screen::Loading);
}

struct RefusalCase {
    const char* name;
    const char* email;
    const char* password;
    const char* code;
};

// A wrong password and an unknown address expect the same code, so the answer does not tell
// whether an account exists.
const RefusalCase refusal_cases[] = {
    {"wrong_password", member_email, "wrong", "invalid_credentials"},
    {"unknown_account", "nobody@glyphix.test", member_password, "invalid_credentials"},
    {"unconfirmed", late_email, member_password, "email_not_confirmed"},
};

class SignInRefused : public ServiceAppTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SignInRefused, AnswersTheCodeAndKeepsSignedOut)
{
    auto answer = session::login(app(), GetParam().email, GetParam().password, never);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, GetParam().code);
    EXPECT_FALSE(held_session());
    EXPECT_FALSE(test->credentials.token());
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique, which is why each row carries its own `name`.
INSTANTIATE_TEST_SUITE_P(Table, SignInRefused, ::testing::ValuesIn(refusal_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Both logins use the right password, so the codes come from the 429 and the lost connection
// alone. The scripted answer has to go first, because a service that is offline could not deliver
// it.
TEST_F(SignIn, OfflineAndRateLimited)
{
    fault(devservice::route::password_grant, scripted(429, R"({"error_code":"over_request_rate_limit"})"));
    auto limited = session::login(app(), member_email, member_password, never);
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error().code, "rate_limited");
    EXPECT_EQ(limited.error().message, "ลองเข้าสู่ระบบถี่เกินไป กรุณารอสักครู่แล้วลองใหม่");

    ASSERT_TRUE(service->set_offline(true));
    auto offline = session::login(app(), member_email, member_password, never);
    ASSERT_FALSE(offline);
    EXPECT_EQ(offline.error().code, "offline");
}

// Unlike the table above, `error` is compared whole, so a row fixes the message shown to the
// member as well as the code.
struct RealRefusalCase {
    const char* name;
    int status;
    const char* body;
    commands::AppError error;
};

// Answers of the real authentication server that carry only English text.
const RealRefusalCase real_refusal_cases[] = {
    {"banned", 400, R"({"code":400,"error_code":"user_banned","msg":"User is banned"})",
     {"user_banned", "บัญชีนี้ถูกระงับการใช้งาน"}},
    {"timed_out", 504,
     R"({"code":504,"error_code":"request_timeout","msg":"Processing this request timed out, please retry after a moment."})",
     {"server_error", "เกิดข้อผิดพลาด: HTTP 504"}},
    {"unexpected_failure", 500, R"({"code":500,"error_code":"unexpected_failure","msg":"Database error querying schema"})",
     {"server_error", "เกิดข้อผิดพลาด: HTTP 500"}},
};

class SignInRefusedInEnglish : public ServiceAppTest, public ::testing::WithParamInterface<RealRefusalCase> {};

// A banned account keeps the code it was given, while the 504 and 500 rows drop theirs for
// "server_error" and name only the HTTP status: "request_timeout" with 504 becomes "HTTP 504".
// None of the English text may reach the member.
TEST_P(SignInRefusedInEnglish, AnswersInThai)
{
    fault(devservice::route::password_grant, scripted(GetParam().status, GetParam().body));
    auto answer = session::login(app(), member_email, member_password, never);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), GetParam().error);
    EXPECT_FALSE(held_session());
}

INSTANTIATE_TEST_SUITE_P(Table, SignInRefusedInEnglish, ::testing::ValuesIn(real_refusal_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// With a code still owed, the pending sign-in sits in the mfa state and no session is held. The
// planted token must survive, since giving up at the code step would otherwise cost the member the
// earlier saved sign-in.
TEST_F(SignIn, AccountWithACodeWaitsWithoutTouchingTheSavedSignIn)
{
    ASSERT_TRUE(test->credentials.save_refresh_token("earlier-token"));
    auto answer = session::login(app(), code_email, member_password, never);
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_TRUE(*answer);
    EXPECT_FALSE(held_session());
    EXPECT_TRUE(app().state.mfa().get());
    EXPECT_EQ(test->credentials.token(), "earlier-token");
    EXPECT_EQ(app().state.handle().snapshot().screen, state::Screen::Loading);
}

// The second login runs without a sign-out in between. `first` is a copy, so it can still be
// compared after the state has moved on; the differing access tokens show a new session, and the
// store must hold the refresh token that belongs to it.
TEST_F(SignIn, CompleteSignInReplacesAnEarlierSession)
{
    ASSERT_TRUE(session::login(app(), member_email, member_password, never));
    auto first = held_session();
    ASSERT_TRUE(session::login(app(), member_email, member_password, never));
    auto second = held_session();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->access_token, second->access_token);
    EXPECT_EQ(test->credentials.token(), second->refresh_token);
}

} // namespace
} // namespace gx::testing
