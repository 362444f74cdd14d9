/*
 * Signs a member in before each test, runs session::logout under different conditions and checks
 * what survives. The held session and the shown member go away in every case. The saved refresh
 * token and the signed_out mark depend on the event queue: with nothing left to deliver the token
 * is removed and no mark is set, while undelivered events keep the token and set the mark to "1".
 */
#include "commands/module_entry_points.h"
#include "queue/event_queue.h"
#include "session/service_app.h"

#include <future>

namespace gx::testing {
namespace {

class SignOut : public ServiceAppTest {
protected:
    // The base must run first, as it creates the service and the app that the sign-in uses.
    // sign_in_member also clears the recorded requests, so the tests see only those of the
    // sign-out.
    void SetUp() override
    {
        ServiceAppTest::SetUp();
        sign_in_member();
    }

    // Covers only what is held in memory and shown; the saved token and the mark differ from case
    // to case, so the tests check those themselves.
    void expect_signed_out_locally()
    {
        EXPECT_FALSE(held_session());
        auto shown = app().state.handle().snapshot();
        EXPECT_EQ(shown.screen, state::Screen::Login);
        EXPECT_EQ(shown.notice, std::nullopt);
        EXPECT_EQ(shown.email, std::nullopt);
    }
};

TEST_F(SignOut, EndsTheSessionAtTheServiceAndForgetsTheSavedSignIn)
{
    auto answer = session::logout(app(), never);
    ASSERT_TRUE(answer) << answer.error().message;
    auto logout = service->requests().back();
    EXPECT_EQ(logout.path, "/auth/v1/logout");
    EXPECT_EQ(logout.header("Authorization"), "Bearer " + signed_in.access_token);
    EXPECT_EQ(service->live_sessions(member_email), 0u);
    EXPECT_FALSE(test->credentials.token());
    EXPECT_FALSE(kv(db::keys::signed_out));
    expect_signed_out_locally();
}

TEST_F(SignOut, KeyringFailureIsReportedButTheMemberIsSignedOut)
{
    // Set only now because the sign-in in SetUp has to save its token.
    test->credentials.set_failure("item is locked");
    auto answer = session::logout(app(), never);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), commands::keyring_error("item is locked"));
    expect_signed_out_locally();
}

TEST_F(SignOut, ServiceUnreachableStillSignsOut)
{
    ASSERT_TRUE(service->set_offline(true));
    ASSERT_TRUE(session::logout(app(), never));
    expect_signed_out_locally();
}

TEST_F(SignOut, UndeliveredEventsKeepTheSavedSignInForTheNextStart)
{
    // The waiting event is what sets this test apart from the one before it.
    queue::enqueue_event(app(), "heartbeat", {{"action", "heartbeat"}, {"font_ids", nlohmann::json::array()}});
    ASSERT_TRUE(service->set_offline(true));
    ASSERT_TRUE(session::logout(app(), never));
    EXPECT_EQ(kv(db::keys::signed_out), "1");
    EXPECT_EQ(test->credentials.token(), signed_in.refresh_token);
    expect_signed_out_locally();
}

TEST_F(SignOut, DeliveryGetsThreeSecondsAtMost)
{
    queue::enqueue_event(app(), "heartbeat", {{"action", "heartbeat"}, {"font_ids", nlohmann::json::array()}});
    fault(devservice::route::sub_font, devservice::delayed_answer(std::chrono::seconds(60)));
    // Logout blocks until the virtual clock moves, so it needs a thread of its own while this one
    // moves the time.
    auto signing_out = std::async(std::launch::async, [&] { return session::logout(app(), never); });
    // The delivery hangs on the service; three seconds of virtual time end it.
    ASSERT_TRUE(service->wait_for_requests(1, std::chrono::seconds(10)));
    // Time moved before logout sleeps on the clock would not count towards its limit. After that,
    // 2999 ms must leave it waiting and 1 ms more, 3000 in all, must end it.
    ASSERT_TRUE(test->clock.wait_for_sleepers(1));
    test->clock.advance(std::chrono::milliseconds(2999));
    EXPECT_EQ(signing_out.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    test->clock.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(signing_out.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(signing_out.get());
    EXPECT_EQ(kv(db::keys::signed_out), "1");
    EXPECT_EQ(test->credentials.token(), signed_in.refresh_token);
    // The kept refresh token belongs to the session at the service, so that session must not be
    // ended there.
    EXPECT_EQ(count_requests("/auth/v1/logout"), 0u);
    expect_signed_out_locally();
    // TearDown waits for the tasks to become idle, and a request still held by the 60-second
    // answer could keep it waiting.
    ASSERT_TRUE(service->set_offline(true));
}

} // namespace
} // namespace gx::testing
