/*
 * Checks sleeps and deadlines in virtual time, which moves only through advance, and one cancelled
 * sleep on the real clock. A sleep runs on its own thread and answers true when its time is up,
 * false when cancelled. Where a test advances the clock it first waits for the sleeper to
 * register, because a sleep begun after advance would count from the later time.
 */
#include "runtime/deadline.h"
#include "runtime/manual_clock.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace gx::runtime {
namespace {

TEST(ManualClock, SleepersWakeOnlyWhenVirtualTimeReachesTheirDeadline)
{
    ManualClock clock(1000);
    auto slept = std::async(std::launch::async, [&] { return clock.sleep_for(Millis(30'000), {}); });
    ASSERT_TRUE(clock.wait_for_sleepers(1));
    // One millisecond short of the 30 s sleep. The next step completes it, and 1000 s + 30 s gives
    // the 1030 read at the end.
    clock.advance(Millis(29'999));
    EXPECT_EQ(slept.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    clock.advance(Millis(1));
    EXPECT_TRUE(slept.get());
    EXPECT_EQ(clock.now_unix(), 1030);
}

TEST(ManualClock, CancelCutsASleepShort)
{
    ManualClock clock;
    CancelSource cancel;
    auto slept = std::async(std::launch::async, [&] { return clock.sleep_for(Millis(1'800'000), cancel.token()); });
    ASSERT_TRUE(clock.wait_for_sleepers(1));
    cancel.cancel();
    EXPECT_FALSE(slept.get());
}

TEST(ManualClock, TimeBeforeTheEpochReadsAsZero)
{
    ManualClock clock(-5);
    EXPECT_EQ(clock.now_unix(), 0);
}

TEST(Deadline, FiresWhenTheLimitPassesInVirtualTime)
{
    ManualClock clock;
    Deadline deadline(clock, Millis(2000));
    ASSERT_TRUE(clock.wait_for_sleepers(1));
    EXPECT_FALSE(deadline.token().is_cancelled());
    clock.advance(Millis(2000));
    // The token may fire on another thread after advance returns, so this polls in real time, for
    // at least a second before giving up.
    for (int i = 0; i < 1000 && !deadline.token().is_cancelled(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(deadline.token().is_cancelled());
    EXPECT_TRUE(deadline.expired());
}

TEST(Deadline, FollowsItsParentAndDoesNotExpireWhenDroppedEarly)
{
    ManualClock clock;
    CancelSource parent;
    {
        Deadline deadline(clock, Millis(2000), parent.token());
        parent.cancel();
        EXPECT_TRUE(deadline.token().is_cancelled());
        EXPECT_FALSE(deadline.expired());
    }
    // Leaving the block destroyed the deadline, and its sleep must be gone from the clock by then.
    EXPECT_EQ(clock.sleepers(), 0u);
}

TEST(SystemClock, SleepReturnsEarlyOnCancel)
{
    SystemClock clock;
    CancelSource cancel;
    auto slept = std::async(std::launch::async, [&] { return clock.sleep_for(Millis(60'000), cancel.token()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cancel.cancel();
    // Five seconds is far below the 60 s sleep, so a sleep that ignored the cancel fails here.
    EXPECT_EQ(slept.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(slept.get());
}

} // namespace
} // namespace gx::runtime
