// Delivery over real HTTP to the in-process stand-in service, on the machine's clock.

#include "auth/auth_client.h"
#include "commands/module_entry_points.h"
#include "queue/event_time.h"
#include "queue/flush_queue.h"
#include "queue/usage_sessions.h"
#include "queue_fixture.h"
#include "runtime/deadline.h"
#include "session/session_store.h"

#include <devservice/dev_service.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

namespace gx::queue {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* email_a = "a@glyphix.test";
constexpr const char* email_b = "b@glyphix.test";
constexpr const char* password = "correct horse";

class ServiceDeliveryTest : public testing::QueueTest {
protected:
    // Starts a service for each test with two confirmed accounts, then replaces the virtual-time
    // App from the base constructor. The service has to come first because the App's settings need
    // its URL and key. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        auto made = devservice::DevService::create({});
        ASSERT_TRUE(made) << made.error();
        service_ = std::move(*made);
        for (const char* email : {email_a, email_b}) {
            auto account = service_->add_account({email, password, devservice::Confirmed::Yes, {}});
            ASSERT_TRUE(account) << account.error();
            user_ids_[email] = account->user_id;
        }
        make_app(Time::Real, app::Settings{service_->base_url(), service_->api_key(), "https://web.example"});
    }

    // service_ belongs to this class and is destroyed before the base's app_, so background tasks
    // must finish while the service still exists.
    void TearDown() override { app().tasks.wait_idle(); }

    /// Holds a fresh session of the member, as a sign-in leaves it (without the work that follows it).
    void sign_in_as(const char* email)
    {
        auto session = auth::auth_client(app()).password_grant(email, password, {});
        ASSERT_TRUE(session);
        ASSERT_TRUE(session::store_session(app(), *session));
    }

    const std::string& user_of(const char* email) { return user_ids_[email]; }

    /// The "at" each queued row of the member will be sent with, in queue order.
    std::vector<std::string> expected_times(const char* email)
    {
        // Built from the rows still queued, so call it before the flush that removes them. A row
        // recorded at second t with offset 7 is expected as t + 7.
        std::vector<std::string> times;
        for (const auto& row : rows_of(user_of(email)))
            times.push_back(format_event_time(row.at_unix + row.offset));
        return times;
    }

    /// What the service recorded: "<email> <first font id or reason> <at>" in arrival order.
    std::vector<std::string> received()
    {
        std::vector<std::string> events;
        for (const auto& event : service_->usage_events()) {
            const auto& body = event.body;
            // Font ids win over the reason: a session_end holding both shows its font, and "?"
            // appears only when it has neither.
            const std::string what = body.contains("font_ids") ? body["font_ids"][0].get<std::string>()
                                                               : body.value("reason", std::string("?"));
            events.push_back(event.email + " " + event.action + " " + what + " " + event.at);
        }
        return events;
    }

    std::unique_ptr<devservice::DevService> service_;
    std::map<std::string, std::string> user_ids_;
};

TEST_F(ServiceDeliveryTest, EventsArriveUnderTheMemberWhoCausedThemWithTheirTimeInRecordingOrder)
{
    sign_in_as(email_a);
    set_offset(7); // the service's clock runs 7 seconds ahead of this machine's
    report_session_start(app(), {"font-a1"});
    report_session_end(app(), {"font-a1"}, "deactivate");
    const auto times_a = expected_times(email_a);

    sign_in_as(email_b);
    // Changing the offset now must not touch A's two rows, which were stored with 7; A's times are
    // checked against that value at the end.
    set_offset(-3);
    report_session_start(app(), {"font-b1"});
    report_session_end(app(), "signout");
    const auto times_b = expected_times(email_b);
    // A's rows are older and come first in the queue, yet a flush under B's session has to pass
    // over them without sending or dropping them.
    ASSERT_EQ(flush_queue(app(), {}), FlushOutcome::Finished);
    EXPECT_THAT(received(), ElementsAre("b@glyphix.test session_start font-b1 " + times_b[0],
                                        "b@glyphix.test session_end signout " + times_b[1]));
    EXPECT_EQ(rows_of(user_of(email_a)).size(), 2u) << "A's events wait for A";

    sign_in_as(email_a);
    ASSERT_EQ(flush_queue(app(), {}), FlushOutcome::Finished);
    const auto events = service_->usage_events();
    ASSERT_EQ(events.size(), 4u);
    // The service keeps adding to its list, so B's two events hold places 0 and 1 and A's follow
    // at 2 and 3.
    EXPECT_EQ(events[2].user_id, user_of(email_a));
    EXPECT_EQ(events[3].user_id, user_of(email_a));
    EXPECT_EQ(events[2].at, times_a[0]);
    EXPECT_EQ(events[3].at, times_a[1]);
    EXPECT_EQ(events[3].body["reason"], "deactivate");
    EXPECT_THAT(rows(), IsEmpty());
}

TEST_F(ServiceDeliveryTest, AFontIdTheServiceRefusesDropsThatEventAndDeliveryGoesOn)
{
    sign_in_as(email_a);
    // The queue accepts this id as it is; the refusal comes only from the service at delivery.
    report_session_start(app(), {"not a font id!"});
    report_session_start(app(), {"font-a1"});

    ::testing::internal::CaptureStderr();
    const FlushOutcome outcome = flush_queue(app(), {});
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(outcome, FlushOutcome::Finished);
    // Comparing the whole log shows that only the refused row is reported and that the good one
    // behind it is delivered silently.
    EXPECT_EQ(log, "queue: session_start ถูกปฏิเสธถาวร (server_error) — ทิ้งแถว\n");
    ASSERT_EQ(service_->usage_events().size(), 1u);
    EXPECT_EQ(service_->usage_events()[0].body["font_ids"][0], "font-a1");
    EXPECT_THAT(rows(), IsEmpty());
}

TEST_F(ServiceDeliveryTest, OfflineStopsWithEveryRowAsItWas)
{
    sign_in_as(email_a);
    report_session_start(app(), {"font-a1"});
    report_session_end(app(), "quit");
    ASSERT_TRUE(service_->set_offline(true));

    ::testing::internal::CaptureStderr();
    // Being offline is not the fault of a row: the flush stops, logs nothing and leaves both
    // attempt counts at 0, so waiting offline does not use up tries.
    EXPECT_EQ(flush_queue(app(), {}), FlushOutcome::Stopped);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const auto left = rows();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].attempts, 0);
    EXPECT_EQ(left[1].attempts, 0);
}

TEST_F(ServiceDeliveryTest, ATwoSecondLimitStopsASlowDeliveryInFlightAndKeepsTheRestInOrder)
{
    sign_in_as(email_a);
    for (const char* font : {"font-1", "font-2", "font-3", "font-4"})
        report_session_start(app(), {font});
    // The first answer comes in time, the second would come long after the limit.
    using std::chrono::milliseconds;
    // Faults are used up in order, one per request. font-1 is answered after 1.2 s; font-2 then
    // starts and is cut off at the 2 s limit, about 0.8 s into its 20 s wait; font-3 and font-4
    // are never sent.
    ASSERT_TRUE(service_->push_fault("sub-font:session_start", devservice::delayed_answer(milliseconds(1200))));
    ASSERT_TRUE(service_->push_fault("sub-font:session_start", devservice::delayed_answer(milliseconds(20'000))));

    const auto started = std::chrono::steady_clock::now();
    FlushOutcome outcome = FlushOutcome::Finished;
    {
        // The limit runs from construction, and the block keeps the deadline alive for the whole
        // flush that uses its token.
        runtime::Deadline deadline(app().clock, std::chrono::milliseconds(2000));
        outcome = flush_queue(app(), deadline.token());
    }
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(outcome, FlushOutcome::Stopped);
    // Allows 600 ms beyond the limit for a slow machine; waiting for the second answer would take
    // over 21 s, so the two cases cannot be confused.
    EXPECT_LT(took, std::chrono::milliseconds(2600)) << "the limit did not stop the request in flight";
    std::vector<std::string> left;
    for (const auto& row : rows()) {
        left.push_back(row.body["font_ids"][0].get<std::string>());
        EXPECT_EQ(row.attempts, 0) << "a request cut off by the limit is not the row's failure";
    }
    // font-2 stays at the head although its request had gone out, because no answer arrived to
    // confirm it.
    EXPECT_THAT(left, ElementsAre("font-2", "font-3", "font-4"));
    ASSERT_TRUE(service_->set_offline(true)); // ends the delayed answer still waiting in the service
}

/// Signing out through the command, with the stand-in offline or online.
class SignOutDeliveryTest : public ServiceDeliveryTest {
protected:
    void SetUp() override
    {
        // The base set-up creates the service and the App that the login below talks to.
        ServiceDeliveryTest::SetUp();
        // Uses the real login command rather than sign_in_as, so that logout meets the state a
        // full sign-in leaves behind.
        auto signed_in = session::login(app(), email_a, password, {});
        ASSERT_TRUE(signed_in) << signed_in.error().message;
        add_font("font-a1", app().clock.now_unix());
        // Leaves one event waiting, so logout has an older row to deliver ahead of its own
        // session_end.
        report_session_start(app(), {"font-a1"});
    }

    // Empty when the key is not stored, which lets the tests tell an absent signed_out from one
    // set to "1".
    std::optional<std::string> key(std::string_view name)
    {
        auto db = app().state.db().lock();
        return db::kv_get(*db, name);
    }
};

TEST_F(SignOutDeliveryTest, OfflineKeepsTheSavedSignInAndTheSessionEndQueuedForNextTime)
{
    ASSERT_TRUE(service_->set_offline(true));
    // Signing out succeeds for the user even though nothing could be delivered.
    ASSERT_TRUE(session::logout(app(), {}));

    EXPECT_EQ(app().state.handle().screen(), state::Screen::Login);
    // The saved token alone would look like a member still signed in; this key records that they
    // signed out while the token is kept for delivery.
    EXPECT_EQ(key(db::keys::signed_out), "1");
    EXPECT_TRUE(credentials().token()) << "the saved sign-in is needed to deliver the rest";
    const auto left = rows();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].action, "session_start");
    EXPECT_EQ(left[1].body, (nlohmann::json{{"action", "session_end"}, {"reason", "signout"}}));
    for (const auto& row : left) {
        // The rows still name the member after the session is gone, so a later sign-in can deliver
        // them under the right account.
        EXPECT_EQ(row.user_id, user_of(email_a));
        EXPECT_EQ(row.attempts, 0);
    }
}

TEST_F(SignOutDeliveryTest, OnlineDeliversEverythingBeforeEndingTheSession)
{
    ASSERT_TRUE(session::logout(app(), {}));

    EXPECT_THAT(rows(), IsEmpty());
    // With nothing left to deliver there is no reason to keep the token, so neither it nor the
    // marker remains.
    EXPECT_FALSE(key(db::keys::signed_out));
    EXPECT_FALSE(credentials().token());
    const auto events = service_->usage_events();
    ASSERT_EQ(events.size(), 2u);
    // The second event is the one logout itself queued, so it was sent while the session could
    // still authorise the request.
    EXPECT_EQ(events[1].body["reason"], "signout");
    EXPECT_EQ(events[1].user_id, user_of(email_a));
}

} // namespace
} // namespace gx::queue
