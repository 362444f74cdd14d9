/*
 * Checks which usage events the session reports leave in the queue and which font ids they name.
 * The fixture signs in a member and stores a mix of fonts; the tests call billable_only or a
 * report function and compare the returned list or the stored rows. A report with a font list is
 * filtered first, so a list with nothing billable leaves no row. An end of session without a list
 * skips that filter.
 */
#include "queue/usage_sessions.h"

#include "queue_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace gx::queue {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Ids = std::vector<std::string>;

/// A member signed in with a mix of billable, free-of-charge and unrecorded fonts.
class UsageSessionsTest : public testing::QueueTest {
protected:
    UsageSessionsTest()
    {
        sign_in("user-a");
        add_font("paid-1", 1);
        add_font("free-1", 2, /*billable=*/0);
        add_font("paid-2", 3);
        // A font already deactivated: the Mixed and OnlyFree cases still expect it to be dropped,
        // so the lookup must read deactivated rows too. Otherwise free-2 would look like a font
        // with no record and count as billable.
        add_font("free-2", 4, /*billable=*/0, /*suspended=*/0, /*deactivated_at=*/5);
    }
};

struct BillableCase {
    const char* name;
    Ids input;
    Ids billable;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// the raw bytes of the struct.
void PrintTo(const BillableCase& c, std::ostream* out) { *out << c.name; }

class BillableOnly : public UsageSessionsTest, public ::testing::WithParamInterface<BillableCase> {};

TEST_P(BillableOnly, KeepsEveryFontNotRecordedAsFreeInItsOrder)
{
    EXPECT_EQ(billable_only(app(), GetParam().input), GetParam().billable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BillableOnly,
    ::testing::Values(BillableCase{"Empty", {}, {}},
                      BillableCase{"AllBillable", {"paid-2", "paid-1"}, {"paid-2", "paid-1"}},
                      BillableCase{"Mixed", {"free-1", "paid-1", "free-2", "paid-2"}, {"paid-1", "paid-2"}},
                      BillableCase{"NoRecordCountsAsBillable", {"unknown", "free-1"}, {"unknown"}},
                      BillableCase{"OnlyFree", {"free-1", "free-2"}, {}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(UsageSessionsTest, BillableOnlyKeepsEverythingWhenTheRecordsCannotBeRead)
{
    // Makes the lookup itself fail, and the fallback is the whole list: free-1 stays in although
    // its record said it was free.
    run_sql("drop table active_fonts");
    EXPECT_EQ(billable_only(app(), {"free-1", "paid-1"}), (Ids{"free-1", "paid-1"}));
}

TEST_F(UsageSessionsTest, SessionStartNamesTheBillableFonts)
{
    report_session_start(app(), {"free-1", "paid-1", "paid-2"});
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].user_id, "user-a");
    EXPECT_EQ(stored[0].action, "session_start");
    EXPECT_EQ(stored[0].body, (nlohmann::json{{"action", "session_start"}, {"font_ids", {"paid-1", "paid-2"}}}));
}

TEST_F(UsageSessionsTest, FontsThatAreNotBillableRecordNothing)
{
    report_session_start(app(), {"free-1"});
    report_session_end(app(), {"free-1", "free-2"}, "deactivate");
    report_session_start(app(), {});
    EXPECT_THAT(rows(), IsEmpty());
}

TEST_F(UsageSessionsTest, SessionEndOfParticularFontsNamesTheBillableOnes)
{
    report_session_end(app(), {"paid-1", "free-1"}, "deactivate");
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].action, "session_end");
    EXPECT_EQ(stored[0].body,
              (nlohmann::json{{"action", "session_end"}, {"reason", "deactivate"}, {"font_ids", {"paid-1"}}}));
}

class SessionEndOfEverything : public UsageSessionsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SessionEndOfEverything, IsRecordedWithoutFontIdsEvenWithNoFontOn)
{
    // Leaves no font on, so the row expected below cannot depend on active fonts; its body has no
    // font_ids key at all.
    run_sql("update active_fonts set deactivated_at = 9");
    report_session_end(app(), GetParam());
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].body, (nlohmann::json{{"action", "session_end"}, {"reason", GetParam()}}));
}

INSTANTIATE_TEST_SUITE_P(Reasons, SessionEndOfEverything, ::testing::Values("signout", "quit", "outdated"));

TEST_F(UsageSessionsTest, NothingIsRecordedWhenNoMemberIsKnown)
{
    // paid-1 still has its billable record, so the empty queue comes from the missing member and
    // not from the filter.
    sign_out();
    report_session_end(app(), "quit");
    report_session_start(app(), {"paid-1"});
    EXPECT_THAT(rows(), IsEmpty());
}

} // namespace
} // namespace gx::queue
