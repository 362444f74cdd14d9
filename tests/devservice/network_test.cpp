// Going offline, queued faults, the Date header and the record of requests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <future>
#include <limits>
#include <thread>

#include "service_fixture.h"

namespace devservice::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Checks how the service behaves on the wire: refusing connections while offline, playing queued
// faults, stamping dates and recording requests. The fixture signs in once, and the tests reuse
// that token through status_call() and list_call(). Most scripted cases queue a fault, send the
// request that meets it and then send a plain one to see that the service has recovered. Where an
// HTTP client would hide the detail, raw sockets read the bytes themselves. Tests that wait for or
// count requests clear the record first, so that earlier traffic does not count.
class NetworkTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        token = sign_in();
    }
    Reply status_call() const { return client().sub_font(token, {{"action", "status"}}); }
    Reply list_call() const { return client().sub_font(token, {{"action", "list"}}); }

    std::string token;
};

// Gives -1 for text that does not parse, an empty header included, which lies far outside the 5 s
// tolerance of the date tests. The tm starts zeroed because strptime fills in only the fields it
// reads, and timegm takes them as UTC, where mktime would apply the local zone.
std::int64_t unix_of_http_date(const std::string& text) {
    std::tm tm{};
    if (strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm) == nullptr) return -1;
    return timegm(&tm);
}

std::int64_t real_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Sends bytes on a new connection and reads the answer up to the end of its headers.
std::string raw_exchange(std::uint16_t port, const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        ssize_t got = 0;
        // Stops at the blank line after the headers, so it need not wait for the service to close
        // the connection. Part of the body may already be in the buffer and is returned with the
        // rest.
        while (answer.find("\r\n\r\n") == std::string::npos && (got = recv(fd, buffer, sizeof buffer, 0)) > 0) {
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(fd);
    return answer;
}

// Any status counts as an answer, errors included; only a failed exchange gives false.
bool answers(const Client& client) { return client.get("/storage/v1/object/public/none/x").answered; }

TEST_F(NetworkTest, OfflineRefusesConnectionsAndComesBackOnTheSamePort) {
    const std::uint16_t port = service->port();
    ASSERT_TRUE(service->set_offline(true).has_value());
    EXPECT_TRUE(service->offline());
    const Reply refused = status_call();
    EXPECT_FALSE(refused.answered);
    // Connection means that no connection was made at all, as opposed to one that was accepted and
    // then cut.
    EXPECT_EQ(refused.error, httplib::Error::Connection);

    ASSERT_TRUE(service->set_offline(false).has_value());
    EXPECT_FALSE(service->offline());
    EXPECT_EQ(service->port(), port);
    // The token from before the break must still be accepted afterwards.
    EXPECT_EQ(status_call().status, 200);
}

TEST_F(NetworkTest, OfflineForAWhileComesBackByItself) {
    ASSERT_TRUE(service->go_offline_for(300ms).has_value());
    // This probe has to land within the 300 ms window.
    EXPECT_FALSE(answers(client()));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!answers(client()) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(answers(client()));
    EXPECT_FALSE(service->offline());
}

TEST_F(NetworkTest, GoingOfflineCutsOffADelayedAnswer) {
    // The 60 s delay is far longer than the 10 s waits below, so an early end of the call cannot
    // be the delayed answer arriving.
    ASSERT_TRUE(service->push_fault(route::sub_font, delayed_answer(60s)).has_value());
    service->clear_requests();
    auto pending = std::async(std::launch::async, [this] { return status_call(); });
    // Going offline must wait until the request has reached the service. Otherwise the call might
    // be refused at connect, which also leaves answered false and would prove nothing about a
    // delayed answer.
    ASSERT_TRUE(service->wait_for_requests(1, 10s));
    ASSERT_TRUE(service->set_offline(true).has_value());
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(pending.get().answered);
}

TEST_F(NetworkTest, ScriptedFaults) {
    struct Case {
        const char* name;
        std::string route;
        Fault fault;
        // 0 covers both a cut before any answer and a cut in the middle of the body: the client
        // reports neither as answered.
        int status;           // 0: no answer at all
        std::string body;     // checked when not empty
    };
    Fault with_header = error_answer(503, "maintenance");
    with_header.headers = {{"Retry-After", "120"}};
    const Case cases[] = {
        {"scripted error", "sub-font", error_answer(503, "maintenance"), 503, R"({"error":"maintenance"})"},
        {"narrow key", "sub-font:status", error_answer(429, "rate_limited"), 429, R"({"error":"rate_limited"})"},
        {"HTML body", "sub-font", {.status = 200, .body = "<html>oops</html>", .content_type = "text/html"}, 200,
         "<html>oops</html>"},
        {"extra header", "sub-font", with_header, 503, ""},
        {"dropped before the answer", "sub-font", dropped_connection(), 0, ""},
        {"dropped in the body", "sub-font", {.answer = Answer::Normal, .drop = Drop::MidBody}, 0, ""},
    };
    // Every row is met by status_call(), since its action matches both "sub-font" and the narrower
    // "sub-font:status". Each round queues one fault and uses it up, so the rows do not affect
    // each other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(service->push_fault(c.route, c.fault).has_value());
        const Reply reply = status_call();
        if (c.status == 0) {
            EXPECT_FALSE(reply.answered) << reply.status << " " << reply.body;
        } else {
            EXPECT_EQ(reply.status, c.status);
            if (!c.body.empty()) {
                EXPECT_EQ(reply.body, c.body);
            }
        }
        // Checked before the second call, so it is the first call that must have taken the fault.
        EXPECT_EQ(service->pending_faults(), 0U);
        EXPECT_EQ(status_call().status, 200) << "a fault is used once";
    }
    EXPECT_EQ(service->pending_faults(), 0U);
}

// What a client reading at most `limit` bytes of one answer sees: the bytes, and whether the
// connection ended before the limit.
struct RawAnswer {
    std::string bytes;
    bool ended = false;
};

// The limit is tested between reads, so the result can run past it by up to 65535 bytes. A failed
// connect leaves bytes empty and ended false, so a caller that expects ended to be false has to
// check the size as well.
RawAnswer read_raw_answer(std::uint16_t port, const std::string& request, std::size_t limit) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    RawAnswer answer;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
        char buffer[65536];
        while (answer.bytes.size() < limit) {
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            // Zero is an orderly close and a negative value an error such as a reset; both count
            // as the end of the connection.
            if (got <= 0) {
                answer.ended = true;
                break;
            }
            answer.bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(fd);
    return answer;
}

// HTTP/1.1 keeps a connection open unless told otherwise, and no Connection header is sent, so a
// close seen by the reader is the service's own doing.
const std::string storage_get = "GET /storage/v1/object/public/free-fonts/x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

TEST_F(NetworkTest, ALyingLengthAnnouncesMoreThanItSends) {
    // Announces 2147483648 bytes and sends the eight of {"fonts".
    ASSERT_TRUE(service->push_fault(route::storage, lying_length(2147483648U, "{\"fonts\"")).has_value());
    // The 1 MiB limit is far above what is sent, so the read loop can end only when the connection
    // does.
    const RawAnswer answer = read_raw_answer(service->port(), storage_get, 1U << 20);
    EXPECT_TRUE(answer.ended) << "the connection closes after the short body";
    EXPECT_NE(answer.bytes.find("Content-Length: 2147483648\r\n"), std::string::npos) << answer.bytes;
    // The eight bytes must directly follow the blank line and be the last ones received.
    EXPECT_TRUE(answer.bytes.ends_with("\r\n\r\n{\"fonts\"")) << answer.bytes;
    EXPECT_EQ(status_call().status, 200);
}

// Large pieces: each one is a chunk of its own on the wire.
std::string repeated_piece() {
    // Grows by ten bytes until it reaches 65536 or more: 6553 copies make 65530, still short, so
    // the result has 6554 copies and 65540 bytes.
    std::string piece;
    while (piece.size() < 64U * 1024U) piece += "0123456789";
    return piece;
}

TEST_F(NetworkTest, AnEndlessBodyGoesOnUntilTheClientHangsUp) {
    ASSERT_TRUE(service->push_fault(route::storage, endless_body(repeated_piece())).has_value());
    // 8388608 bytes, about 128 of the pieces above.
    const std::size_t limit = 8U << 20;
    const RawAnswer answer = read_raw_answer(service->port(), storage_get, limit);
    // Together with the size check this shows that the reader stopped first. Its close() is the
    // hang-up that the service has to notice.
    EXPECT_FALSE(answer.ended);
    EXPECT_GE(answer.bytes.size(), limit);
    // Cut at the blank line, so that the searches below look at headers only and not at megabytes
    // of body.
    const auto head = answer.bytes.substr(0, answer.bytes.find("\r\n\r\n"));
    EXPECT_NE(head.find("Transfer-Encoding: chunked"), std::string::npos) << head;
    EXPECT_EQ(head.find("Content-Length"), std::string::npos) << head;
    // The hung-up client frees the worker: the service goes on answering.
    EXPECT_EQ(status_call().status, 200);
}

TEST_F(NetworkTest, GoingOfflineEndsAnEndlessBody) {
    ASSERT_TRUE(service->push_fault(route::storage, endless_body()).has_value());
    service->clear_requests();
    // A reader that never stops on its own: only the service can end the answer.
    auto reading = std::async(std::launch::async, [this] {
        // A limit that can never be reached, which leaves the end of the connection as the only
        // way out of the read loop.
        return read_raw_answer(service->port(), storage_get, std::numeric_limits<std::size_t>::max());
    });
    // The endless answer must be under way before the service goes offline, or the reader might
    // never get a connection, and ended would stay false.
    ASSERT_TRUE(service->wait_for_requests(1, 10s));
    ASSERT_TRUE(service->set_offline(true).has_value());
    ASSERT_EQ(reading.wait_for(20s), std::future_status::ready);
    EXPECT_TRUE(reading.get().ended);
}

TEST_F(NetworkTest, FaultsQueueInOrderAndNarrowKeysWait) {
    ASSERT_TRUE(service->push_fault("sub-font:heartbeat", error_answer(500, "first")).has_value());
    ASSERT_TRUE(service->push_fault("sub-font:heartbeat", error_answer(500, "second")).has_value());
    // A list call goes past both heartbeat faults without using either.
    EXPECT_EQ(list_call().status, 200);
    const json heartbeat{{"action", "heartbeat"}, {"font_ids", {garuda.id}}, {"at", "2024-01-01T00:00:00Z"}};
    // First in, first out: the two faults come back in the order they were queued, and the third
    // heartbeat gets the normal answer.
    EXPECT_EQ(client().sub_font(token, heartbeat).error_code(), "first");
    EXPECT_EQ(client().sub_font(token, heartbeat).error_code(), "second");
    EXPECT_EQ(client().sub_font(token, heartbeat).status, 200);

    // Keys are checked when a fault is pushed: an unknown route is refused, and so is a known
    // route with an unknown part after the colon.
    EXPECT_FALSE(service->push_fault("sub-fonts", error_answer(500, "x")).has_value());
    EXPECT_FALSE(service->push_fault("auth/token:magic", error_answer(500, "x")).has_value());
    ASSERT_TRUE(service->push_fault(route::refresh_grant, error_answer(500, "x")).has_value());
    // The refresh fault stays queued through a password grant, although both kinds are grants for
    // a token. It is still waiting when clear_faults() removes it.
    EXPECT_EQ(client().password_grant(member_email, member_password).status, 200);
    service->clear_faults();
    EXPECT_EQ(service->pending_faults(), 0U);
}

TEST_F(NetworkTest, DelayedNormalAnswer) {
    ASSERT_TRUE(service->push_fault(route::sub_font, delayed_answer(200ms)).has_value());
    // Taken before the call from a clock that never goes back. Only the lower bound is checked, so
    // a slow machine does not fail the test.
    const auto start = std::chrono::steady_clock::now();
    const Reply reply = status_call();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json()["app_version"], "0.2.6");
}

TEST_F(NetworkTest, DateHeaderFollowsTheOffset) {
    const Reply plain = status_call();
    EXPECT_NEAR(static_cast<double>(unix_of_http_date(plain.header("Date"))), static_cast<double>(real_now()), 5);

    service->set_date_offset(std::chrono::hours(-3));
    // The list holds one answer each from the function, a failed login, storage and an unknown
    // path, all fetched before the first check runs. Each must be 10800 s behind real time.
    for (const Reply& reply : {status_call(), client().password_grant(member_email, "wrong"),
                               client().get("/storage/v1/object/public/none/x"), client().get("/nowhere")}) {
        EXPECT_NEAR(static_cast<double>(unix_of_http_date(reply.header("Date"))),
                    static_cast<double>(real_now() - 3 * 3600), 5);
    }
    // Tokens expire by the service's clock.
    const json grant = client().password_grant(member_email, member_password).json();
    // Three hours back plus the one-hour lifetime makes real time minus 7200 s, so by the real
    // clock this token has already expired.
    EXPECT_NEAR(grant["expires_at"].get<double>(), static_cast<double>(real_now() - 3 * 3600 + 3600), 5);

    Fault no_date{.answer = Answer::Normal, .date = DateHeader::Absent};
    ASSERT_TRUE(service->push_fault(route::sub_font, no_date).has_value());
    EXPECT_EQ(status_call().header("Date"), "");
    // 6 November 1994 was a Sunday. Getting "Mon" back shows that the scripted text is passed on
    // as it stands, not parsed and written anew.
    Fault odd_date{.answer = Answer::Normal, .headers = {{"Date", "Mon, 06 Nov 1994 08:49:37 GMT"}}};
    ASSERT_TRUE(service->push_fault(route::sub_font, odd_date).has_value());
    const Reply odd = status_call();
    EXPECT_EQ(odd.header("Date"), "Mon, 06 Nov 1994 08:49:37 GMT");
    // The scripted date replaces the service's own header instead of standing beside it.
    EXPECT_EQ(odd.headers.count("Date"), 1U);
}

TEST_F(NetworkTest, ManyRequestsAtOnce) {
    // As the program does it: eight downloads of a font at a time, previews and events beside them.
    std::vector<std::future<bool>> calls;
    for (int round = 0; round < 3; ++round) {
        for (const auto& file : garuda.files) {
            // The index and path are copied into the task because the loop variable moves on while
            // the task runs. The token and the font are used by reference, which holds because
            // every future is collected before the test returns.
            calls.push_back(std::async(std::launch::async, [&, index = file.index, path = file.path] {
                const Reply reply = client().sub_font(
                    token, {{"action", "download"}, {"font_id", garuda.id}, {"file_index", index}});
                // Comparing with the bytes of this very file would show answers swapped between
                // parallel requests. The tasks return a bool, so that the expectation itself runs
                // on the test's thread.
                return reply.status == 200 && reply.body == file_bytes(path);
            }));
        }
        // round is copied for the same reason, and it gives every render a different text.
        calls.push_back(std::async(std::launch::async, [&, round] {
            const json body{{"action", "render"}, {"font_id", garuda.id}, {"weight", "bold"},
                            {"text", "ทดสอบ " + std::to_string(round)}, {"size", 24}};
            return client().render(body).status == 200;
        }));
        calls.push_back(std::async(std::launch::async, [&] {
            const json event{{"action", "heartbeat"}, {"font_ids", {garuda.id}}, {"at", "2024-01-01T00:00:00Z"}};
            return client().sub_font(token, event).status == 200;
        }));
    }
    // get() waits for each task, so all calls are over before the events are counted: one
    // heartbeat in each of three rounds.
    for (auto& call : calls) EXPECT_TRUE(call.get());
    EXPECT_EQ(service->usage_events().size(), 3U);
}

TEST_F(NetworkTest, EvenUnreadableRequestsGetADate) {
    // One request that is not HTTP at all and one with a method the service does not serve. Any
    // 4xx will do.
    for (const std::string request : {"GARBAGE\r\n\r\n", "TRACE / HTTP/1.1\r\nHost: x\r\n\r\n"}) {
        const std::string answer = raw_exchange(service->port(), request);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 4")) << answer;
        // The leading line break makes sure that Date begins a header line and is not part of
        // another header.
        EXPECT_NE(answer.find("\r\nDate: "), std::string::npos) << answer;
    }
}

TEST_F(NetworkTest, EveryRequestIsRecorded) {
    // Drops what signing in left behind, so the two calls below are entries 0 and 1.
    service->clear_requests();
    const json body{{"action", "list"}};
    ASSERT_EQ(client().sub_font(token, body).status, 200);
    // A refused request must be recorded like a successful one.
    ASSERT_EQ(client().refresh_grant("nope").status, 400);
    const auto requests = service->requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/functions/v1/sub-font");
    EXPECT_EQ(requests[0].header("apikey"), service->api_key());
    EXPECT_EQ(requests[0].header("authorization"), "Bearer " + token);
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body, body.dump());
    // The query is kept apart from the path and without its question mark.
    EXPECT_EQ(requests[1].path, "/auth/v1/token");
    EXPECT_EQ(requests[1].query, "grant_type=refresh_token");
    // The client sends no such header, so the record must not hold an entry added on the receiving
    // side.
    EXPECT_FALSE(requests[1].header("REMOTE_ADDR").has_value());
}

}  // namespace
}  // namespace devservice::testing
