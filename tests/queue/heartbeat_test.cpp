#include "queue/heartbeat.h"

#include "queue_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace gx::queue {
namespace {

using ::testing::IsEmpty;

// 2023-11-14T17:00:00Z is midnight of 2023-11-15 in UTC+7.
constexpr std::int64_t midnight_utc7 = 1'699'981'200;

struct DueCase {
    const char* name;
    std::int64_t last;
    std::int64_t now;
    bool due;
};

void PrintTo(const DueCase& c, std::ostream* out) { *out << c.name; }

class HeartbeatDue : public ::testing::TestWithParam<DueCase> {};

TEST_P(HeartbeatDue, AfterHalfAnHourOrOnANewDayInUtcPlus7)
{
    EXPECT_EQ(is_heartbeat_due(GetParam().now, GetParam().last), GetParam().due);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeartbeatDue,
    ::testing::Values(DueCase{"FirstTickOfTheRun", 0, midnight_utc7 + 3600, true},
                      DueCase{"SameTick", midnight_utc7 + 3600, midnight_utc7 + 3600, false},
                      DueCase{"OneSecondShort", midnight_utc7 + 3600, midnight_utc7 + 3600 + 1799, false},
                      DueCase{"HalfAnHour", midnight_utc7 + 3600, midnight_utc7 + 3600 + 1800, true},
                      DueCase{"AcrossMidnightInUtcPlus7", midnight_utc7 - 10, midnight_utc7 + 20, true},
                      DueCase{"LastSecondOfTheDay", midnight_utc7 - 1800 + 1, midnight_utc7 - 1, false},
                      // Midnight in UTC is 07:00 in UTC+7: the same day there.
                      DueCase{"AcrossMidnightInUtcOnly", midnight_utc7 + 7 * 3600 - 10, midnight_utc7 + 7 * 3600 + 20,
                              false},
                      // A clock set back to the previous day is another day too.
                      DueCase{"ClockSetBackADay", midnight_utc7 + 60, midnight_utc7 - 60, true},
                      DueCase{"ClockSetBackWithinTheDay", midnight_utc7 + 600, midnight_utc7 + 60, false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(HeartbeatDay, IsTheCalendarDayInUtcPlus7)
{
    EXPECT_EQ(heartbeat_day(midnight_utc7 - 1) + 1, heartbeat_day(midnight_utc7));
    EXPECT_EQ(heartbeat_day(midnight_utc7), heartbeat_day(midnight_utc7 + 86'399));
    // 1970-01-01T00:00:00Z is already 07:00 on day 0 in UTC+7; seven hours earlier is day -1.
    EXPECT_EQ(heartbeat_day(0), 0);
    EXPECT_EQ(heartbeat_day(-25'201), -1);
}

/// The tick loop's heartbeat over virtual time, with a member signed in.
class HeartbeatTicks : public testing::QueueTest {
protected:
    HeartbeatTicks() { sign_in("user-a"); }

    /// Runs one tick at the clock's time.
    void tick() { report_heartbeat(app(), state_, clock().now_unix()); }
    void advance(std::int64_t seconds) { clock().advance(runtime::Millis(seconds * 1000)); }

    std::vector<std::int64_t> heartbeat_times()
    {
        std::vector<std::int64_t> times;
        for (const auto& row : rows()) {
            EXPECT_EQ(row.action, "heartbeat");
            times.push_back(row.at_unix);
        }
        return times;
    }

    HeartbeatState state_;
};

TEST_F(HeartbeatTicks, FirstTickWithFontsOnSendsOneAtOnceThenEveryHalfHour)
{
    add_font("paid-1", 1);
    const std::int64_t start = clock().now_unix();
    // Ticks every 30 seconds for an hour and a half, all on one UTC+7 day (05:13 to 06:43 there).
    for (int round = 0; round <= 180; ++round) {
        tick();
        advance(30);
    }
    EXPECT_EQ(heartbeat_times(), (std::vector<std::int64_t>{start, start + 1800, start + 3600, start + 5400}));
}

TEST_F(HeartbeatTicks, MidnightInUtcPlus7BringsAnExtraHeartbeat)
{
    add_font("paid-1", 1);
    clock().set_unix(midnight_utc7 - 40);
    tick(); // the run's first heartbeat
    advance(30);
    tick(); // 16:59:50 UTC, 30 seconds later: nothing
    advance(30);
    tick(); // 17:00:20 UTC, a new day in UTC+7
    EXPECT_EQ(heartbeat_times(), (std::vector<std::int64_t>{midnight_utc7 - 40, midnight_utc7 + 20}));
}

TEST_F(HeartbeatTicks, NamesOnlyTheBillableFontsThatAreOnInTheOrderTheyWereSwitchedOn)
{
    add_font("paid-late", 30);
    add_font("free", 10, /*billable=*/0);
    add_font("paid-early", 20);
    add_font("held-back", 5, 1, /*suspended=*/1);
    add_font("off", 6, 1, 0, /*deactivated_at=*/7);
    tick();
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].body,
              (nlohmann::json{{"action", "heartbeat"}, {"font_ids", {"paid-early", "paid-late"}}}));
}

TEST_F(HeartbeatTicks, OnlyFreeFontsOnRecordNothingButStillMoveTheTime)
{
    add_font("free", 1, /*billable=*/0);
    tick();
    EXPECT_THAT(rows(), IsEmpty());
    EXPECT_EQ(state_.last, clock().now_unix());

    // A billable font switched on 1799 seconds later waits for the half hour.
    add_font("paid", 2);
    advance(1799);
    tick();
    EXPECT_THAT(rows(), IsEmpty());
    advance(1);
    tick();
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(HeartbeatTicks, NobodySignedInRecordsNothingAndLeavesTheTimeAlone)
{
    add_font("paid", 1);
    set_key(db::keys::user_id, "user-a");
    sign_out();
    tick();
    EXPECT_THAT(rows(), IsEmpty());
    EXPECT_EQ(state_.last, 0);
}

TEST_F(HeartbeatTicks, NoFontOnLeavesTheTimeAlone)
{
    tick();
    EXPECT_THAT(rows(), IsEmpty());
    EXPECT_EQ(state_.last, 0);

    // The first font switched on later gets its heartbeat at the next tick.
    add_font("paid", 1);
    advance(30);
    tick();
    EXPECT_EQ(heartbeat_times(), (std::vector<std::int64_t>{clock().now_unix()}));
}

} // namespace
} // namespace gx::queue
