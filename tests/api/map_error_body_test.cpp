/*
 * Checks how a failed answer's status and body become a ServiceError, through a general mapping
 * and one for "sub-font". Both look for a non-empty text in the body's "error" member and fall
 * back on the status when there is none. In these tables they part at a 401 without such a text:
 * the general mapping gives the server error "HTTP 401", the other reports unauthorized. Both
 * tables share one row type, and each has a parameterised test of its own.
 */
#include "api/map_error_body.h"

#include <gtest/gtest.h>

namespace gx::api {
namespace {

struct ErrorCase {
    const char* name;
    int status;
    const char* body;
    ServiceError expected;
};

// The "error" text outranks the status: "unauthorized" counts as such even with 403. Five codes
// share the no-preview text, and an unlisted code is carried unchanged. Matching is by exact case,
// so "Rate_Limited" is carried as an unknown code. A body that is no object, or a member that is
// not a non-empty string, gives "HTTP " and the status.
const ErrorCase error_cases[] = {
    {"rate_limited", 429, R"({"error":"rate_limited"})", ServiceError::rate_limited()},
    {"rate_limited_without_body", 429, "", ServiceError::server_error("HTTP 429")},
    {"unauthorized", 401, R"({"error":"unauthorized"})", ServiceError::unauthorized()},
    {"unauthorized_whatever_the_status", 403, R"({"error":"unauthorized"})", ServiceError::unauthorized()},
    {"401_without_error_member", 401, R"({"message":"Invalid JWT"})", ServiceError::server_error("HTTP 401")},
    {"service_code_carried_exactly", 500, R"({"error":"invalid_body"})", ServiceError::server_error("invalid_body")},
    {"thai_text_carried", 400, R"({"error":"ไม่มีสิทธิ์"})", ServiceError::server_error("ไม่มีสิทธิ์")},
    {"no_files", 404, R"({"error":"no_files"})", ServiceError::server_error(no_preview_text)},
    {"not_found", 404, R"({"error":"not_found"})", ServiceError::server_error(no_preview_text)},
    {"render_failed", 500, R"({"error":"render_failed"})", ServiceError::server_error(no_preview_text)},
    {"invalid_weight", 400, R"({"error":"invalid_weight"})", ServiceError::server_error(no_preview_text)},
    {"font_parse_failed", 500, R"({"error":"font_parse_failed"})", ServiceError::server_error(no_preview_text)},
    {"empty_error", 404, R"({"error":""})", ServiceError::server_error("HTTP 404")},
    {"numeric_error", 404, R"({"error":404})", ServiceError::server_error("HTTP 404")},
    {"null_error", 500, R"({"error":null})", ServiceError::server_error("HTTP 500")},
    {"array_body", 500, R"(["error"])", ServiceError::server_error("HTTP 500")},
    {"html_body", 502, "<html>Bad Gateway</html>", ServiceError::server_error("HTTP 502")},
    {"case_matters", 429, R"({"error":"Rate_Limited"})", ServiceError::server_error("Rate_Limited")},
};

class MapErrorBody : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(MapErrorBody, Table)
{
    // The body goes in as raw text, so a row can hold HTML or nothing at all, and the mapping must
    // still give an error value.
    EXPECT_EQ(map_error_body(GetParam().status, GetParam().body), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, MapErrorBody, ::testing::ValuesIn(error_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// "sub-font" sits behind the gateway: a 401 that is not the function's own is a refused session.
const ErrorCase sub_font_cases[] = {
    {"gateway_invalid_jwt", 401, R"({"code":401,"message":"Invalid JWT"})", ServiceError::unauthorized()},
    {"gateway_code_string", 401, R"({"code":"UNAUTHORIZED_INVALID_JWT_FORMAT","message":"Invalid JWT"})",
     ServiceError::unauthorized()},
    {"401_empty", 401, "", ServiceError::unauthorized()},
    {"401_empty_error", 401, R"({"error":""})", ServiceError::unauthorized()},
    {"functions_own_401", 401, R"({"error":"unauthorized"})", ServiceError::unauthorized()},
    {"functions_other_401", 401, R"({"error":"invalid_body"})", ServiceError::server_error("invalid_body")},
    {"403_of_the_gateway", 403, R"({"message":"Invalid JWT"})", ServiceError::server_error("HTTP 403")},
    {"500_without_error", 500, R"({"code":500,"message":"boom"})", ServiceError::server_error("HTTP 500")},
};

class MapSubFontError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(MapSubFontError, Table)
{
    // A 401 that names another code, such as "invalid_body", keeps that code, and a 403 of the
    // gateway stays "HTTP 403". Neither is taken for a refused session.
    EXPECT_EQ(map_sub_font_error(GetParam().status, GetParam().body), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, MapSubFontError, ::testing::ValuesIn(sub_font_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

} // namespace
} // namespace gx::api
