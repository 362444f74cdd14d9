/*
 * Drives close_previous_run against a database seeded to look like what an earlier run left
 * behind: a member id and a last tick in the key table, and at most one font row. Nobody signs in
 * here, so the member can only come from the stored user_id key. Each test seeds first, because
 * the function works from what is already stored, then reads the queue table back to see whether a
 * session_end was written, for whom and at what time.
 */
#include "queue/previous_run.h"

#include "queue/event_queue.h"
#include "queue_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace gx::queue {
namespace {

using ::testing::IsEmpty;

const nlohmann::json quit_body = {{"action", "session_end"}, {"reason", "quit"}};

/// A start-up after a run that may have ended without closing its usage session.
class PreviousRunTest : public testing::QueueTest {
protected:
    // Takes "on", "held back" or "off"; other text stores the two keys but no font row.
    void previous_run_left(const char* font_state)
    {
        set_key(db::keys::user_id, "user-a");
        set_key(db::keys::last_tick, "1699990000");
        if (std::string_view(font_state) == "on")
            add_font("paid", 1);
        else if (std::string_view(font_state) == "held back")
            add_font("paid", 1, 1, /*suspended=*/1);
        else if (std::string_view(font_state) == "off")
            add_font("paid", 1, 1, 0, /*deactivated_at=*/2);
    }
};

TEST_F(PreviousRunTest, QueuesOneQuitForTheLastMemberAtTheLastTickWithTheLoadedOffset)
{
    previous_run_left("on");
    // The offset goes into its own column and does not shift at_unix: the row keeps 1699990000 and
    // carries -5 beside it.
    set_offset(-5);
    close_previous_run(app());

    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].user_id, "user-a");
    EXPECT_EQ(stored[0].action, "session_end");
    EXPECT_EQ(stored[0].body, quit_body);
    EXPECT_EQ(stored[0].at_unix, 1'699'990'000);
    EXPECT_EQ(stored[0].offset, -5);
}

TEST_F(PreviousRunTest, HeldBackFontsAreStillInUse)
{
    previous_run_left("held back");
    close_previous_run(app());
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(PreviousRunTest, NothingWhenNoFontWasOnOrNoMemberIsKnown)
{
    previous_run_left("off");
    close_previous_run(app());
    EXPECT_THAT(rows(), IsEmpty());

    // The reverse case: the font is on again, but no member is stored to own the event.
    run_sql("delete from kv where k = 'user_id'; update active_fonts set deactivated_at = null");
    close_previous_run(app());
    EXPECT_THAT(rows(), IsEmpty());
}

TEST_F(PreviousRunTest, IsDatedNowWithoutALastTick)
{
    previous_run_left("on");
    run_sql("delete from kv where k = 'last_tick'");
    clock().set_unix(1'700'000'500);
    close_previous_run(app());
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].at_unix, 1'700'000'500);
}

TEST_F(PreviousRunTest, NeverDatesTheEndBeforeTheMembersNewestQueuedEvent)
{
    previous_run_left("on");
    {
        // The inner scope gives the database lock back before close_previous_run and rows() need
        // it.
        auto db = app().state.db().lock();
        ASSERT_TRUE(enqueue(*db, "user-a", "session_end", quit_body, 0, 1'699'990'020));
    }
    close_previous_run(app());
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2u);
    // The last tick, 1699990000, is 20 seconds older than the queued event, so the new row takes
    // 1699990020 instead.
    EXPECT_EQ(stored[1].at_unix, 1'699'990'020);
}

TEST_F(PreviousRunTest, AFailedWriteIsLoggedAndStartUpGoesOn)
{
    previous_run_left("on");
    // Without its table the insert must fail, while the keys and the font row can still be read.
    run_sql("drop table queue");
    ::testing::internal::CaptureStderr();
    close_previous_run(app());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "queue: เขียน session_end ลงคิวไม่สำเร็จ\n");
}

} // namespace
} // namespace gx::queue
