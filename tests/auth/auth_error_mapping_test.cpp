/*
 * Checks how a refused sign-in answer, given as an HTTP status and a raw body, is turned into an
 * AuthError. Two tables drive two parameterized suites. The grant suite feeds each answer to
 * map_auth_error twice, once per RefreshGrant value, because the same answer can mean a wrong
 * password in one case and a dead session in the other. The factor suite feeds its answers to
 * map_factor_error, which takes no such flag and ranks status and code differently. The rows share
 * no state, so they can run in any order.
 */
#include "auth/auth_error_mapping.h"

#include <gtest/gtest.h>

namespace gx::auth {
namespace {

// One server answer with the two results it must give. Keeping both results in one row makes it
// plain where the grants differ and where, as with rate limits, they must agree.
struct GrantCase {
    const char* name;
    int status;
    // The answer exactly as received, which need not be JSON. An empty string is an answer without
    // a body, and then the status alone decides.
    const char* body;
    // Result when an email and password were sent. Refused credentials stay invalid_credentials
    // here, so the user can be told to correct them.
    AuthError password_grant;
    // Result when a refresh token was sent. No password was typed, so refused credentials come out
    // as session_expired instead: status 400 with invalid_credentials gives invalid_credentials
    // above and session_expired here.
    AuthError refresh_grant;
};

// The rows fix which part of an answer wins. Status 429 beats the body, even one saying
// invalid_credentials. A present error_code hides error, so "other" beside "invalid_grant" ends as
// "HTTP 400". In the same way msg hides error_description. A null member counts as absent and lets
// the next one speak, but a member of a wrong type, such as error_code 7, discards the whole body,
// including a msg that would have matched. With no usable text the result is server_error with
// "HTTP " and the status.
const GrantCase grant_cases[] = {
    {"invalid_credentials_with_text", 400, R"({"error_code":"invalid_credentials","msg":"Invalid login credentials"})",
     AuthError::invalid_credentials(), AuthError::session_expired()},
    {"old_style_invalid_grant", 400, R"({"error":"invalid_grant","error_description":"Invalid login credentials"})",
     AuthError::invalid_credentials(), AuthError::session_expired()},
    {"refresh_token_not_found", 400, R"({"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token"})",
     AuthError::invalid_credentials(), AuthError::session_expired()},
    {"refresh_token_already_used", 400, R"({"error_code":"refresh_token_already_used","msg":"x"})",
     AuthError::invalid_credentials(), AuthError::session_expired()},
    {"text_alone_refuses", 400, R"({"msg":"Invalid login credentials"})", AuthError::invalid_credentials(),
     AuthError::session_expired()},
    {"429_whatever_the_body", 429, R"({"error_code":"invalid_credentials"})", AuthError::rate_limited(),
     AuthError::rate_limited()},
    {"429_without_body", 429, "", AuthError::rate_limited(), AuthError::rate_limited()},
    {"rate_limit_code", 400, R"({"error_code":"over_request_rate_limit"})", AuthError::rate_limited(),
     AuthError::rate_limited()},
    {"email_not_confirmed_code", 400, R"({"error_code":"email_not_confirmed","msg":"Invalid login credentials"})",
     AuthError::email_not_confirmed(), AuthError::email_not_confirmed()},
    {"email_not_confirmed_text", 400, R"({"msg":"Email not confirmed"})", AuthError::email_not_confirmed(),
     AuthError::email_not_confirmed()},
    {"code_wins_over_error", 400, R"({"error_code":"other","error":"invalid_grant"})",
     AuthError::server_error("HTTP 400"), AuthError::server_error("HTTP 400")},
    {"msg_wins_over_description", 400, R"({"msg":"Signups not allowed","error_description":"Invalid login credentials"})",
     AuthError::server_error("Signups not allowed"), AuthError::server_error("Signups not allowed")},
    {"comparisons_are_exact", 400, R"({"msg":"invalid login credentials","error_code":"Invalid_Credentials"})",
     AuthError::server_error("invalid login credentials"), AuthError::server_error("invalid login credentials")},
    {"unknown_text", 500, R"({"msg":"Database error saving new user"})",
     AuthError::server_error("Database error saving new user"), AuthError::server_error("Database error saving new user")},
    {"not_json", 500, "<html>bad gateway</html>", AuthError::server_error("HTTP 500"), AuthError::server_error("HTTP 500")},
    {"not_an_object", 502, R"(["msg"])", AuthError::server_error("HTTP 502"), AuthError::server_error("HTTP 502")},
    {"member_of_another_type_voids_the_body", 400, R"({"msg":"Invalid login credentials","error_code":7})",
     AuthError::server_error("HTTP 400"), AuthError::server_error("HTTP 400")},
    {"null_members_are_absent", 400, R"({"error_code":null,"error":"invalid_grant","msg":null})",
     AuthError::invalid_credentials(), AuthError::session_expired()},
    // Sessions the server has ended, as it answers their refresh tokens.
    {"session_timed_out", 400,
     R"x({"code":400,"error_code":"session_expired","msg":"Invalid Refresh Token: Session Expired (Inactivity)"})x",
     AuthError::server_error("Invalid Refresh Token: Session Expired (Inactivity)"), AuthError::session_expired()},
    {"session_replaced_by_newer_login", 400,
     R"x({"code":400,"error_code":"session_expired","msg":"Invalid Refresh Token: Session Expired (Revoked by Newer Login)"})x",
     AuthError::server_error("Invalid Refresh Token: Session Expired (Revoked by Newer Login)"),
     AuthError::session_expired()},
    {"session_not_found", 400,
     R"({"code":400,"error_code":"session_not_found","msg":"Invalid Refresh Token: No Valid Session Found"})",
     AuthError::server_error("Invalid Refresh Token: No Valid Session Found"), AuthError::session_expired()},
    {"token_not_issued_here", 400,
     R"({"code":400,"error_code":"validation_failed","msg":"Invalid Refresh Token: Not Issued By This Server"})",
     AuthError::server_error("Invalid Refresh Token: Not Issued By This Server"), AuthError::session_expired()},
    {"user_banned", 400, R"({"code":400,"error_code":"user_banned","msg":"User is banned"})", AuthError::user_banned(),
     AuthError::session_expired()},
    // The server's own faults: the status, not its English text.
    {"request_timeout", 504,
     R"({"code":504,"error_code":"request_timeout","msg":"Processing this request timed out, please retry after a moment."})",
     AuthError::server_error("HTTP 504"), AuthError::server_error("HTTP 504")},
    {"unexpected_failure", 500, R"({"code":500,"error_code":"unexpected_failure","msg":"Database error querying schema"})",
     AuthError::server_error("HTTP 500"), AuthError::server_error("HTTP 500")},
};

// Carries no state of its own; it ties the grant table to the test body below.
class GrantErrorMapping : public ::testing::TestWithParam<GrantCase> {};

// Both expectations are non-fatal, so a row that fails for the password grant still reports its
// refresh result.
TEST_P(GrantErrorMapping, PasswordAndRefreshGrant)
{
    const auto& c = GetParam();
    EXPECT_EQ(map_auth_error(c.status, c.body, RefreshGrant::No), c.password_grant);
    EXPECT_EQ(map_auth_error(c.status, c.body, RefreshGrant::Yes), c.refresh_grant);
}

// The last argument names each test after its row. GoogleTest needs these names to be unique
// within the suite and made of letters, digits and underscores, so a new row must follow that too.
INSTANTIATE_TEST_SUITE_P(Table, GrantErrorMapping, ::testing::ValuesIn(grant_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// One answer to a factor challenge or a code check, with its single expected result.
struct FactorCase {
    const char* name;
    int status;
    const char* body;
    AuthError expected;
};

// Here a known code beats the status: mfa_verification_failed with 429 is still invalid_mfa_code,
// while 429 with no body is rate_limited. A wrong code and an expired challenge share one result,
// since both are cured by entering a newer code. A missing factor gives session_expired under 404
// and 422 alike, and a bare 401 does the same. Refused credentials keep their own error, unlike in
// a refresh grant.
const FactorCase factor_cases[] = {
    {"wrong_code", 422, R"({"error_code":"mfa_verification_failed","msg":"Invalid TOTP code entered"})",
     AuthError::invalid_mfa_code()},
    {"expired_challenge", 422, R"({"error_code":"mfa_challenge_expired"})", AuthError::invalid_mfa_code()},
    {"wrong_code_even_when_429", 429, R"({"error_code":"mfa_verification_failed"})", AuthError::invalid_mfa_code()},
    {"bad_jwt", 403, R"({"error_code":"bad_jwt"})", AuthError::session_expired()},
    {"session_not_found", 403, R"({"error_code":"session_not_found"})", AuthError::session_expired()},
    {"factor_not_found", 404, R"({"error_code":"mfa_factor_not_found"})", AuthError::session_expired()},
    {"401_without_body", 401, "", AuthError::session_expired()},
    {"rate_limited", 429, "", AuthError::rate_limited()},
    {"refused_credentials_are_not_session_expired", 400, R"({"error_code":"invalid_credentials"})",
     AuthError::invalid_credentials()},
    {"server_text", 500, R"({"msg":"boom"})", AuthError::server_error("boom")},
    {"bare_status", 503, "", AuthError::server_error("HTTP 503")},
    // The pending sign-in cannot go on; the member starts it again.
    {"factor_not_found_422", 422, R"({"code":422,"error_code":"mfa_factor_not_found","msg":"Factor not found"})",
     AuthError::session_expired()},
    {"ip_address_mismatch", 422,
     R"({"code":422,"error_code":"mfa_ip_address_mismatch","msg":"Challenge and verify IP addresses mismatch."})",
     AuthError::session_expired()},
    {"verification_rejected", 403,
     R"({"code":403,"error_code":"mfa_verification_rejected","msg":"MFA verification rejected"})",
     AuthError::session_expired()},
    {"banned_member", 400, R"({"code":400,"error_code":"user_banned","msg":"User is banned"})",
     AuthError::user_banned()},
};

class FactorErrorMapping : public ::testing::TestWithParam<FactorCase> {};

// One call per row is enough, as the mapping has no grant flag to vary.
TEST_P(FactorErrorMapping, ChallengeAndVerify)
{
    const auto& c = GetParam();
    EXPECT_EQ(map_factor_error(c.status, c.body), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FactorErrorMapping, ::testing::ValuesIn(factor_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

} // namespace
} // namespace gx::auth
