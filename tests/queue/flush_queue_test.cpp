/*
 * Checks flush_queue, which sends the signed-in member's queued rows one by one, oldest first, and
 * removes those that are accepted. The tests queue rows, sign a member in, script the service's
 * answers, and then compare what was sent, what is left in the table and what was logged. Finished
 * means that no row of the member is left to handle, even if some were dropped; Stopped means that
 * the flush ended early and remaining rows wait for a later one. Flushes share one FlushSlot, so a
 * second one waits its turn. The last tests use threads to show this.
 */
#include "queue/flush_queue.h"

#include "queue/event_queue.h"
#include "queue/flush_slot.h"
#include "queue_fixture.h"
#include "scripted_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

namespace gx::queue {
namespace {

using api::ServiceError;
using testing::ScriptedService;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// A queue with rows of several members, delivered through a scripted service.
class FlushTest : public testing::QueueTest {
protected:
    /// Queues a heartbeat numbered `seq` for `user` at `at` (local time) with the clock offset `offset`.
    std::int64_t queue_event(const std::string& user, int seq, std::int64_t at = start_time, std::int64_t offset = 0,
                             std::int64_t attempts = 0)
    {
        // The guard covers both the insert and the update below and is released on return.
        auto db = app().state.db().lock();
        auto id =
            enqueue(*db, user, "heartbeat", {{"action", "heartbeat"}, {"font_ids", {"f1"}}, {"seq", seq}}, offset, at);
        EXPECT_TRUE(id);
        // enqueue starts each row at 0 attempts, so a row that has already been tried is made by
        // changing it afterwards.
        if (attempts != 0) {
            EXPECT_TRUE(db->run("update queue set attempts = ?1 where id = ?2", {attempts, id.value_or(0)}));
        }
        return id.value_or(0);
    }

    FlushOutcome flush(const runtime::CancelToken& cancel = {})
    {
        return flush_queue(app(), cancel, service_.deliver());
    }

    /// Flushes while capturing standard error; returns what was written there.
    std::string flush_logged(FlushOutcome expected, const runtime::CancelToken& cancel = {})
    {
        ::testing::internal::CaptureStderr();
        const FlushOutcome outcome = flush(cancel);
        std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(outcome, expected);
        return log;
    }

    // Lists the seq numbers still queued for a user, in row order, with -1 for a body without one.
    // It expects bodies that are JSON objects, since value() throws on other kinds.
    std::vector<int> queued_sequence(const std::string& user)
    {
        std::vector<int> sequence;
        for (const auto& row : rows_of(user))
            sequence.push_back(row.body.value("seq", -1));
        return sequence;
    }

    // In the same row order as queued_sequence, so equal positions in the two lists describe the
    // same row.
    std::vector<std::int64_t> attempts_of(const std::string& user)
    {
        std::vector<std::int64_t> attempts;
        for (const auto& row : rows_of(user))
            attempts.push_back(row.attempts);
        return attempts;
    }

    // Keeps a record of its calls for the whole test, so a second flush adds to what the first one
    // sent.
    ScriptedService service_;
};

TEST_F(FlushTest, DeliversOnlyTheSignedInMembersRowsAndKeepsTheOthersUntouchedForTheirOwner)
{
    // Rows of A that would be dropped if A were flushing: B's flush must not even look at them.
    queue_event("user-a", 1, start_time - 700'000);
    queue_event("user-a", 2);
    queue_event("user-b", 3);
    queue_event("user-a", 4);
    queue_event("user-a", 5, start_time, 0, 10);
    queue_event("user-b", 6);

    sign_in("user-b");
    // An empty log shows that A's outdated and worn-out rows were not judged during B's flush.
    EXPECT_EQ(flush_logged(FlushOutcome::Finished), "");
    EXPECT_THAT(service_.sent_sequence(), ElementsAre(3, 6));
    EXPECT_THAT(queued_sequence("user-a"), ElementsAre(1, 2, 4, 5));
    EXPECT_THAT(attempts_of("user-a"), ElementsAre(0, 0, 0, 10));

    sign_in("user-a");
    const std::string log = flush_logged(FlushOutcome::Finished);
    // Only 2 and 4 are new here. Row 1 is 700000 seconds old and row 5 has used its ten attempts,
    // so both are dropped with a log line and never sent.
    EXPECT_THAT(service_.sent_sequence(), ElementsAre(3, 6, 2, 4));
    EXPECT_THAT(rows(), IsEmpty());
    EXPECT_NE(log.find("อายุ 700000 วิ"), std::string::npos) << log;
    EXPECT_NE(log.find("attempts 10"), std::string::npos) << log;
    // Each request must have been made in the session of the row's owner: 3 and 6 as user-b, the
    // rest as user-a.
    for (const auto& call : service_.calls())
        EXPECT_EQ(call.session_user, call.body["seq"] == 3 || call.body["seq"] == 6 ? "user-b" : "user-a");
}

TEST_F(FlushTest, WithoutASessionSendsNothingEvenForTheLastMemberHere)
{
    // This stored id is enough for enqueue_event to record an event, but delivery needs a live
    // session.
    set_key(db::keys::user_id, "user-a");
    queue_event("user-a", 1);

    EXPECT_EQ(flush(), FlushOutcome::Stopped);
    EXPECT_THAT(service_.calls(), IsEmpty());
    EXPECT_THAT(queued_sequence("user-a"), ElementsAre(1));
}

TEST_F(FlushTest, AnEmptyQueueIsFinished)
{
    sign_in("user-a");
    EXPECT_EQ(flush(), FlushOutcome::Finished);
    EXPECT_THAT(service_.calls(), IsEmpty());
}

// The age that counts is service_age = local_age + now_offset - row_offset, because each moment is
// first moved to the service's clock. For example, 601205 + 5 - 10 = 601200, which is just young
// enough, while 601190 + 11 - 0 = 601201 is too old. The limit is seven days less an hour: 604800
// - 3600 = 601200 seconds.
struct AgeCase {
    const char* name;
    std::int64_t local_age;  // now minus at_unix on the local clock
    std::int64_t row_offset; // clock offset when the event was recorded
    std::int64_t now_offset; // clock offset at delivery
    bool sent;
    std::int64_t service_age;
};

void PrintTo(const AgeCase& c, std::ostream* out) { *out << c.name; }

class FlushAge : public FlushTest, public ::testing::WithParamInterface<AgeCase> {};

TEST_P(FlushAge, DropsRowsOlderThanSevenDaysLessAnHourOnTheServiceClock)
{
    const AgeCase& c = GetParam();
    sign_in("user-a");
    const std::int64_t id = queue_event("user-a", 1, start_time - c.local_age, c.row_offset);
    // A row that is well within the limit, to show that the flush goes past the first one. In
    // FromTheFuture its time is raised to that of the first row, since one user's times do not go
    // backwards.
    queue_event("user-a", 2);
    set_offset(c.now_offset);

    const std::string log = flush_logged(FlushOutcome::Finished);

    // Dropped or not, delivery goes on with the next row.
    if (c.sent) {
        EXPECT_EQ(log, "");
        EXPECT_THAT(service_.sent_sequence(), ElementsAre(1, 2));
    } else {
        // The log gives the age on the service's clock, not the local one: 601201 in the case
        // whose local age is 601190.
        EXPECT_EQ(log, "queue: ทิ้ง heartbeat (id " + std::to_string(id) + " · attempts 0 · อายุ " +
                           std::to_string(c.service_age) + " วิ)\n");
        EXPECT_THAT(service_.sent_sequence(), ElementsAre(2));
    }
    EXPECT_THAT(rows(), IsEmpty());
}

// The limit itself still passes and one second more does not. The two middle cases reverse the
// verdict that the local clock alone would give. A negative age, from an event dated ahead of now,
// is not old.
INSTANTIATE_TEST_SUITE_P(Cases, FlushAge,
                         ::testing::Values(AgeCase{"ExactlyTheLimit", 601'200, 0, 0, true, 601'200},
                                           AgeCase{"OneSecondOver", 601'201, 0, 0, false, 601'201},
                                           AgeCase{"OverLocallyButNotOnTheServiceClock", 601'205, 10, 5, true, 601'200},
                                           AgeCase{"UnderLocallyButOverOnTheServiceClock", 601'190, 0, 11, false,
                                                   601'201},
                                           AgeCase{"FromTheFuture", -86'400, 0, 0, true, -86'400}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(FlushTest, ARowIsTriedTenTimesAndDroppedBeforeAnEleventh)
{
    sign_in("user-a");
    // Nine attempts leave room for one more, and this tenth one is accepted.
    const std::int64_t tried_nine = queue_event("user-a", 1, start_time, 0, 9);
    (void)tried_nine;
    // Ten attempts are used up, so this row is dropped before any request is made for it.
    const std::int64_t tried_ten = queue_event("user-a", 2, start_time, 0, 10);
    queue_event("user-a", 3);

    const std::string log = flush_logged(FlushOutcome::Finished);
    EXPECT_THAT(service_.sent_sequence(), ElementsAre(1, 3));
    EXPECT_EQ(log, "queue: ทิ้ง heartbeat (id " + std::to_string(tried_ten) + " · attempts 10 · อายุ 0 วิ)\n");
}

TEST_F(FlushTest, FailedDeliveriesAreCountedUntilTheRowIsDropped)
{
    sign_in("user-a");
    const std::int64_t id = queue_event("user-a", 1);
    for (int round = 1; round <= 10; ++round) {
        // One scripted failure per round: the flush stops at it and raises the count by one, so
        // round 10 leaves the row at 10 attempts.
        service_.then_fail(ServiceError::rate_limited());
        EXPECT_EQ(flush_logged(FlushOutcome::Stopped), "queue: heartbeat ล้ม (rate_limited) — คิวหยุดรอรอบถัดไป\n");
        EXPECT_THAT(attempts_of("user-a"), ElementsAre(round));
    }
    EXPECT_EQ(flush_logged(FlushOutcome::Finished),
              "queue: ทิ้ง heartbeat (id " + std::to_string(id) + " · attempts 10 · อายุ 0 วิ)\n");
    // The eleventh flush dropped the row without asking the service, so the number of calls stays
    // at ten.
    EXPECT_EQ(service_.calls().size(), 10u);
}

TEST_F(FlushTest, OfflineStopsAndLeavesEveryRowExactlyAsItWas)
{
    sign_in("user-a");
    queue_event("user-a", 1, start_time, 0, 3);
    queue_event("user-a", 2);
    // Taken before the flush, so the counts 3 and 0 can be compared row by row afterwards.
    const auto before = rows();
    service_.then_fail(ServiceError::offline());

    // Being offline says nothing about the row, so it is neither logged nor counted as an attempt.
    // The flush stops after the first request, as the next one would meet the same problem.
    EXPECT_EQ(flush_logged(FlushOutcome::Stopped), "");
    EXPECT_THAT(service_.sent_sequence(), ElementsAre(1));
    const auto after = rows();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].attempts, before[i].attempts);
        EXPECT_EQ(after[i].body, before[i].body) << "\"at\" is added to the request, not to the stored row";
        EXPECT_EQ(after[i].at_unix, before[i].at_unix);
    }
}

// The parameter is the code inside the service's error. These codes mean that the same event would
// be refused again, so keeping the row would only block those behind it.
class FlushPermanentRefusal : public FlushTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FlushPermanentRefusal, DropsOnlyThatRowAndGoesOn)
{
    sign_in("user-a");
    queue_event("user-a", 1);
    queue_event("user-a", 2);
    // Only the first request is refused. The second has no scripted failure and is accepted.
    service_.then_fail(ServiceError::server_error(GetParam()));

    // The log names the kind of error, server_error, and not the code that decided the row's fate.
    EXPECT_EQ(flush_logged(FlushOutcome::Finished), "queue: heartbeat ถูกปฏิเสธถาวร (server_error) — ทิ้งแถว\n");
    EXPECT_THAT(service_.sent_sequence(), ElementsAre(1, 2));
    EXPECT_THAT(rows(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(ServiceCodes, FlushPermanentRefusal,
                         ::testing::Values("invalid_font_id", "invalid_body", "unknown_action"));

// error is what the service answers, and code is the name expected in the log. Different server
// errors, such as "internal" and "HTTP 502", share the one name server_error.
struct FailureCase {
    const char* name;
    ServiceError error;
    const char* code;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FlushTransientFailure : public FlushTest, public ::testing::WithParamInterface<FailureCase> {};

// A failure that may pass keeps the row for another try. Going on with later rows would deliver
// them ahead of it, so the flush stops there.
TEST_P(FlushTransientFailure, CountsAnAttemptAndStopsWithTheLaterRowsUntouched)
{
    sign_in("user-a");
    queue_event("user-a", 1, start_time, 0, 2);
    queue_event("user-a", 2);
    queue_event("user-a", 3);
    service_.then_fail(GetParam().error);

    EXPECT_EQ(flush_logged(FlushOutcome::Stopped),
              std::string("queue: heartbeat ล้ม (") + GetParam().code + ") — คิวหยุดรอรอบถัดไป\n");
    EXPECT_THAT(service_.sent_sequence(), ElementsAre(1));
    EXPECT_THAT(queued_sequence("user-a"), ElementsAre(1, 2, 3));
    // Only the row that was sent is charged, from 2 to 3 attempts. The two behind it were not
    // tried.
    EXPECT_THAT(attempts_of("user-a"), ElementsAre(3, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlushTransientFailure,
    ::testing::Values(FailureCase{"Unauthorized", ServiceError::unauthorized(), "unauthorized"},
                      FailureCase{"RateLimited", ServiceError::rate_limited(), "rate_limited"},
                      FailureCase{"OtherServiceCode", ServiceError::server_error("internal"), "server_error"},
                      FailureCase{"UnexplainedStatus", ServiceError::server_error("HTTP 502"), "server_error"},
                      // A code that merely contains a permanent one is not one.
                      FailureCase{"NearMiss", ServiceError::server_error("invalid_font_ids"), "server_error"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(FlushTest, SendsTheEventTimeInUtcAndKeepsTheBodysOwnFields)
{
    sign_in("user-a");
    {
        // The inner block gives the database back before the flush needs it.
        auto db = app().state.db().lock();
        ASSERT_TRUE(enqueue(*db, "user-a", "session_end",
                            {{"action", "session_end"}, {"reason", "quit"}, {"at", "stale"}}, 5, 1'700'000'000));
    }
    // Delivery happens 100 seconds after the event. The request must still carry the time of the
    // event and not that of the delivery.
    clock().set_unix(1'700'000'100);

    EXPECT_EQ(flush(), FlushOutcome::Finished);
    ASSERT_EQ(service_.calls().size(), 1u);
    // The time sent is at_unix plus the row's own offset: 1'700'000'000 + 5 gives 22:13:25. It
    // replaces the "stale" value already in the body, while the other fields stay as they were.
    EXPECT_EQ(service_.calls()[0].body,
              (nlohmann::json{{"action", "session_end"}, {"reason", "quit"}, {"at", "2023-11-14T22:13:25Z"}}));
}

TEST_F(FlushTest, RowsWhoseBodyIsNotAJsonObjectAreRemovedQuietly)
{
    sign_in("user-a");
    // Written with plain SQL, because enqueue takes a JSON value and could not store text that
    // does not parse. The second body is valid JSON but an array, which has no place for an "at"
    // field.
    run_sql("insert into queue (user_id, action, body, at_unix, offset) values "
            "('user-a', 'heartbeat', 'not json', 1700000000, 0), "
            "('user-a', 'heartbeat', '[1, 2]', 1700000000, 0)");
    queue_event("user-a", 3);

    // Unlike rows dropped for age or attempts, these leave no log line, and they do not keep the
    // good row behind them from being sent.
    EXPECT_EQ(flush_logged(FlushOutcome::Finished), "");
    EXPECT_THAT(service_.sent_sequence(), ElementsAre(3));
    EXPECT_THAT(rows(), IsEmpty());
}

TEST_F(FlushTest, EventsQueuedDuringADeliveryAreDeliveredInTheSameFlush)
{
    sign_in("user-a");
    queue_event("user-a", 1);
    // Recording needs the database; the flush must not hold it during the request.
    service_.during_call([this](std::size_t call) {
        // Only the first delivery queues another event. If each one did, the flush would find a
        // new row every time and not end.
        if (call == 0)
            enqueue_event(app(), "heartbeat", {{"action", "heartbeat"}, {"font_ids", {"f1"}}, {"seq", 2}});
    });

    EXPECT_EQ(flush(), FlushOutcome::Finished);
    // The second row did not exist when the flush began, so the queue has to be read again after
    // each delivery rather than once at the start.
    EXPECT_THAT(service_.sent_sequence(), ElementsAre(1, 2));
}

// What happens to the session while a request is under way: another member signs in, or nobody is
// signed in when next_member is empty.
struct MemberChange {
    const char* name;
    std::optional<std::string> next_member;
};

void PrintTo(const MemberChange& c, std::ostream* out) { *out << c.name; }

class FlushMemberChange : public FlushTest, public ::testing::WithParamInterface<MemberChange> {};

TEST_P(FlushMemberChange, StopsBeforeTheNextRowWhenTheSessionNoLongerBelongsToItsMember)
{
    sign_in("user-a");
    queue_event("user-a", 1);
    queue_event("user-a", 2);
    // Runs inside the first request, after the flush has already checked who is signed in. Only a
    // new check before the next row can notice the change.
    service_.during_call([this](std::size_t) {
        if (GetParam().next_member)
            sign_in(*GetParam().next_member);
        else
            sign_out();
    });

    EXPECT_EQ(flush(), FlushOutcome::Stopped);
    EXPECT_THAT(service_.sent_sequence(), ElementsAre(1));
    // Row 1 was accepted and is gone, even though the session changed meanwhile. Row 2 stays for
    // user-a with no attempt counted, as it was not sent under someone else's session.
    EXPECT_THAT(queued_sequence("user-a"), ElementsAre(2));
    EXPECT_THAT(attempts_of("user-a"), ElementsAre(0));
}

INSTANTIATE_TEST_SUITE_P(Cases, FlushMemberChange,
                         ::testing::Values(MemberChange{"AnotherMemberSignsIn", "user-b"},
                                           MemberChange{"TheMemberSignsOut", std::nullopt}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(FlushTest, AnAlreadyCancelledFlushSendsNothing)
{
    sign_in("user-a");
    queue_event("user-a", 1);
    runtime::CancelSource source;
    // Cancelled before the flush starts, so it must look at the token before its first request and
    // not only between rows.
    source.cancel();

    EXPECT_EQ(flush(source.token()), FlushOutcome::Stopped);
    EXPECT_THAT(service_.calls(), IsEmpty());
    EXPECT_THAT(attempts_of("user-a"), ElementsAre(0));
}

// answer is what the request under way returns after the cancel, and it decides whether row 1 is
// kept.
struct CancelCase {
    const char* name;
    ScriptedService::Outcome answer;
    std::vector<int> left; // rows still queued afterwards
};

void PrintTo(const CancelCase& c, std::ostream* out) { *out << c.name; }

class FlushCancelledDuringRequest : public FlushTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(FlushCancelledDuringRequest, StopsWithoutBlamingTheRow)
{
    sign_in("user-a");
    queue_event("user-a", 1);
    queue_event("user-a", 2);
    runtime::CancelSource source;
    // Cancels from within the request, so the flush gets its answer with the token already
    // cancelled.
    service_.during_call([&source](std::size_t) { source.cancel(); });
    service_.then(GetParam().answer);

    // The empty log matters for the server error too: without the cancel it would be logged and
    // would cost the row an attempt.
    EXPECT_EQ(flush_logged(FlushOutcome::Stopped, source.token()), "");
    EXPECT_THAT(service_.sent_sequence(), ElementsAre(1));
    // A cancel does not undo an accepted delivery: that row is still deleted, leaving only row 2.
    // After a failure both rows remain.
    EXPECT_EQ(queued_sequence("user-a"), GetParam().left);
    for (std::int64_t attempts : attempts_of("user-a"))
        EXPECT_EQ(attempts, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlushCancelledDuringRequest,
    ::testing::Values(
        // The transfer was cut off: the row stays for the next flush.
        CancelCase{"CutOffAsOffline", std::unexpected(ServiceError::offline()), {1, 2}},
        CancelCase{"CutOffWithAnotherFailure", std::unexpected(ServiceError::server_error("aborted")), {1, 2}},
        // The service took it before the limit passed: it must not be sent again.
        CancelCase{"AcceptedJustInTime", nlohmann::json{{"ok", true}}, {2}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(FlushTest, AFailedDeleteStopsRatherThanSendingTheSameRowAgain)
{
    sign_in("user-a");
    queue_event("user-a", 1);
    queue_event("user-a", 2);
    // Makes the database refuse each delete, so a row that has been delivered cannot be taken off
    // the queue.
    run_sql("create trigger keep_rows before delete on queue begin select raise(abort, 'kept'); end");

    EXPECT_EQ(flush(), FlushOutcome::Stopped);
    // Row 1 is still the oldest in the table. A flush that went on would pick it again and send it
    // over and over.
    EXPECT_THAT(service_.sent_sequence(), ElementsAre(1));
}

/// Holds every delivery until the test lets it go.
class Gate {
public:
    // Counts the caller as arrived, then blocks until open(). The arrival is announced to all
    // waiters because both kinds of wait share one condition variable. Once the gate is open it
    // stays open, so later deliveries pass straight through.
    void wait_open()
    {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    // Returns once a delivery has reached the gate, or at once if one already has, since the count
    // is never lowered.
    void wait_for_visitor()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return waiting_ > 0; });
    }
    void open()
    {
        std::scoped_lock lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    // Guards waiting_ and open_. Both are changed and tested under it, so no notification can slip
    // in between a waiter's test and its sleep.
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

TEST_F(FlushTest, TwoFlushesAtOnceDeliverEachRowOnce)
{
    sign_in("user-a");
    for (int seq = 1; seq <= 3; ++seq)
        queue_event("user-a", seq);
    Gate gate;
    service_.during_call([&gate](std::size_t) { gate.wait_open(); });

    // Both start as Stopped, so a Finished below can only have come from the flush itself. Each is
    // written by one thread and read after the join.
    FlushOutcome first = FlushOutcome::Stopped;
    FlushOutcome second = FlushOutcome::Stopped;
    std::thread tick([&] { first = flush(); });
    // Makes sure that the first flush has a request under way before the second one starts;
    // otherwise either could be first.
    gate.wait_for_visitor();
    std::thread shutdown([&] { second = flush(); });
    // The second flush must be waiting for the first, not sending the row in flight once more.
    while (FlushSlot::instance().waiting() == 0 && service_.calls().size() == 1)
        std::this_thread::yield();
    // The loop above also ends when a second request turns up, so a flush that does not wait leads
    // to a failed check below and not to a hang. The gate must open before the joins, as the first
    // flush is blocked on it.
    gate.open();
    tick.join();
    shutdown.join();

    EXPECT_EQ(first, FlushOutcome::Finished);
    // The second flush gets its turn after the first, finds no rows left and counts that as
    // finished.
    EXPECT_EQ(second, FlushOutcome::Finished);
    EXPECT_THAT(service_.sent_sequence(), ElementsAre(1, 2, 3));
}

TEST_F(FlushTest, AFlushWaitingForAnotherGivesUpWhenItsTimeRunsOut)
{
    sign_in("user-a");
    queue_event("user-a", 1);
    // The test takes the slot itself, playing the part of a running flush. other holds it until
    // the test ends, so the flush below cannot get its turn.
    auto other = FlushSlot::instance().take({});
    ASSERT_TRUE(other);

    runtime::CancelSource source;
    // Starts with the value that is not expected, so the check at the end proves that the thread
    // stored its own result.
    FlushOutcome outcome = FlushOutcome::Finished;
    std::thread waiting([&] { outcome = flush(source.token()); });
    while (FlushSlot::instance().waiting() == 0)
        std::this_thread::yield();
    // Cancelled only once the flush is known to be waiting, so it is the wait that must react to
    // the token. If it did not, the join would not return.
    source.cancel();
    waiting.join();

    EXPECT_EQ(outcome, FlushOutcome::Stopped);
    EXPECT_THAT(service_.calls(), IsEmpty());
}

} // namespace
} // namespace gx::queue
