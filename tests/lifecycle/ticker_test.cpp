// The ticker's rounds in virtual time on a real database: last-alive time, heartbeats,
// delivery with its back-off and the status checks, round by round.

#include "lifecycle/ticker.h"

#include "queue/queue_fixture.h"
#include "state/snapshot_updates.h"
#include "support/recording_steps.h"

#include <gmock/gmock.h>

#include <thread>

namespace gx::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Drives the ticker without its loop: each test moves the virtual clock and calls run_round itself
// through play. The steps are scripted by RecordingSteps, which counts calls by name, while rows()
// shows what the rounds left in the queue.
class TickerTest : public QueueTest {
protected:
    TickerTest() : ticker(app(), fake.steps()) {}

    /// Runs `count` rounds, each 30 seconds after the one before, like the loop does.
    void play(int count)
    {
        // The clock moves before the round runs, so round n of a fresh test happens at start_time
        // + 30 * n: round 1 at +30, round 61 at +1830.
        for (int i = 0; i < count; ++i) {
            clock().advance(lifecycle::round_pause);
            ticker.run_round(never);
        }
    }

    /// Runs `count` rounds and answers those in which the ticker called `step`.
    std::vector<std::uint64_t> rounds_calling(std::string_view step, int count)
    {
        std::vector<std::uint64_t> rounds;
        for (int i = 0; i < count; ++i) {
            // Comparing the count before and after a single round ties the call to that round. A
            // step called twice in one round would still list the round once.
            const std::size_t before = fake.count(step);
            play(1);
            if (fake.count(step) > before)
                rounds.push_back(ticker.round());
        }
        return rounds;
    }

    std::vector<std::int64_t> heartbeat_times()
    {
        std::vector<std::int64_t> times;
        // The scripted flush_queue leaves queued rows in place, so this answers the heartbeats of
        // all rounds so far, not just those since the last look.
        for (const auto& row : rows())
            if (row.action == "heartbeat")
                times.push_back(row.at_unix);
        return times;
    }

    void show_library() { state::updates::enter_library(app().state.handle()); }

    // Must stay declared above ticker: members are constructed in declaration order, and the
    // constructor calls fake.steps() to build the ticker.
    RecordingSteps fake;
    lifecycle::Ticker ticker;
    runtime::CancelToken never;
};

TEST_F(TickerTest, FirstHeartbeatIsQueuedInRoundOneThirtySecondsAfterTheStart)
{
    sign_in("member");
    add_font("f1", start_time - 100);
    add_font("f2", start_time - 50);

    play(1);

    auto queued = rows();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].user_id, "member");
    EXPECT_EQ(queued[0].body, nlohmann::json::parse(R"({"action":"heartbeat","font_ids":["f1","f2"]})"));
    EXPECT_EQ(queued[0].at_unix, start_time + 30);
}

TEST_F(TickerTest, HeartbeatsFollowEvery1800Seconds)
{
    sign_in("member");
    add_font("f1", start_time);

    // Heartbeats fall in rounds 1, 61 and 121, because 1800 seconds are 60 rounds of 30. Round 121
    // is the last one played, so a third heartbeat even one round late would be missing.
    play(121);

    const std::int64_t first = start_time + 30;
    EXPECT_THAT(heartbeat_times(), ElementsAre(first, first + 1800, first + 3600));
}

// 2024-01-10 16:50:00 UTC is 23:50 in UTC+7.
constexpr std::int64_t at_2350_utc7 = 1'704'905'400;

TEST_F(TickerTest, ANewDayInUtcPlus7BringsAHeartbeatBeforeTheSpacing)
{
    // Set 30 seconds early because play advances the clock first; round 1 then lands exactly on
    // 23:50.
    clock().set_unix(at_2350_utc7 - 30);
    sign_in("member");
    add_font("f1", at_2350_utc7 - 600);

    // Midnight comes 600 seconds, or 20 rounds, after round 1, so its heartbeat falls in round 21.
    // The spacing then counts from midnight, not from 23:50: 60 rounds more give round 81, the
    // last one played.
    play(81);

    const std::int64_t midnight = at_2350_utc7 + 600;
    EXPECT_THAT(heartbeat_times(), ElementsAre(at_2350_utc7, midnight, midnight + 1800));
}

TEST_F(TickerTest, HeartbeatsAt2350And0005InUtcPlus7AreBothQueued)
{
    clock().set_unix(at_2350_utc7 - 30);
    sign_in("member");
    add_font("f1", at_2350_utc7 - 600);
    play(1);

    // The machine slept over midnight; its next round comes at 00:05.
    clock().set_unix(at_2350_utc7 + 900 - 30);
    // This round runs 900 seconds after the first, half the usual spacing, so the change of day
    // alone makes the heartbeat due.
    play(1);

    EXPECT_THAT(heartbeat_times(), ElementsAre(at_2350_utc7, at_2350_utc7 + 900));
}

TEST_F(TickerTest, FontsThatAreNotBillableSendNoHeartbeatButStillMoveTheNextOne)
{
    sign_in("member");
    add_font("free-font", start_time, /*billable=*/0);
    play(10);
    EXPECT_THAT(heartbeat_times(), IsEmpty());

    // A billable font switched on meanwhile waits for the spacing from round 1.
    add_font("member-font", start_time + 300);
    // Rounds 11 to 60. Round 60 is 1770 seconds after round 1, one round short of the spacing, so
    // the new font must still wait; the single round after it is number 61.
    play(50);
    EXPECT_THAT(heartbeat_times(), IsEmpty());
    play(1);

    auto queued = rows();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].at_unix, start_time + 30 + 1800);
    EXPECT_EQ(queued[0].body["font_ids"], nlohmann::json::array({"member-font"}));
}

TEST_F(TickerTest, HeldBackFontsAreNotOn)
{
    sign_in("member");
    // One font is suspended and the other already has a deactivation time. Both are billable, so
    // billing cannot be what keeps them out of the heartbeat.
    add_font("held", start_time, 1, /*suspended=*/1);
    add_font("off", start_time, 1, 0, /*deactivated_at=*/start_time + 10);

    // Six rounds cover round 1, where a first heartbeat would be queued, and rounds 2, 4 and 6,
    // where a status check would be due with a font on.
    EXPECT_THAT(rounds_calling("request_status", 6), IsEmpty());
    EXPECT_THAT(heartbeat_times(), IsEmpty());
}

// The rounds whose delivery is made to fail, and the rounds in which the ticker is then expected
// to try a delivery at all.
struct DeliveryCase {
    const char* name;
    std::vector<std::uint64_t> failing_rounds;
    std::vector<std::uint64_t> delivery_rounds;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const DeliveryCase& c, std::ostream* out)
{
    *out << c.name;
}

class TickerDelivery : public TickerTest, public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(TickerDelivery, AFailedDeliveryWaitsTenRounds)
{
    sign_in("member");
    const auto& failing = GetParam().failing_rounds;
    // Chooses the outcome while the ticker is calling the step. The round number has already moved
    // on by then, so it can be compared directly with the listed failing rounds.
    fake.hook = [&](std::string_view step) {
        if (step == "flush_queue")
            fake.flush_outcome = std::ranges::find(failing, ticker.round()) != failing.end()
                                     ? queue::FlushOutcome::Stopped
                                     : queue::FlushOutcome::Finished;
    };

    EXPECT_THAT(rounds_calling("flush_queue", 26), ElementsAreArray(GetParam().delivery_rounds));
}

// After a failure in round 4 the next attempt is in round 14, so rounds 5 to 13 pass without one.
// A second failure in round 14 moves it to round 24, and a success returns to delivery in each
// round.
INSTANTIATE_TEST_SUITE_P(
    Rounds, TickerDelivery,
    ::testing::Values(DeliveryCase{"EveryRoundWhileItSucceeds", {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                                                        14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                                                                        25, 26}},
                      DeliveryCase{"FailureInRound4", {4}, {1, 2, 3, 4, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                                                            25, 26}},
                      DeliveryCase{"FailureAgainAfterTheBackOff", {4, 14}, {1, 2, 3, 4, 14, 24, 25, 26}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct StatusCase {
    const char* name;
    bool signed_in;
    bool on_library_screen;
    bool fonts_on;
    std::vector<std::uint64_t> status_rounds;
};

void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.name;
}

class TickerStatus : public TickerTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(TickerStatus, StatusIsCheckedEverySecondRoundOnlyWithFontsOn)
{
    const auto& c = GetParam();
    if (c.signed_in)
        sign_in("member");
    // The screen is set separately from the session, so a case can show the library without anyone
    // signed in.
    if (c.on_library_screen)
        show_library();
    else
        state::updates::show_sign_in_plain(app().state.handle());
    if (c.fonts_on)
        add_font("f1", start_time);
    // A failed request leaves everything as it was, so every due round asks again.
    fake.status_answer = std::unexpected(api::ServiceError::offline());

    EXPECT_THAT(rounds_calling("request_status", 7), ElementsAreArray(c.status_rounds));
}

// The third case has no session and still expects checks, while the last has a font recorded but
// shows the sign-in screen and expects none.
INSTANTIATE_TEST_SUITE_P(
    Rounds, TickerStatus,
    ::testing::Values(StatusCase{"SignedInWithFontsOn", true, true, true, {2, 4, 6}},
                      StatusCase{"SignedInWithoutFonts", true, true, false, {}},
                      // The library opened offline at start: no session, and the check reconnects it.
                      StatusCase{"OfflineLibraryWithFontsOn", false, true, true, {2, 4, 6}},
                      StatusCase{"OfflineLibraryWithoutFonts", false, true, false, {}},
                      StatusCase{"SignInScreenWithFontsRecorded", false, false, true, {}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(TickerTest, WithoutASessionOnlyTheLastTickIsWritten)
{
    add_font("f1", start_time);
    // A stored user id without sign_in is not a session: nothing is queued or delivered, though
    // the last tick is still written.
    set_key(db::keys::user_id, "member");

    play(3);

    EXPECT_THAT(rows(), IsEmpty());
    EXPECT_EQ(fake.count("flush_queue"), 0u);
    auto db = app().state.db().lock();
    EXPECT_EQ(db::kv_get_i64(*db, db::keys::last_tick), start_time + 90);
}

TEST_F(TickerTest, EveryRoundRecordsWhenTheProgramWasLastAlive)
{
    sign_in("member");
    for (int round = 1; round <= 3; ++round) {
        play(1);
        // The lock ends with each pass of the loop, so it is released before the next round has to
        // write to the database.
        auto db = app().state.db().lock();
        EXPECT_EQ(db::kv_get_i64(*db, db::keys::last_tick), start_time + 30 * round);
    }
}

TEST_F(TickerTest, TheLoopPausesBeforeItsFirstRoundAndEndsWhenCancelled)
{
    runtime::CancelSource stop;
    std::thread loop([&] { ticker.run(stop.token()); });
    auto last_tick = [&] {
        auto db = app().state.db().lock();
        return db::kv_get_i64(*db, db::keys::last_tick);
    };

    // Wait until the loop is really pausing. If the clock moved before the sleep began, those
    // seconds would not count towards the pause and the 29 + 1 steps below would miss its end.
    ASSERT_TRUE(clock().wait_for_sleepers(1));
    EXPECT_EQ(last_tick(), std::nullopt);
    clock().advance(std::chrono::seconds(29));
    EXPECT_EQ(last_tick(), std::nullopt);
    clock().advance(std::chrono::seconds(1));

    // The round runs on the loop's thread; wait (in real time) for its write.
    for (int i = 0; i < 1000 && !last_tick(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(last_tick(), start_time + 30);

    // The loop is now in its second pause, and virtual time stands still, so cancelling has to end
    // that pause. Joining before the round is read means the loop's thread can no longer change
    // it.
    stop.cancel();
    loop.join();
    EXPECT_EQ(ticker.round(), 1u);
}

} // namespace
} // namespace gx::testing
