// The shared HTTP client through real connections to the stand-in service (libcurl on
// Linux, WinHTTP in the Windows build).

#include "http/http_client.h"

#include "test_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace gx::http {
namespace {

using namespace std::chrono_literals;

// Every test has its own service and its own client, so recorded requests and queued faults never
// carry over.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto made = testing::start_test_service();
        ASSERT_TRUE(made) << made.error();
        service = std::move(*made);
        // The client gets a limit of 30 seconds and one of 8 seconds, and reads the time from the
        // fixture's clock.
        auto made_client = HttpClient::create({runtime::Millis(30'000), runtime::Millis(8'000)}, clock);
        ASSERT_TRUE(made_client) << made_client.error();
        client = std::move(*made_client);
    }

    // Without an argument the request has no body cap. The path lies under the storage route, the
    // same one `answer_next` sets its faults for.
    Request object_request(std::optional<std::uint64_t> cap = std::nullopt) const
    {
        Request request;
        request.url = service->base_url() + "/storage/v1/object/public/tester-cache/a.png";
        request.max_body_bytes = cap;
        return request;
    }

    // Queues one answer for the next storage request. It has to be called before `send`, once for
    // each request that needs a prepared answer.
    void answer_next(const devservice::Fault& fault) { ASSERT_TRUE(service->push_fault(devservice::route::storage, fault)); }

    static devservice::Fault body_of(std::size_t size)
    {
        // Makes a successful answer whose body is exactly `size` bytes long; tests change the
        // status, the headers or the drop as needed.
        devservice::Fault fault;
        fault.status = 200;
        fault.body = std::string(size, 'b');
        fault.content_type = "application/octet-stream";
        return fault;
    }

    // The clock is declared before the client that was created with it, and so outlives it.
    runtime::SystemClock clock;
    std::unique_ptr<testing::TestService> service;
    std::unique_ptr<HttpClient> client;
    // A token that nobody cancels, for the tests in which cancellation plays no part.
    runtime::CancelToken never;
};

TEST_F(HttpClientTest, GivesStatusHeadersAndBody)
{
    auto fault = body_of(5);
    // An error status is still a complete answer: it comes back as a result, and the error side is
    // left for transport failures.
    fault.status = 418;
    fault.headers = {{"X-Answer", "yes"}};
    answer_next(fault);
    auto answer = client->send(object_request(), never);
    ASSERT_TRUE(answer) << answer.error().detail;
    EXPECT_EQ(answer->status, 418);
    EXPECT_EQ(answer->body, "bbbbb");
    // The header was sent as "X-Answer", so finding it in lower case shows that the lookup ignores
    // case.
    EXPECT_EQ(first_header(answer->headers, "x-answer"), "yes");
    EXPECT_TRUE(first_header(answer->headers, "Date"));
}

TEST_F(HttpClientTest, PostSendsTheBodyAndHeaders)
{
    Request request;
    request.method = Method::Post;
    request.url = service->base_url() + "/functions/v1/render-tester";
    request.headers = {{"Content-Type", "application/json"}, {"apikey", service->api_key()}};
    request.body = R"({"action":"render"})";
    (void)client->send(request, never);
    // The answer itself is discarded, because the test looks only at what reached the service.
    auto recorded = service->requests();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].method, "POST");
    EXPECT_EQ(recorded[0].body, request.body);
    EXPECT_EQ(recorded[0].header("apikey"), service->api_key());
    EXPECT_EQ(recorded[0].header("Content-Type"), "application/json");
    // libcurl can add "Expect: 100-continue" to a POST by itself; the client has to keep it off
    // the wire.
    EXPECT_FALSE(recorded[0].header("Expect"));
}

TEST_F(HttpClientTest, BodyCapIsEnforcedOnTheWire)
{
    // The cap is inclusive: 2048 bytes pass a cap of 2048, and 2049 bytes fail as too large.
    answer_next(body_of(2048));
    auto exact = client->send(object_request(2048), never);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->body.size(), 2048u);

    answer_next(body_of(2049));
    auto over = client->send(object_request(2048), never);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, TransportError::Kind::TooLarge);
}

TEST_F(HttpClientTest, LostAnswersAreTellingApart)
{
    // Here the connection goes away before any status line, so the error carries no head.
    answer_next(devservice::dropped_connection());
    auto dropped = client->send(object_request(), never);
    ASSERT_FALSE(dropped);
    EXPECT_EQ(dropped.error().kind, TransportError::Kind::NoAnswer);
    EXPECT_FALSE(dropped.error().head);

    auto cut = body_of(100'000);
    // The head arrives and the connection breaks within the body. The kind changes to BodyRead and
    // the status 200 stays available to the caller.
    cut.drop = devservice::Drop::MidBody;
    answer_next(cut);
    auto partial = client->send(object_request(), never);
    ASSERT_FALSE(partial);
    EXPECT_EQ(partial.error().kind, TransportError::Kind::BodyRead);
    ASSERT_TRUE(partial.error().head);
    EXPECT_EQ(partial.error().head->status, 200);

    // A refused connection counts as NoAnswer, just like a dropped one. This step comes last
    // because the service stays offline from here on.
    ASSERT_TRUE(service->go_offline());
    auto refused = client->send(object_request(), never);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, TransportError::Kind::NoAnswer);
}

TEST_F(HttpClientTest, OnlyHttpAddressesAreFetched)
{
    Request request;
    // libcurl can read local files through this scheme, so the client has to turn the address
    // down. It does so with the same kind as an unreachable server.
    request.url = "file:///etc/passwd";
    auto answer = client->send(request, never);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, TransportError::Kind::NoAnswer);
}

// The waits below are far longer than any bound asserted, so the assertions hold on a
// slow machine and fail only when cancellation or the time limit does not work at all.

TEST_F(HttpClientTest, CancellingStopsATransferInFlight)
{
    answer_next(devservice::delayed_answer(20s));
    runtime::CancelSource source;
    auto started = std::chrono::steady_clock::now();
    // The lambda refers to `source`, which is declared earlier and so outlives the future. A
    // future from `std::async` waits for its thread when destroyed, even if an assertion leaves
    // the test early.
    auto pending = std::async(std::launch::async, [&] { return client->send(object_request(), source.token()); });
    // Cancelling only after the service has seen the request makes sure that a transfer really is
    // in flight.
    ASSERT_TRUE(service->wait_for_requests(1, 10s));
    source.cancel();
    // The answer is due after 20 seconds, so being ready within 5 can only come from the
    // cancellation.
    ASSERT_EQ(pending.wait_for(5s), std::future_status::ready) << "the transfer did not stop when cancelled";
    auto answer = pending.get();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, TransportError::Kind::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    // Cuts the stand-in's own wait short, so it stops at once.
    ASSERT_TRUE(service->go_offline());
}

TEST_F(HttpClientTest, AlreadyCancelledSendsNothing)
{
    runtime::CancelSource source;
    source.cancel();
    auto answer = client->send(object_request(), source.token());
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, TransportError::Kind::Cancelled);
    // The token has to be checked before anything is sent: no request may reach the service.
    EXPECT_TRUE(service->requests().empty());
}

TEST_F(HttpClientTest, RequestTimeLimitReplacesTheClients)
{
    answer_next(devservice::delayed_answer(20s));
    Request request = object_request();
    // The 200 milliseconds apply to this request alone and take the place of the client's own
    // limit. Running out of time is reported as NoAnswer, not as Cancelled.
    request.total_limit = runtime::Millis(200);
    auto started = std::chrono::steady_clock::now();
    auto answer = client->send(request, never);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, TransportError::Kind::NoAnswer);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    ASSERT_TRUE(service->go_offline());
}

TEST_F(HttpClientTest, ServesManyThreadsAtOnce)
{
    constexpr int threads = 6;
    constexpr int rounds = 5;
    std::vector<std::future<int>> results;
    // All threads share one client, which is the point of the test. `std::launch::async` forces
    // real threads; otherwise the calls could run one after another inside `get()`.
    for (int t = 0; t < threads; ++t)
        results.push_back(std::async(std::launch::async, [&] {
            int answered = 0;
            // Any status counts as answered, because the test is about the transport and not about
            // the object asked for.
            for (int r = 0; r < rounds; ++r)
                if (auto answer = client->send(object_request(), never); answer && answer->status > 0)
                    ++answered;
            return answered;
        }));
    for (auto& result : results)
        EXPECT_EQ(result.get(), rounds);
    // 6 threads with 5 rounds each make exactly 30 requests, so a lost request and a silent repeat
    // would both show.
    EXPECT_EQ(service->requests().size(), static_cast<std::size_t>(threads * rounds));
}

} // namespace
} // namespace gx::http
