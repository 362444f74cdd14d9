// The control interface on the service's own port: the scripting calls over HTTP.

#include <thread>

#include "service_fixture.h"

namespace devservice::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Drives the running service over HTTP through its /__control/ paths and checks the effect from
// another side: through the in-process service object, or by acting as an ordinary client. Each
// control() call opens its own connection and sends the service's api key, so the calls share no
// state but the service's own. A fault or setting has to be scripted before the request that
// should meet it, because queued faults are used up by later requests. The last tests cover the
// limits of the interface: what it refuses, what stays out of the request record, and how it goes
// silent while the service is offline.
class ControlTest : public ServiceTest {
protected:
    // Any method other than GET and DELETE is sent as a POST, and only a POST carries the body.
    // The text in what is pasted into the path unescaped, so it can bring its own query, as in
    // "library?email=...". When no answer comes, the reply is returned untouched, and the offline
    // test reads that through its answered flag.
    Reply control(const std::string& method, const std::string& what, const json& body = json::object()) const {
        httplib::Client http("127.0.0.1", service->port());
        const httplib::Headers headers{{"apikey", service->api_key()}};
        const std::string path = "/__control/" + what;
        httplib::Result result = method == "GET"      ? http.Get(path, headers)
                                 : method == "DELETE" ? http.Delete(path, headers)
                                                      : http.Post(path, headers, body.dump(), "application/json");
        Reply reply;
        if (result) {
            reply.answered = true;
            reply.status = result->status;
            reply.body = result->body;
            reply.headers = result->headers;
        }
        return reply;
    }
};

TEST_F(ControlTest, ScriptsTheServiceLikeTheCppCalls) {
    // Written over HTTP and read back in-process, which shows that both ways act on the same
    // state.
    EXPECT_EQ(control("POST", "status", {{"app_version", "0.2.7"}, {"app_min_version", "0.2.6"}}).status, 200);
    EXPECT_EQ(service->status().app_version, "0.2.7");

    const Reply account = control("POST", "accounts", {{"email", "new@glyphix.test"}, {"password", "pw"},
                                                       {"totp_secret", "JBFHX9CSUMMI2IFV"}});
    ASSERT_EQ(account.status, 200) << account.body;
    EXPECT_EQ(account.json()["factor_ids"].size(), 1U);
    // The font comes without an id and its file with nothing but a path, so the id and the name
    // Garuda.ttf checked below have to be filled in by the service. json::array() spells out the
    // empty list, since bare braces would not make an array.
    const json library{{"fonts", {{{"name", "Garuda"}, {"ver", "1"}, {"files", {{{"path", garuda.files[0].path}}}}}}},
                       {"favourites", json::array()}};
    ASSERT_EQ(control("POST", "library", {{"email", "new@glyphix.test"}, {"library", library}}).status, 200);
    const auto stored = service->library_of("new@glyphix.test");
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->fonts.size(), 1U);
    EXPECT_EQ(stored->fonts[0].id, font_id_for("Garuda"));
    EXPECT_EQ(stored->fonts[0].files[0].name, "Garuda.ttf");
    EXPECT_EQ(control("GET", "library?email=new@glyphix.test").json()["fonts"][0]["ver"], "1");

    // A count of 2 queues two separate faults, hence the two pending entries expected next.
    ASSERT_EQ(control("POST", "faults", {{"route", "sub-font:list"}, {"status", 502}, {"body", "bad gateway"},
                                         {"count", 2}})
                  .status,
              200);
    EXPECT_EQ(service->pending_faults(), 2U);
    // 2147483648 is 2^31, one more than a signed 32-bit integer can hold, so the announced length
    // must travel through the JSON in a wider type.
    ASSERT_EQ(control("POST", "faults", {{"route", "storage"}, {"status", 200}, {"length", "announced"},
                                         {"announced_length", 2147483648U}})
                  .status,
              200);
    ASSERT_EQ(control("POST", "faults", {{"route", "storage"}, {"length", "endless"}}).status, 200);
    EXPECT_EQ(control("POST", "faults", {{"route", "storage"}, {"length", "forever"}}).status, 400);
    // Two from the count, one announced and one endless make four; the refused "forever" must
    // leave nothing in the queue.
    EXPECT_EQ(service->pending_faults(), 4U);
    ASSERT_EQ(control("DELETE", "faults").status, 200);
    EXPECT_EQ(service->pending_faults(), 0U);

    ASSERT_EQ(control("POST", "date-offset", {{"seconds", 120}}).status, 200);
    EXPECT_EQ(service->date_offset(), std::chrono::seconds(120));
    // The lifetime applies to tokens granted from now on, so the grant on the next line must
    // report 60 seconds.
    ASSERT_EQ(control("POST", "token-lifetime", {{"seconds", 60}}).status, 200);
    EXPECT_EQ(client().password_grant(member_email, member_password).json()["expires_in"], 60);

    const json state = control("GET", "state").json();
    EXPECT_EQ(state["base_url"], service->base_url());
    // The account added above and the fixture's own member.
    EXPECT_EQ(state["accounts"].size(), 2U);
}

// Answers of the hosted service the stand-in never gives by itself, scripted by name.
TEST_F(ControlTest, RealAnswersByName) {
    // A genuine refresh token is fetched first, so the refusal below can only come from the
    // scripted answer: a made-up token would be refused with 400 too.
    const std::string refresh = client().password_grant(member_email, member_password).json()["refresh_token"];
    ASSERT_EQ(control("POST", "faults", {{"route", "auth/token:refresh_token"}, {"real", "session_revoked"}}).status,
              200);
    const Reply refused = client().refresh_grant(refresh);
    EXPECT_EQ(refused.status, 400);
    // The name used for scripting is not the code in the body: session_revoked answers with
    // session_expired, and only the message tells of the newer login.
    EXPECT_EQ(refused.json(), (json{{"code", 400},
                                    {"error_code", "session_expired"},
                                    {"msg", "Invalid Refresh Token: Session Expired (Revoked by Newer Login)"}}));

    ASSERT_EQ(control("POST", "faults", {{"route", "sub-font"}, {"real", "gateway_invalid_jwt"}}).status, 200);
    // sign_in() runs after the fault is queued, so the test also relies on signing in not using up
    // a sub-font fault. The gateway's body has "message" and no error_code, unlike the auth answer
    // above.
    const Reply gateway = client().sub_font(sign_in(), {{"action", "status"}});
    EXPECT_EQ(gateway.status, 401);
    EXPECT_EQ(gateway.json(), (json{{"code", 401}, {"message", "Invalid JWT"}}));

    EXPECT_EQ(control("POST", "faults", {{"route", "sub-font"}, {"real", "no_such_answer"}}).status, 400);
    // These names are only looked up in-process; none of them is queued or sent.
    for (const char* name : {"session_expired", "session_not_found", "user_banned", "validation_failed",
                             "gateway_invalid_jwt_format"}) {
        EXPECT_TRUE(real_answer(name).has_value()) << name;
    }
}

TEST_F(ControlTest, RecordsAreReadableAndClearable) {
    const std::string token = sign_in();
    const json event{{"action", "heartbeat"}, {"font_ids", {garuda.id}}, {"at", "2024-05-01T10:00:00Z"}};
    ASSERT_EQ(client().sub_font(token, event).status, 200);
    const json events = control("GET", "usage-events").json();
    ASSERT_EQ(events.size(), 1U);
    // The event names no user, so the id has to come from the bearer token.
    EXPECT_EQ(events[0]["user_id"], service->account(member_email)->user_id);
    EXPECT_EQ(events[0]["at"], "2024-05-01T10:00:00Z");
    EXPECT_EQ(events[0]["body"], event);
    const json requests = control("GET", "requests").json();
    ASSERT_FALSE(requests.empty());
    // The control call for usage events came after the sub-font call, yet the last entry is still
    // sub-font, because control requests are not recorded.
    EXPECT_EQ(requests.back()["path"], "/functions/v1/sub-font");
    EXPECT_EQ(control("DELETE", "usage-events").status, 200);
    EXPECT_TRUE(service->usage_events().empty());
}

TEST_F(ControlTest, CodesForBrowserTests) {
    ASSERT_TRUE(service->add_account({"codes@glyphix.test", "pw", Confirmed::Yes, {{"JBFHX9CSUMMI2IFV"}}}));
    // Converted to std::string first, because size() on a JSON string value is 1 whatever its
    // length. Six characters also means that leading zeros are kept.
    const std::string code = control("GET", "totp?email=codes@glyphix.test").json()["code"];
    EXPECT_EQ(code.size(), 6U);
}

TEST_F(ControlTest, NeedsTheApiKeyAndALocalHost) {
    httplib::Client http("127.0.0.1", service->port());
    EXPECT_EQ(http.Get("/__control/state")->status, 403);
    // The key is right here and only the Host is foreign, so the 403 shows that the host is
    // checked apart from the key.
    EXPECT_EQ(http.Get("/__control/state", {{"apikey", service->api_key()}, {"Host", "evil.example:80"}})->status, 403);
    EXPECT_EQ(control("POST", "no-such-thing").status, 404);
    EXPECT_EQ(control("POST", "faults", {{"route", "nowhere"}}).status, 400);
    // Control requests are not part of the record of what the program sent.
    service->clear_requests();
    (void)control("GET", "state");
    EXPECT_TRUE(service->requests().empty());
}

TEST_F(ControlTest, OfflineForAWhile) {
    // The call that takes the service offline still gets its own 200, so the port may go on
    // answering for a moment; the loop below waits for the first refusal.
    ASSERT_EQ(control("POST", "offline", {{"milliseconds", 400}}).status, 200);
    const auto refused_by = std::chrono::steady_clock::now() + 10s;
    while (control("GET", "state").answered && std::chrono::steady_clock::now() < refused_by) {
        std::this_thread::sleep_for(10ms);
    }
    // A fresh probe that has to land inside the 400 ms window, which is why the loop above polls
    // as often as every 10 ms.
    EXPECT_FALSE(control("GET", "state").answered);
    // The 10 s bound only keeps a service that stays away from hanging the test; the loop leaves
    // on the first answer.
    const auto back_by = std::chrono::steady_clock::now() + 10s;
    while (!control("GET", "state").answered && std::chrono::steady_clock::now() < back_by) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(control("GET", "state").status, 200);
}

}  // namespace
}  // namespace devservice::testing
