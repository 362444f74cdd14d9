// Sign-in as the program does it: grants, rotating refresh tokens, one-time codes, sign-out.

#include <cstdio>
#include <string>

#include "devservice/totp.h"
#include "session_store.h"
#include "service_fixture.h"

namespace devservice::testing {
namespace {

// The fixture's factor, oathtool and totp_code all work from this one Base32 text, which is why
// their codes can be compared.
constexpr const char* secret = "JBFHX9CSUMMI2IFV";
constexpr const char* mfa_member = "codes@glyphix.test";

// Gets the current code from the external oathtool program, which checks the service against a
// TOTP implementation other than totp_code. The result is empty if the pipe cannot be opened or
// the program prints nothing, for instance because it is not installed; the caller notices by the
// length.
std::string oathtool_code(const std::string& base32) {
    const std::string command = "oathtool --totp -b " + base32;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    char line[32] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    std::string code = read ? line : "";
    while (!code.empty() && (code.back() == '\n' || code.back() == '\r')) code.pop_back();
    return code;
}

// Adds a second account, one with a code factor, to the service of ServiceTest. Tests that use
// member_email sign in with a password alone; those that use mfa_member can go on to challenge and
// verify, in that order, since verify needs the id that challenge returns.
class AuthTest : public ServiceTest {
protected:
    void SetUp() override {
        // gtest calls only the most derived SetUp, so the base class's must be called here, before
        // its service is used.
        ServiceTest::SetUp();
        auto added = service->add_account({mfa_member, member_password, Confirmed::Yes, {{secret}}});
        ASSERT_TRUE(added.has_value()) << added.error();
        factor_id = added->factor_ids.at(0);
    }

    // A challenge of the member's factor; returns its id.
    std::string challenge(const std::string& access_token) const {
        const Reply reply = client().post("/auth/v1/factors/" + factor_id + "/challenge", "{}", access_token);
        // ASSERT needs a function that returns void, so a refused challenge is recorded here and
        // the test goes on. An answer object without an id gives an empty string.
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json().value("id", "");
    }

    // Returns the reply unchecked because tests use it for refusals as well as for successes.
    Reply verify(const std::string& access_token, const std::string& challenge_id, const std::string& code) const {
        return client().post("/auth/v1/factors/" + factor_id + "/verify",
                             nlohmann::json{{"challenge_id", challenge_id}, {"code", code}}.dump(), access_token);
    }

    std::string factor_id;
};

// Checks the answer shape that the password grant, the refresh grant and a verified code have in
// common. A failed ASSERT leaves only this helper, not the test that called it.
void expect_token_answer(const Reply& reply, const std::string& email) {
    ASSERT_EQ(reply.status, 200) << reply.body;
    const auto json = reply.json();
    EXPECT_TRUE(json["access_token"].is_string());
    EXPECT_TRUE(json["refresh_token"].is_string());
    EXPECT_TRUE(json["expires_at"].is_number_integer());
    // Holds for the default token lifetime only; a test that calls set_token_lifetime has to check
    // expires_in itself.
    EXPECT_EQ(json["expires_in"], 3600);
    EXPECT_EQ(json["user"]["email"], email);
    EXPECT_TRUE(json["user"]["id"].is_string());
}

TEST_F(AuthTest, PasswordGrantThenRefreshRotatesAndRefusesReuse) {
    const Reply first = client().password_grant(member_email, member_password);
    expect_token_answer(first, member_email);
    const auto json = first.json();
    EXPECT_EQ(json["user"]["id"], service->account(member_email)->user_id);
    // The 5 second tolerance allows for time that passes between the grant and this reading of the
    // service's clock.
    EXPECT_NEAR(json["expires_at"].get<double>(), static_cast<double>(service->service_time() + 3600), 5);
    const std::string refresh = json["refresh_token"];

    const Reply second = client().refresh_grant(refresh);
    expect_token_answer(second, member_email);
    const std::string rotated = second.json()["refresh_token"];
    EXPECT_NE(rotated, refresh);
    EXPECT_NE(second.json()["access_token"], json["access_token"]);

    // Once its replacement is spent too, past the reuse interval a spent token is a replay: it ends
    // the session, newest token included.
    const std::string newest = client().refresh_grant(rotated).json()["refresh_token"];
    // One second past the interval, so the lenient handling of a token that was spent a moment ago
    // no longer applies.
    service->set_date_offset(std::chrono::seconds(devservice::detail::refresh_reuse_interval + 1));
    const Reply reused = client().refresh_grant(refresh);
    EXPECT_EQ(reused.status, 400);
    EXPECT_EQ(reused.json()["error_code"], "refresh_token_already_used");
    // The newest token was never spent, so only the end of its session can explain the refusal.
    // That is also why the code is "not found" here and "already used" above.
    const Reply after_reuse = client().refresh_grant(newest);
    EXPECT_EQ(after_reuse.status, 400);
    EXPECT_EQ(after_reuse.json()["error_code"], "refresh_token_not_found");
}

// A client killed before it saved the rotated token starts again with the spent one, however late.
TEST_F(AuthTest, SpentRefreshTokenAnswersItsReplacementWhileThatIsTheActiveOne) {
    const std::string first = client().password_grant(member_email, member_password).json()["refresh_token"];
    const Reply second = client().refresh_grant(first);
    const std::string rotated = second.json()["refresh_token"];

    // Two hours also outlast the 3600 second access token from the second grant, so the client
    // really depends on the spent refresh token.
    service->set_date_offset(std::chrono::hours(2));
    const Reply again = client().refresh_grant(first);
    expect_token_answer(again, member_email);
    // The spent token does not rotate the chain again: the same replacement comes back, with a new
    // access token. Were a third refresh token issued here, the client could end up with two
    // competing successors.
    EXPECT_EQ(again.json()["refresh_token"], rotated);
    EXPECT_NE(again.json()["access_token"], second.json()["access_token"]);

    // Once the replacement is spent the chain has moved on: past the reuse interval the old token
    // is a replay.
    const std::string third = client().refresh_grant(rotated).json()["refresh_token"];
    // Keeps the two hours already in force and adds one second more than the reuse interval, so
    // that the spending of the replacement lies outside it as well.
    service->set_date_offset(std::chrono::hours(2) +
                             std::chrono::seconds(devservice::detail::refresh_reuse_interval + 1));
    const Reply replay = client().refresh_grant(first);
    EXPECT_EQ(replay.status, 400);
    EXPECT_EQ(replay.json()["error_code"], "refresh_token_already_used");
    // The third token is the active one and unspent, yet it falls with the session that the replay
    // ended.
    EXPECT_EQ(client().refresh_grant(third).status, 400);
    EXPECT_EQ(service->live_sessions(member_email), 0u);
}

TEST_F(AuthTest, GrantRefusals) {
    // The account's password is right in its table row below, so the refusal can come only from
    // the missing confirmation.
    ASSERT_TRUE(service->add_account({"late@glyphix.test", "pw", Confirmed::No, {}}).has_value());
    struct Case {
        const char* name;
        const char* path;
        std::string body;
        int status;
        const char* error_code;
        // A null msg means that the text is not compared for that row.
        const char* msg;
    };
    // A wrong password and an unknown e-mail expect the same status, code and text, so the answer
    // does not tell whether an account exists. The last row sends form text to show that a body
    // that is not JSON gets its own code.
    const Case cases[] = {
        {"wrong password", "/auth/v1/token?grant_type=password",
         nlohmann::json{{"email", member_email}, {"password", "wrong"}}.dump(), 400, "invalid_credentials",
         "Invalid login credentials"},
        {"unknown e-mail", "/auth/v1/token?grant_type=password",
         nlohmann::json{{"email", "nobody@glyphix.test"}, {"password", "x"}}.dump(), 400, "invalid_credentials",
         "Invalid login credentials"},
        {"unconfirmed", "/auth/v1/token?grant_type=password",
         nlohmann::json{{"email", "late@glyphix.test"}, {"password", "pw"}}.dump(), 400, "email_not_confirmed",
         "Email not confirmed"},
        {"unknown refresh token", "/auth/v1/token?grant_type=refresh_token",
         nlohmann::json{{"refresh_token", "not-a-token"}}.dump(), 400, "refresh_token_not_found", nullptr},
        {"not JSON", "/auth/v1/token?grant_type=password", "email=x", 400, "bad_json", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = client().post(c.path, c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        EXPECT_EQ(reply.json()["error_code"], c.error_code);
        if (c.msg != nullptr) {
            EXPECT_EQ(reply.json()["msg"], c.msg);
        }
    }
}

TEST_F(AuthTest, EveryRequestNeedsTheApiKey) {
    // The final false makes post leave the API key out.
    const Reply missing = client().post("/auth/v1/token?grant_type=password", "{}", "", false);
    EXPECT_EQ(missing.status, 401);
    const Reply wrong = Client(service->port(), "other-key").password_grant(member_email, member_password);
    EXPECT_EQ(wrong.status, 401);
    // The bearer token is a valid one from sign_in, so the 401 is due to the missing key alone.
    const Reply sub_font = client().post("/functions/v1/sub-font", R"({"action":"status"})", sign_in(), false);
    EXPECT_EQ(sub_font.status, 401);
}

TEST_F(AuthTest, SignInIsRateLimited) {
    // Two attempts per 60 seconds, and a failed one counts: the wrong password uses the first, the
    // successful grant the second, and the third gets 429 although its password is right.
    service->set_sign_in_limit({2, std::chrono::seconds(60)});
    EXPECT_EQ(client().password_grant(member_email, "wrong").status, 400);
    EXPECT_EQ(client().password_grant(member_email, member_password).status, 200);
    const Reply limited = client().password_grant(member_email, member_password);
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.json()["error_code"], "over_request_rate_limit");
}

TEST_F(AuthTest, CodeFromOathtoolIsAcceptedAndRaisesTheSession) {
    const Reply grant = client().password_grant(mfa_member, member_password);
    ASSERT_EQ(grant.status, 200);
    const auto factors = grant.json()["user"]["factors"];
    ASSERT_EQ(factors.size(), 1U);
    EXPECT_EQ(factors[0]["id"], factor_id);
    EXPECT_EQ(factors[0]["factor_type"], "totp");
    EXPECT_EQ(factors[0]["status"], "verified");
    const std::string aal1 = grant.json()["access_token"];

    // A password alone does not open the member's library when the account has a code factor.
    EXPECT_EQ(client().sub_font(aal1, {{"action", "status"}}).status, 401);

    // oathtool reads the machine's clock. That matches the service here because this test sets no
    // date offset.
    const std::string code = oathtool_code(secret);
    // An empty or malformed result stops the test here, with the tool's output in the message,
    // instead of showing up as a refused code.
    ASSERT_EQ(code.size(), 6U) << "oathtool gave: " << code;
    const Reply verified = verify(aal1, challenge(aal1), code);
    expect_token_answer(verified, mfa_member);
    // The same request was refused with 401 for the password-only token; the token from verify now
    // passes.
    EXPECT_EQ(client().sub_font(verified.json()["access_token"], {{"action", "status"}}).status, 200);
}

TEST_F(AuthTest, FactorRefusals) {
    const std::string token = client().password_grant(mfa_member, member_password).json()["access_token"];
    const auto now = service->service_time();
    const std::string good = *totp_code(secret, now);
    // 300 seconds are ten steps of 30 seconds, far from the current and neighbouring steps.
    const std::string far_off = *totp_code(secret, now + 300);

    std::string wrong_code = "000000";
    // A fixed code could by chance be the right one. If "000000" is valid for the previous,
    // current or next step, "111111" is used instead, so the refusal below does not depend on the
    // time of day.
    for (const int step : {-30, 0, 30}) {
        if (*totp_code(secret, now + step) == wrong_code) wrong_code = "111111";
    }
    const Reply wrong = verify(token, challenge(token), wrong_code);
    EXPECT_EQ(wrong.status, 422);
    EXPECT_EQ(wrong.json()["error_code"], "mfa_verification_failed");
    EXPECT_EQ(verify(token, challenge(token), far_off).json()["error_code"], "mfa_verification_failed");
    // Sends a correct code, which leaves the challenge id as the only thing wrong. Clients must
    // expect the factor code here too: an unknown challenge gives 422 and an unknown factor 404,
    // both with mfa_factor_not_found.
    const Reply unknown_challenge = verify(token, "no-such-challenge", good);
    EXPECT_EQ(unknown_challenge.status, 422);
    EXPECT_EQ(unknown_challenge.json()["error_code"], "mfa_factor_not_found");

    const Reply unknown_factor = client().post("/auth/v1/factors/no-such-factor/challenge", "{}", token);
    EXPECT_EQ(unknown_factor.status, 404);
    EXPECT_EQ(unknown_factor.json()["error_code"], "mfa_factor_not_found");

    // Another session's challenge is not found under this one.
    const std::string other_token = client().password_grant(mfa_member, member_password).json()["access_token"];
    // Both sessions belong to the same member and factor and the code is right, so the binding of
    // a challenge to its session is what refuses it.
    EXPECT_EQ(verify(other_token, challenge(token), good).json()["error_code"], "mfa_factor_not_found");

    // An old challenge: expired once, then gone.
    const std::string old = challenge(token);
    // Six minutes end the challenge but not the access token, which lasts 3600 seconds, so the
    // request still gets as far as the challenge check.
    service->set_date_offset(std::chrono::minutes(6));
    // The code is computed again for the shifted clock; the earlier one would be twelve steps old
    // and could be refused for that reason instead.
    const std::string later = *totp_code(secret, service->service_time());
    const Reply timed_out = verify(token, old, later);
    EXPECT_EQ(timed_out.status, 422);
    EXPECT_EQ(timed_out.json()["error_code"], "mfa_challenge_expired");
    // The identical request gets a different answer because the first refusal for expiry also
    // removed the challenge.
    EXPECT_EQ(verify(token, old, later).json()["error_code"], "mfa_factor_not_found");
}

TEST_F(AuthTest, ASpentChallengeIsGone) {
    const std::string token = client().password_grant(mfa_member, member_password).json()["access_token"];
    const auto now = service->service_time();
    // The neighbouring step is still accepted; a challenge is spent by its success.
    const std::string id = challenge(token);
    const Reply previous_step = verify(token, id, *totp_code(secret, now - 30));
    EXPECT_EQ(previous_step.status, 200) << previous_step.body;
    // Uses the code of another step than the successful call did, so the refusal cannot be blamed
    // on a code used twice; the challenge itself is gone.
    EXPECT_EQ(verify(token, id, *totp_code(secret, now)).json()["error_code"], "mfa_factor_not_found");
}

// Requests that need a signed-in user: 401 without a bearer token, 403 for one the server does not accept.
TEST_F(AuthTest, BearerRefusalsOfFactorsUserAndSignOut) {
    // Opens the session that is counted at the end. The token is never sent, so no request in the
    // loop has a right to end that session.
    const std::string token = sign_in();
    struct Case {
        const char* name;
        const char* method;
        std::string path;
    };
    const Case cases[] = {
        {"challenge", "POST", "/auth/v1/factors/" + factor_id + "/challenge"},
        {"verify", "POST", "/auth/v1/factors/" + factor_id + "/verify"},
        {"logout", "POST", "/auth/v1/logout?scope=local"},
        {"user", "GET", "/auth/v1/user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto send = [&](const std::string& bearer) {
            // Compared as a string_view because comparing the char pointers would test addresses,
            // not text.
            if (std::string_view(c.method) == "GET") {
                httplib::Headers headers{{"apikey", service->api_key()}};
                // An empty bearer leaves the Authorization header out altogether, which is a
                // different case from a header with a bad token.
                if (!bearer.empty()) headers.emplace("Authorization", "Bearer " + bearer);
                return client().get(c.path, headers);
            }
            return client().post(c.path, "{}", bearer);
        };
        const Reply missing = send("");
        EXPECT_EQ(missing.status, 401) << missing.body;
        EXPECT_EQ(missing.json()["error_code"], "no_authorization");
        const Reply bad = send("not-a-token");
        EXPECT_EQ(bad.status, 403) << bad.body;
        EXPECT_EQ(bad.json()["error_code"], "bad_jwt");
    }
    // The logout path was among the refused requests; a count of 1 shows that it had no effect
    // before the bearer was checked.
    EXPECT_EQ(service->live_sessions(member_email), 1U) << "nothing was signed out";
    EXPECT_FALSE(token.empty());
}

TEST_F(AuthTest, UserOfTheSession) {
    const std::string token = sign_in(mfa_member);
    // Only the token says who is asking. The answer must match the id the service holds for that
    // account and list the same factor.
    const Reply user = client().get("/auth/v1/user", {{"apikey", service->api_key()}, {"Authorization", "Bearer " + token}});
    ASSERT_EQ(user.status, 200) << user.body;
    EXPECT_EQ(user.json()["email"], mfa_member);
    EXPECT_EQ(user.json()["id"], service->account(mfa_member)->user_id);
    EXPECT_EQ(user.json()["factors"][0]["id"], factor_id);
}

// The claims of an access token: the middle part, Base64url without padding.
nlohmann::json claims_of(const std::string& access_token) {
    // An access token is three parts joined by dots. Only the text between the first and second
    // dot is taken; the signature after it is neither read nor checked.
    const auto first = access_token.find('.');
    const auto second = access_token.find('.', first + 1);
    const std::string part = access_token.substr(first + 1, second - first - 1);
    // A character's position is its 6-bit value. The last two places hold "-" and "_", where
    // ordinary Base64 has "+" and "/".
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string decoded;
    unsigned bits = 0;
    int count = 0;
    for (const char c : part) {
        // Each character adds 6 bits, and a byte is taken as soon as 8 are waiting. For "ey", the
        // values 30 and 50 make 30 * 64 + 50 = 1970 with 12 bits waiting; shifting right by the 4
        // left over gives 123, which is "{". Older bits stay in the variable, so the mask cuts
        // them off, and they later fall out at the top, which is well defined for unsigned. Fewer
        // than 8 bits left at the end are dropped.
        bits = (bits << 6) | static_cast<unsigned>(alphabet.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            decoded += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return nlohmann::json::parse(decoded);
}

TEST_F(AuthTest, AccessTokensCarryTheClaimsOfTheRealServer) {
    const auto grant = client().password_grant(mfa_member, member_password).json();
    const auto aal1 = claims_of(grant["access_token"]);
    EXPECT_EQ(aal1["iss"], service->base_url() + "/auth/v1");
    // The claim and the field in the answer have to be the same number, since a client may plan
    // its refresh by either.
    EXPECT_EQ(aal1["exp"], grant["expires_at"]);
    EXPECT_EQ(aal1["is_anonymous"], false);
    EXPECT_EQ(aal1["aal"], "aal1");
    ASSERT_EQ(aal1["amr"].size(), 1U);
    EXPECT_EQ(aal1["amr"][0]["method"], "password");

    const std::string token = grant["access_token"];
    const Reply verified = verify(token, challenge(token), *totp_code(secret, service->service_time()));
    ASSERT_EQ(verified.status, 200) << verified.body;
    const auto aal2 = claims_of(verified.json()["access_token"]);
    EXPECT_EQ(aal2["aal"], "aal2");
    ASSERT_EQ(aal2["amr"].size(), 2U);
    // The newest method comes first, so the password entry moves from index 0 to index 1 once the
    // code is verified.
    EXPECT_EQ(aal2["amr"][0]["method"], "totp");
    EXPECT_EQ(aal2["amr"][1]["method"], "password");
}

TEST_F(AuthTest, ApiVersion20240101GetsTheNewerErrorShape) {
    const std::string body = nlohmann::json{{"email", member_email}, {"password", "wrong"}}.dump();
    // Uses httplib directly so that the request can carry the version header.
    httplib::Client http("127.0.0.1", service->port());
    const httplib::Headers newer{{"apikey", service->api_key()}, {"X-Supabase-Api-Version", "2024-01-01"}};
    const auto refused = http.Post("/auth/v1/token?grant_type=password", newer, body, "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    // Compares the whole body, so the older msg and error_code fields must be absent. Here code is
    // a text; without the header, as checked below, code is the number 400 and the text is in
    // error_code.
    EXPECT_EQ(nlohmann::json::parse(refused->body),
              (nlohmann::json{{"code", "invalid_credentials"}, {"message", "Invalid login credentials"}}));
    // The reply repeats the version, which tells a client which of the two shapes it has to parse.
    EXPECT_EQ(refused->get_header_value("X-Supabase-Api-Version"), "2024-01-01");

    const auto older = client().password_grant(member_email, "wrong");
    EXPECT_EQ(older.json()["code"], 400);
    EXPECT_EQ(older.json()["error_code"], "invalid_credentials");
}

TEST_F(AuthTest, SignOutEndsOnlyThatSession) {
    const auto first = client().password_grant(member_email, member_password).json();
    const auto second = client().password_grant(member_email, member_password).json();
    EXPECT_EQ(service->live_sessions(member_email), 2U);
    const Reply out = client().post("/auth/v1/logout?scope=local", "{}", first["access_token"]);
    EXPECT_EQ(out.status, 204);
    // The access token has not expired by time, so the service must look up the session on each
    // such request, not just the token's expiry. The refresh token of the session is refused as
    // well.
    EXPECT_EQ(client().sub_font(first["access_token"], {{"action", "status"}}).error_code(), "unauthorized");
    EXPECT_EQ(client().refresh_grant(first["refresh_token"]).status, 400);
    // Same account, other session: local scope must leave it working.
    EXPECT_EQ(client().sub_font(second["access_token"], {{"action", "status"}}).status, 200);
    EXPECT_EQ(service->live_sessions(member_email), 1U);
}

TEST_F(AuthTest, ExpiredAccessTokenIsRefusedUntilRefreshed) {
    // Set before the grant, because the lifetime is expected to show in the expires_in of the
    // token issued next.
    service->set_token_lifetime(std::chrono::seconds(90));
    const auto grant = client().password_grant(member_email, member_password).json();
    EXPECT_EQ(grant["expires_in"], 90);
    // Ends the access tokens without waiting 90 seconds. The refresh token stays usable, as the
    // grant below shows.
    service->expire_access_tokens();
    const Reply refused = client().sub_font(grant["access_token"], {{"action", "status"}});
    EXPECT_EQ(refused.status, 401);
    // The sub-font function answers with this exact body, not with the error_code shape of the
    // auth paths.
    EXPECT_EQ(refused.body, R"({"error":"unauthorized"})");
    const auto refreshed = client().refresh_grant(grant["refresh_token"]).json();
    EXPECT_EQ(client().sub_font(refreshed["access_token"], {{"action", "status"}}).status, 200);

    // Unlike expiry, revoking ends the session itself: the fresh access token and its refresh
    // token both stop working, so only a new sign-in helps.
    service->revoke_sessions(member_email);
    EXPECT_EQ(client().sub_font(refreshed["access_token"], {{"action", "status"}}).status, 401);
    EXPECT_EQ(client().refresh_grant(refreshed["refresh_token"]).status, 400);
}

}  // namespace
}  // namespace devservice::testing
