/*
 * Checks how usage events get into the queue table, on two levels. enqueue is handed the
 * connection, user, offset and time, and returns the new row's id or the database error.
 * enqueue_event works out the user, time and offset from the application's state and reports a
 * failed write on standard error. The tests write through one of the two and then read the rows
 * back, or the raw column where the exact text matters. Code that needs the database takes a lock
 * guard, which is kept to a short scope.
 */
#include "queue/event_queue.h"

#include "queue_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gx::queue {
namespace {

using testing::QueueTest;

class EnqueueTest : public QueueTest {
protected:
    // Queues one fixed heartbeat and returns its row id. A failed write is recorded as a test
    // failure and gives 0, so the test carries on. The lock ends with the call, leaving the
    // database free for the next step.
    std::int64_t write(const std::string& user, std::int64_t at, std::int64_t offset = 0)
    {
        auto db = app().state.db().lock();
        auto id = enqueue(*db, user, "heartbeat", {{"action", "heartbeat"}, {"font_ids", {"f1"}}}, offset, at);
        EXPECT_TRUE(id) << (id ? "" : id.error().message);
        return id.value_or(0);
    }
};

TEST_F(EnqueueTest, StoresTheEventAsCompactJsonWithItsOffsetAndNoAttempts)
{
    const std::int64_t id = write("user-a", 1'700'000'000, -5);

    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, id);
    EXPECT_EQ(stored[0].user_id, "user-a");
    EXPECT_EQ(stored[0].action, "heartbeat");
    EXPECT_EQ(stored[0].body, (nlohmann::json{{"action", "heartbeat"}, {"font_ids", {"f1"}}}));
    EXPECT_EQ(stored[0].at_unix, 1'700'000'000);
    EXPECT_EQ(stored[0].offset, -5);
    EXPECT_EQ(stored[0].attempts, 0);

    auto db = app().state.db().lock();
    // The body compared above is already parsed and would hide extra spaces. Only the column's raw
    // text shows that it was stored in compact form.
    auto text = db->query("select body from queue");
    ASSERT_TRUE(text && text->step().value_or(false));
    EXPECT_EQ(text->column_text(0), R"({"action":"heartbeat","font_ids":["f1"]})");
}

TEST_F(EnqueueTest, TimesNeverGoBackwardsWithinOneUser)
{
    // stored is the larger of at and the newest time already kept for that user. After user-a's
    // 1000, a new 900 is stored as 1000, while user-b's 500 stays 500 because users do not hold
    // each other back.
    struct Step {
        const char* user;
        std::int64_t at;
        std::int64_t stored;
    };
    // The clock set back, a stored time from an earlier run, and another user who is not held back.
    const std::vector<Step> steps = {
        {"user-a", 1000, 1000}, {"user-a", 900, 1000},  {"user-b", 500, 500},   {"user-a", 1000, 1000},
        {"user-a", 2000, 2000}, {"user-b", 400, 500},   {"user-a", 1500, 2000}, {"user-b", 501, 501},
    };
    for (const Step& step : steps)
        write(step.user, step.at);

    const auto stored = rows();
    ASSERT_EQ(stored.size(), steps.size());
    // Rows come back in the order of recording, so row i belongs to step i.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(stored[i].user_id, steps[i].user) << "row " << i;
        EXPECT_EQ(stored[i].at_unix, steps[i].stored) << "row " << i;
    }
}

TEST_F(EnqueueTest, IdsFollowTheOrderOfRecordingAndAreNeverReused)
{
    const std::int64_t first = write("user-a", 10);
    const std::int64_t second = write("user-a", 10);
    EXPECT_LT(first, second);
    // With the table empty, an id taken from the highest remaining row would start again from the
    // beginning. The next write must still get an id above second.
    run_sql("delete from queue");
    EXPECT_GT(write("user-a", 10), second);
}

TEST_F(EnqueueTest, FailsWithTheDatabaseErrorWhenTheTableIsUnusable)
{
    run_sql("drop table queue");
    auto db = app().state.db().lock();
    auto id = enqueue(*db, "user-a", "heartbeat", {{"action", "heartbeat"}}, 0, 10);
    ASSERT_FALSE(id);
    // The message has to name the missing table, which shows that the database's own error was
    // passed on.
    EXPECT_NE(id.error().message.find("queue"), std::string::npos) << id.error().message;
}

// One mix of live session and stored user. An empty recorded_for means that no row may be written.
struct UserCase {
    const char* name;
    std::optional<std::string> session_user;
    std::optional<std::string> stored_user;
    std::optional<std::string> recorded_for;
};

// Lets GoogleTest print the case's name where it would otherwise dump the struct's bytes.
void PrintTo(const UserCase& c, std::ostream* out) { *out << c.name; }

class EnqueueEventUser : public QueueTest, public ::testing::WithParamInterface<UserCase> {};

TEST_P(EnqueueEventUser, BelongsToTheLiveSessionElseTheLastMemberHereElseNobody)
{
    const UserCase& c = GetParam();
    if (c.session_user)
        sign_in(*c.session_user);
    // Tests whether a value was given, not whether it has text, so EmptyStoredUser really writes
    // an empty user id. That must count as nobody.
    if (c.stored_user)
        set_key(db::keys::user_id, *c.stored_user);

    ::testing::internal::CaptureStderr();
    enqueue_event(app(), "session_end", {{"action", "session_end"}, {"reason", "quit"}});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "nobody to record for is not a failure";

    const auto stored = rows();
    if (!c.recorded_for) {
        EXPECT_TRUE(stored.empty());
        return;
    }
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].user_id, *c.recorded_for);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnqueueEventUser,
    ::testing::Values(UserCase{"SessionOnly", "user-a", std::nullopt, "user-a"},
                      UserCase{"SessionWinsOverStored", "user-a", "user-b", "user-a"},
                      UserCase{"StoredOnly", std::nullopt, "user-b", "user-b"},
                      UserCase{"Neither", std::nullopt, std::nullopt, std::nullopt},
                      UserCase{"EmptyStoredUser", std::nullopt, "", std::nullopt}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(QueueTest, EnqueueEventUsesTheCurrentTimeAndClockOffset)
{
    sign_in("user-a");
    set_offset(-5);
    clock().set_unix(1'700'000'123);
    enqueue_event(app(), "heartbeat", {{"action", "heartbeat"}, {"font_ids", {"f1"}}});

    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    // The local time is stored as it is, with the offset beside it: 1'700'000'123 and -5, not
    // their sum.
    EXPECT_EQ(stored[0].at_unix, 1'700'000'123);
    EXPECT_EQ(stored[0].offset, -5);
}

TEST_F(QueueTest, EnqueueEventLogsAFailedWriteAndCarriesOn)
{
    sign_in("user-a");
    run_sql("drop table queue");

    ::testing::internal::CaptureStderr();
    enqueue_event(app(), "heartbeat", {{"action", "heartbeat"}, {"font_ids", {"f1"}}});
    // The failure goes no further than this one line, which names the action whose event was not
    // written.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "queue: เขียน heartbeat ลงคิวไม่สำเร็จ\n");
}

} // namespace
} // namespace gx::queue
