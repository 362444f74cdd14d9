/*
 * Pins the HTTP requests that the sign-in functions build, without sending any. A table calls each
 * builder with one fixed endpoint and sets the result beside the expected address, headers, body
 * and time limit, and a single parameterized test compares them part by part.
 */
#include "auth/auth_requests.h"

#include <gtest/gtest.h>

namespace gx::auth {
namespace {

const AuthEndpoint endpoint{"https://project.example", "public-key"};

using Headers = std::vector<http::Header>;

// Grant requests identify the project by its key only and carry no bearer token.
const Headers grant_headers{{"apikey", "public-key"}, {"Content-Type", "application/json"}};
// Requests made for a signed-in session add the access token; "acc" is the token the table passes
// to the builders. Headers are compared as a list, so their order counts.
const Headers session_headers{{"apikey", "public-key"}, {"Authorization", "Bearer acc"}, {"Content-Type", "application/json"}};

struct RequestCase {
    const char* name;
    http::Request request;
    const char* url;
    Headers headers;
    const char* body;
    // nullopt means the builder must leave the limit unset. In this table the refresh grant alone
    // sets one.
    std::optional<runtime::Millis> total_limit;
};

// Two rows guard the encoding. The factor id "../x?y" must become "..%2Fx%3Fy", so that its slash
// cannot add a path segment and its question mark cannot start a query. The password row checks
// that quotes and backslashes are escaped while Thai text stays as UTF-8.
std::vector<RequestCase> request_cases()
{
    return {
        {"password_grant", password_grant_request(endpoint, "m@x.test", " pass word "),
         "https://project.example/auth/v1/token?grant_type=password", grant_headers,
         R"({"email":"m@x.test","password":" pass word "})", std::nullopt},
        {"refresh_grant", refresh_grant_request(endpoint, "rt"),
         "https://project.example/auth/v1/token?grant_type=refresh_token", grant_headers, R"({"refresh_token":"rt"})",
         runtime::Millis(8000)},
        {"challenge", challenge_factor_request(endpoint, "acc", "f-1"),
         "https://project.example/auth/v1/factors/f-1/challenge", session_headers, "{}", std::nullopt},
        {"verify", verify_factor_request(endpoint, "acc", "f-1", "c-9", "123456"),
         "https://project.example/auth/v1/factors/f-1/verify", session_headers,
         R"({"challenge_id":"c-9","code":"123456"})", std::nullopt},
        {"logout", logout_request(endpoint, "acc"), "https://project.example/auth/v1/logout?scope=local",
         session_headers, "{}", std::nullopt},
        {"factor_id_stays_one_segment", challenge_factor_request(endpoint, "acc", "../x?y"),
         "https://project.example/auth/v1/factors/..%2Fx%3Fy/challenge", session_headers, "{}", std::nullopt},
        {"json_escapes", password_grant_request(endpoint, "ก@x.test", "a\"b\\c"),
         "https://project.example/auth/v1/token?grant_type=password", grant_headers,
         "{\"email\":\"ก@x.test\",\"password\":\"a\\\"b\\\\c\"}", std::nullopt},
    };
}

class AuthRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(AuthRequests, ExactlyAsSent)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.request.method, http::Method::Post);
    EXPECT_EQ(c.request.url, c.url);
    EXPECT_EQ(c.request.headers, c.headers);
    EXPECT_EQ(c.request.body, c.body);
    EXPECT_EQ(c.request.total_limit, c.total_limit);
    EXPECT_EQ(c.request.max_body_bytes, auth_answer_cap);
}

INSTANTIATE_TEST_SUITE_P(Table, AuthRequests, ::testing::ValuesIn(request_cases()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

} // namespace
} // namespace gx::auth
