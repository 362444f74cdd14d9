// The service API client's envelope, answers and clock offset, through real HTTP.

#include "api/api_client.h"
#include "api/map_error_body.h"
#include "runtime/manual_clock.h"

#include <devservice/dev_service.h>
#include <gtest/gtest.h>

namespace gx::api {
namespace {

// No date used here gives an offset of 77, so finding it after a call shows that nothing was
// stored.
constexpr std::int64_t untouched = 77;
constexpr std::int64_t example = 784'111'777; // Sun, 06 Nov 1994 08:49:37 GMT


// Takes the fault by value and returns it with the header added. The text is not checked here,
// which lets the table below serve malformed dates.
devservice::Fault with_date(devservice::Fault f, std::string date)
{
    f.headers.emplace_back("Date", std::move(date));
    return f;
}

// Gives each test a fresh service and a client bound to it. The client is declared after the
// service, the clock and the offset, so it is destroyed before them.
class ApiClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service must be up first, since the client is built from its address and key. A
        // failed ASSERT here makes the framework skip the test body, so the tests can use both
        // pointers unchecked.
        auto made = devservice::DevService::create({});
        ASSERT_TRUE(made) << made.error();
        service = std::move(*made);
        auto made_client = ApiClient::create({service->base_url(), service->api_key()}, clock, offset);
        ASSERT_TRUE(made_client) << made_client.error();
        client = std::move(*made_client);
    }

    // Queues one answer for the next request on the route. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void answer_next(std::string_view route, devservice::Fault f) { ASSERT_TRUE(service->push_fault(route, std::move(f))); }

    runtime::ManualClock clock{1'700'000'000};
    // The client stores the service's time minus `clock` here, in seconds, and the tests read it
    // back.
    std::atomic<std::int64_t> offset{untouched};
    std::unique_ptr<devservice::DevService> service;
    std::unique_ptr<ApiClient> client;
    runtime::CancelToken never;
    const nlohmann::json status_body = {{"action", "status"}};
};

TEST_F(ApiClientTest, ActionEnvelope)
{
    auto request = client->action_request("tok", nlohmann::json{{"action", "favourite"}, {"font_id", "f"}, {"on", true}});
    EXPECT_EQ(request.method, http::Method::Post);
    EXPECT_EQ(request.url, service->base_url() + "/functions/v1/sub-font");
    std::vector<http::Header> headers{
        {"apikey", service->api_key()}, {"Authorization", "Bearer tok"}, {"Content-Type", "application/json"}};
    // Vector equality also fixes the order of the headers.
    EXPECT_EQ(request.headers, headers);
    // The json type keeps object keys sorted, so this text does not depend on the order in which
    // the members were given.
    EXPECT_EQ(request.body, R"({"action":"favourite","font_id":"f","on":true})");

    answer_next(devservice::route::sub_font, devservice::scripted_answer(200, R"({"ok":true})"));
    auto answer = client->post_action("tok", status_body, never);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, nlohmann::json({{"ok", true}}));
    auto recorded = service->requests().back();
    EXPECT_EQ(recorded.path, "/functions/v1/sub-font");
    EXPECT_EQ(recorded.header("Authorization"), "Bearer tok");
    EXPECT_EQ(recorded.body, R"({"action":"status"})");
}

struct AnswerCase {
    const char* name;
    devservice::Fault fault;
    std::expected<nlohmann::json, ServiceError> expected;
};

std::vector<AnswerCase> answer_cases()
{
    // The full body, spaces and then null, would be valid JSON. As the connection drops inside it,
    // the row must give offline, not the not-JSON error that a half-read body of spaces would
    // suggest.
    auto cut = devservice::scripted_answer(200, std::string(100'000, ' ') + "null");
    cut.drop = devservice::Drop::MidBody;
    // A success status needs a JSON body of any kind, even null; an empty or HTML body is a server
    // error. A 429 counts as rate limiting only when the body says so: with an empty body it
    // becomes "HTTP 429".
    return {
        {"json_null", devservice::scripted_answer(200, "null"), nlohmann::json(nullptr)},
        {"json_array", devservice::scripted_answer(200, "[1,2]"), nlohmann::json::array({1, 2})},
        {"json_string_on_204_range", devservice::scripted_answer(201, R"("done")"), nlohmann::json("done")},
        {"html_page", devservice::scripted_answer(200, "<html></html>", "text/html"), std::unexpected(ServiceError::server_error(not_json_text))},
        {"empty_success", devservice::scripted_answer(200, ""), std::unexpected(ServiceError::server_error(not_json_text))},
        {"rate_limited", devservice::scripted_answer(429, R"({"error":"rate_limited"})"), std::unexpected(ServiceError::rate_limited())},
        {"429_empty", devservice::scripted_answer(429, ""), std::unexpected(ServiceError::server_error("HTTP 429"))},
        {"invalid_body", devservice::scripted_answer(500, R"({"error":"invalid_body"})"), std::unexpected(ServiceError::server_error("invalid_body"))},
        {"not_found", devservice::scripted_answer(404, R"({"error":"not_found"})"), std::unexpected(ServiceError::server_error(no_preview_text))},
        {"empty_error_member", devservice::scripted_answer(404, R"({"error":""})"), std::unexpected(ServiceError::server_error("HTTP 404"))},
        {"unauthorized", devservice::scripted_answer(401, R"({"error":"unauthorized"})"), std::unexpected(ServiceError::unauthorized())},
        // The gateway's own refusal of the token: the session is refused as with "unauthorized".
        {"401_of_the_gateway", devservice::scripted_answer(401, R"({"msg":"jwt expired"})"), std::unexpected(ServiceError::unauthorized())},
        {"401_other_function_code", devservice::scripted_answer(401, R"({"error":"invalid_body"})"), std::unexpected(ServiceError::server_error("invalid_body"))},
        {"dropped", devservice::dropped_connection(), std::unexpected(ServiceError::offline())},
        {"body_cut_off", cut, std::unexpected(ServiceError::offline())},
    };
}

// Each row runs as a test of its own with a new service, so a queued answer cannot leak into the
// next row.
class PostActionAnswers : public ApiClientTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(PostActionAnswers, Table)
{
    answer_next(devservice::route::sub_font, GetParam().fault);
    EXPECT_EQ(client->post_action("tok", status_body, never), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PostActionAnswers, ::testing::ValuesIn(answer_cases()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

struct DateCase {
    const char* name;
    devservice::Fault fault;
    // The date minus the clock when the date is accepted, `untouched` when it is absent or
    // refused.
    std::int64_t offset;
};

std::vector<DateCase> date_cases()
{
    // Must equal the start of the fixture's clock, as the offset is the date minus this:
    // 784'111'777 - 1'700'000'000 = -915'888'223.
    constexpr std::int64_t now = 1'700'000'000;
    auto absent = devservice::scripted_answer(200, "{}");
    absent.date = devservice::DateHeader::Absent;
    // The head with its date arrives whole and only the body is lost, so the call fails but the
    // offset is still set.
    auto cut = with_date(devservice::scripted_answer(200, std::string(100'000, ' ')), "Sun, 06 Nov 1994 08:49:37 GMT");
    cut.drop = devservice::Drop::MidBody;
    return {
        {"imf_fixdate", with_date(devservice::scripted_answer(200, "{}"), "Sun, 06 Nov 1994 08:49:37 GMT"), example - now},
        {"asctime", with_date(devservice::scripted_answer(200, "{}"), "Sun Nov  6 08:49:37 1994"), example - now},
        {"failure_answer_counts_too", with_date(devservice::scripted_answer(500, R"({"error":"x"})"), "Sun, 06 Nov 1994 08:49:37 GMT"),
         example - now},
        {"head_before_a_lost_body_counts", cut, example - now},
        {"wrong_weekday", with_date(devservice::scripted_answer(200, "{}"), "Mon, 06 Nov 1994 08:49:37 GMT"), untouched},
        {"non_ascii", with_date(devservice::scripted_answer(200, "{}"), "Sun, 06 Nov 1994 08:49:37 GMT\xE0\xB8\x81"), untouched},
        {"absent", absent, untouched},
    };
}

class ServerDate : public ApiClientTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(ServerDate, SetsTheClockOffset)
{
    answer_next(devservice::route::sub_font, GetParam().fault);
    (void)client->post_action("tok", status_body, never);
    // The call's own result is ignored, as some rows fail on purpose; only the stored offset
    // counts.
    EXPECT_EQ(offset.load(), GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(Table, ServerDate, ::testing::ValuesIn(date_cases()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(ApiClientTest, OffsetFollowsTheServiceClock)
{
    // Puts the service two hours behind its usual time. The client's clock stands still at
    // 1'700'000'000, so the expected offset is the distance from that moment, not -7200.
    service->set_date_offset(std::chrono::seconds(-7200));
    (void)client->post_action("tok", status_body, never);
    std::int64_t expected = service->service_time() - clock.now_unix();
    // The service time is read after the answer and "Date" carries whole seconds, so the two can
    // differ slightly.
    EXPECT_NEAR(static_cast<double>(offset.load()), static_cast<double>(expected), 2.0);
}

// Real time on purpose: the answer's head comes at once and its body three seconds later,
// and the offset must be measured against the head, not the end of the body.
TEST_F(ApiClientTest, OffsetIsMeasuredWhenTheHeadArrivesNotWhenTheBodyEnds)
{
    // The manual clock would not move during the delay, so it could not tell the head's arrival
    // from the end of the body. Hence a second client on the system clock, with an offset of its
    // own.
    runtime::SystemClock real_clock;
    std::atomic<std::int64_t> measured{untouched};
    auto made = ApiClient::create({service->base_url(), service->api_key()}, real_clock, measured);
    ASSERT_TRUE(made) << made.error();
    service->set_date_offset(std::chrono::seconds(1'000));
    auto slow = devservice::scripted_answer(200, R"({"ok":true})");
    slow.body_delay = std::chrono::seconds(3);
    answer_next(devservice::route::sub_font, slow);

    ASSERT_TRUE((*made)->post_action("tok", status_body, never));
    // "Date" has whole seconds, so the head is dated within a second of it.
    EXPECT_GE(measured.load(), 999);
    // Measured at the end of the body, three seconds later, the offset would be about 1'000 - 3 =
    // 997 and fall below the lower bound.
    EXPECT_LE(measured.load(), 1'001);
}

TEST_F(ApiClientTest, RenderNeedsNoSessionAndGivesTheBytes)
{
    // The body starts with the PNG signature but is no real image, so the client must hand the
    // bytes on without decoding them or altering line ends.
    answer_next(devservice::route::render, devservice::scripted_answer(200, std::string("\x89PNG\r\n\x1a\n", 8) + "img", "image/png"));
    auto image = client->post_render({{"action", "render"}, {"font_id", "f"}}, never);
    ASSERT_TRUE(image);
    EXPECT_EQ(*image, std::string("\x89PNG\r\n\x1a\n", 8) + "img");
    auto recorded = service->requests().back();
    EXPECT_EQ(recorded.path, "/functions/v1/render-tester");
    EXPECT_EQ(recorded.header("apikey"), service->api_key());
    EXPECT_FALSE(recorded.header("Authorization"));
    // Scripted answers carry a date unless told otherwise, so the unchanged value shows that
    // render answers do not set the offset.
    EXPECT_EQ(offset.load(), untouched);

    answer_next(devservice::route::render, devservice::scripted_answer(429, R"({"error":"rate_limited"})"));
    EXPECT_EQ(client->post_render({{"action", "render"}}, never), std::unexpected(ServiceError::rate_limited()));
    ASSERT_TRUE(service->set_offline(true));
    EXPECT_EQ(client->post_render({{"action", "render"}}, never), std::unexpected(ServiceError::offline()));
}

TEST_F(ApiClientTest, PublicObjectsComeBackAsTheyAre)
{
    // A 404 from storage comes back as a value with its status, not as an error, so the caller
    // decides what a missing object means.
    answer_next(devservice::route::storage, devservice::scripted_answer(404, R"({"statusCode":"404"})"));
    auto missing = client->get_public_object("tester-cache", "v3/font/1.0/400/64/abc.png", std::nullopt, never);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    auto recorded = service->requests().back();
    EXPECT_EQ(recorded.method, "GET");
    EXPECT_EQ(recorded.path, "/storage/v1/object/public/tester-cache/v3/font/1.0/400/64/abc.png");
    EXPECT_FALSE(recorded.header("apikey"));

    // Eleven bytes against a limit of ten: one byte too many already fails the call.
    answer_next(devservice::route::storage, devservice::scripted_answer(200, std::string(11, 'x'), "image/png"));
    auto too_big = client->get_public_object("tester-cache", "a.png", 10, never);
    ASSERT_FALSE(too_big);
    EXPECT_EQ(too_big.error().kind, http::TransportError::Kind::TooLarge);

    // Names with dot segments, empty segments, a trailing slash or nothing at all are refused. A
    // ".." could otherwise lead the path out of the bucket.
    for (const char* name : {"../../functions/v1/sub-font", "a/./b", "a//b", "", "a/"}) {
        auto refused = client->get_public_object("tester-cache", name, std::nullopt, never);
        ASSERT_FALSE(refused) << name;
        EXPECT_EQ(refused.error().kind, http::TransportError::Kind::InvalidAddress) << name;
    }
}

TEST_F(ApiClientTest, NoNetworkAnswersOfflineAtOnce)
{
    ASSERT_TRUE(service->set_offline(true));
    EXPECT_EQ(client->post_action("tok", status_body, never), std::unexpected(ServiceError::offline()));
    // No answer head arrives, so there is no date to measure.
    EXPECT_EQ(offset.load(), untouched);
}

} // namespace
} // namespace gx::api
