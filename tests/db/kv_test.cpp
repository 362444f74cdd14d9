/*
 * Runs the key-value functions against a database that the fixture opens in a new temporary folder
 * for each test. A test takes the connection from db->lock(), keeps it until it ends, and passes
 * it to kv_set, kv_get and their relatives. The cases cover integer parsing, replacing and
 * deleting a key, keys that look like SQL, and what reset_for_user removes or keeps.
 */
#include "db/kv.h"

#include "db/open_database.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <limits>

namespace gx::db {
namespace {

class KeyValue : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = open_database(folder.path());
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with
        // a null db.
        ASSERT_TRUE(opened.has_value());
        db = std::move(*opened);
    }
    // Must stay above db: members are destroyed in reverse order, so the database closes while its
    // folder still exists.
    testing::TempDir folder;
    std::unique_ptr<Db> db;
};

TEST_F(KeyValue, ReadsIntegersOnlyWhenTheWholeTextIsADecimalInRange)
{
    // Both ends of the 64-bit range parse and one step past either end gives nullopt, so overflow
    // is refused, not clamped. One leading sign is allowed; "+-1" shows that skipping a plus must
    // not let a second sign through.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"-5", -5},
        {"42", 42},
        {"+7", 7},
        {"0", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"12a", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"1.5", std::nullopt},
    };
    auto conn = db->lock();
    for (const auto& [text, expected] : cases) {
        ASSERT_TRUE(kv_set(*conn, "n", text));
        EXPECT_EQ(kv_get_i64(*conn, "n"), expected) << "text: \"" << text << "\"";
    }
    EXPECT_EQ(kv_get_i64(*conn, "absent"), std::nullopt);
}

TEST_F(KeyValue, SetReplacesAndKeepsOneRowPerKey)
{
    auto conn = db->lock();
    ASSERT_TRUE(kv_set(*conn, keys::email, "a@b.test"));
    ASSERT_TRUE(kv_set(*conn, keys::email, "c@d.test"));
    EXPECT_EQ(kv_get(*conn, keys::email), "c@d.test");
    // kv_get returns a single value and could not reveal a leftover second row, so the rows
    // themselves are counted.
    auto count = conn->query("select count(*) from kv where k = 'email'");
    ASSERT_TRUE(count && count->step().value_or(false));
    EXPECT_EQ(count->column_int64(0), 1);

    ASSERT_TRUE(kv_set_i64(*conn, keys::clock_offset, -5));
    EXPECT_EQ(kv_get(*conn, keys::clock_offset), "-5");
    ASSERT_TRUE(kv_set_i64(*conn, keys::last_tick, 1700000000));
    EXPECT_EQ(kv_get(*conn, keys::last_tick), "1700000000");

    kv_delete(*conn, keys::email);
    EXPECT_EQ(kv_get(*conn, keys::email), std::nullopt);
}

TEST_F(KeyValue, KeysAreDataNeverSql)
{
    auto conn = db->lock();
    const std::string hostile = "x'); drop table kv; --";
    ASSERT_TRUE(kv_set(*conn, hostile, "v"));
    EXPECT_EQ(kv_get(*conn, hostile), "v");
    // A further write succeeds only if the table outlived the key above.
    EXPECT_TRUE(kv_set(*conn, "still", "here"));
}

TEST_F(KeyValue, ResetForUserClearsThePreviousMembersLocalDataButNotTheQueue)
{
    auto conn = db->lock();
    ASSERT_TRUE(conn->exec_batch(R"sql(
        insert into active_fonts (font_id, activated_at) values ('f1', 1);
        insert into fonts_cache (id, json) values (1, '{}');
        insert into kv (k, v) values ('email', 'a@b.test'), ('user_id', 'user-a'), ('clock_offset', '3');
        insert into queue (user_id, action, body, at_unix, offset) values ('user-a', 'heartbeat', '{}', 1, 0);
    )sql"));

    reset_for_user(*conn, "user-b");

    // Gives -1 when the query fails or has no row, so an error cannot pass for an empty table,
    // whose count is 0.
    auto count = [&](std::string_view sql) {
        auto rows = conn->query(sql);
        return rows && rows->step().value_or(false) ? rows->column_int64(0) : -1;
    };
    EXPECT_EQ(count("select count(*) from active_fonts"), 0);
    EXPECT_EQ(count("select count(*) from fonts_cache"), 0);
    EXPECT_EQ(count("select count(*) from queue where user_id = 'user-a'"), 1);
    EXPECT_EQ(kv_get(*conn, keys::email), std::nullopt);
    EXPECT_EQ(kv_get(*conn, keys::user_id), "user-b");
    // The seeded offset of 3 survives the change of user, while the e-mail is gone and user_id is
    // rewritten.
    EXPECT_EQ(kv_get(*conn, keys::clock_offset), "3");
}

} // namespace
} // namespace gx::db
