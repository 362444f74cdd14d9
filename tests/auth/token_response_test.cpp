/*
 * Checks the path from a token answer to a Session. read_token_response either parses the JSON
 * body completely or yields nothing, and session_from_token then combines the parsed answer with a
 * clock value passed in by the caller. The tests cover the copied fields, the expiry arithmetic,
 * the optional members and the bodies that must be refused. A short test at the end covers
 * read_challenge_id, which reads a different answer.
 */
#include "auth/token_response.h"

#include <gtest/gtest.h>

#include <limits>

namespace gx::auth {
namespace {

// Passing a fixed clock keeps the sums exact: a lifetime of 3600 gives 1'700'003'600 on every run.
constexpr std::int64_t now = 1'700'000'000;

// The answer holds both timings, and expires_at must win; expires_in would have given
// 1'700'000'010. Of the four factors, f2 is dropped as unverified and f3 because it is a phone
// factor, leaving f1 and f4 in their original order.
TEST(SessionFromToken, TakesEveryField)
{
    auto token = read_token_response(R"({"access_token":"a","refresh_token":"r","expires_at":1700003600,
        "expires_in":10,"token_type":"bearer","user":{"id":"u","email":"m@x.test","factors":[
        {"id":"f1","factor_type":"totp","status":"verified"},
        {"id":"f2","factor_type":"totp","status":"unverified"},
        {"id":"f3","factor_type":"phone","status":"verified"},
        {"id":"f4","factor_type":"totp","status":"verified"}]}})");
    // Fatal on purpose: the next line dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(token);
    Session session = session_from_token(*token, now);
    EXPECT_EQ(session.access_token, "a");
    EXPECT_EQ(session.refresh_token, "r");
    EXPECT_EQ(session.user_id, "u");
    EXPECT_EQ(session.email, "m@x.test");
    EXPECT_EQ(session.factor_ids, (std::vector<std::string>{"f1", "f4"}));
    EXPECT_EQ(session.expires_at, 1'700'003'600);
}

struct ExpiryCase {
    const char* name;
    // A piece of JSON spliced in front of the "user" member, so it must end with a comma unless it
    // is empty.
    const char* timing;
    std::int64_t expires_at;
};

// The order is expires_at, then now plus expires_in, then now plus an hour. In the last row the
// sum would pass the 64-bit maximum, so it must stop there and not wrap to a time in the past.
const ExpiryCase expiry_cases[] = {
    {"expires_at_wins", R"("expires_at":42,"expires_in":3600,)", 42},
    {"expires_in_from_now", R"("expires_in":3600,)", now + 3600},
    {"neither_means_an_hour", "", now + 3600},
    {"nulls_are_absent", R"("expires_at":null,"expires_in":null,)", now + 3600},
    {"short_lifetime", R"("expires_in":121,)", now + 121},
    {"huge_lifetime_saturates", R"("expires_in":9223372036854775807,)", std::numeric_limits<std::int64_t>::max()},
};

class Expiry : public ::testing::TestWithParam<ExpiryCase> {};

TEST_P(Expiry, Arithmetic)
{
    std::string body = std::string(R"({"access_token":"a","refresh_token":"r",)") + GetParam().timing +
                       R"("user":{"id":"u"}})";
    auto token = read_token_response(body);
    ASSERT_TRUE(token) << body;
    EXPECT_EQ(session_from_token(*token, now).expires_at, GetParam().expires_at);
}

INSTANTIATE_TEST_SUITE_P(Table, Expiry, ::testing::ValuesIn(expiry_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// An absent member and a null one must give the same empty result, so callers need not tell them
// apart.
TEST(SessionFromToken, MissingOrNullEmailIsEmptyAndNoFactorsIsEmpty)
{
    for (const char* user : {R"({"id":"u"})", R"({"id":"u","email":null,"factors":null})",
                             R"({"id":"u","factors":[]})"}) {
        auto token = read_token_response(std::string(R"({"access_token":"a","refresh_token":"r","user":)") + user + "}");
        ASSERT_TRUE(token) << user;
        Session session = session_from_token(*token, now);
        EXPECT_EQ(session.email, "");
        EXPECT_TRUE(session.factor_ids.empty());
    }
}

class UnreadableTokenAnswer : public ::testing::TestWithParam<const char*> {};

TEST_P(UnreadableTokenAnswer, IsRefused)
{
    EXPECT_FALSE(read_token_response(GetParam())) << GetParam();
}

// One bad member refuses the whole answer, even if that member is optional: email may be missing
// but not 5. Numbers are not converted, so "3600" as a string and 1.5 both fail, and
// 18446744073709551615 fails because it does not fit a signed 64-bit value.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableTokenAnswer,
    ::testing::Values("", "not json", "[]", "null",
                      R"({"access_token":"a","user":{"id":"u"}})",                       // refresh token missing
                      R"({"access_token":"a","refresh_token":null,"user":{"id":"u"}})",  // null where required
                      R"({"access_token":"a","refresh_token":"r"})",                     // user missing
                      R"({"access_token":"a","refresh_token":"r","user":{}})",           // user id missing
                      R"({"access_token":1,"refresh_token":"r","user":{"id":"u"}})",
                      R"({"access_token":"a","refresh_token":"r","expires_in":"3600","user":{"id":"u"}})",
                      R"({"access_token":"a","refresh_token":"r","expires_at":1.5,"user":{"id":"u"}})",
                      R"({"access_token":"a","refresh_token":"r","expires_at":18446744073709551615,"user":{"id":"u"}})",
                      R"({"access_token":"a","refresh_token":"r","user":{"id":"u","email":5}})",
                      R"({"access_token":"a","refresh_token":"r","user":{"id":"u","factors":{}}})",
                      R"({"access_token":"a","refresh_token":"r","user":{"id":"u","factors":[{"id":"f","factor_type":"totp"}]}})",
                      R"({"access_token":"a","refresh_token":"r","user":{"id":"u","factors":["f"]}})"));

// Extra members are ignored, but a numeric id is refused and not turned into text.
TEST(ChallengeAnswer, NeedsAStringId)
{
    EXPECT_EQ(read_challenge_id(R"({"id":"c1","type":"totp","expires_at":1})"), "c1");
    EXPECT_FALSE(read_challenge_id(R"({"id":1})"));
    EXPECT_FALSE(read_challenge_id(R"({})"));
    EXPECT_FALSE(read_challenge_id("oops"));
}

} // namespace
} // namespace gx::auth
