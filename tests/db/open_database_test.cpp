/*
 * Opens databases in temporary folders and checks both the handle that open_database returns and
 * what it leaves on disk. The tests go from a fresh folder, through a second start and the upgrade
 * of a file with fewer columns, to index.db paths that cannot be used, where an in-memory database
 * must come back instead. Small helpers read the schema through SQLite's own catalogue, and
 * ReadOnlyFile keeps a file unwritable while a test runs.
 */
#include "db/open_database.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace gx::db {
namespace {

using testing::TempDir;

std::set<std::string> column_names(Connection& db, const std::string& table)
{
    std::set<std::string> names;
    auto rows = db.query("select name from pragma_table_info(?1)", {std::string_view(table)});
    EXPECT_TRUE(rows.has_value());
    while (rows && rows->step().value_or(false))
        names.insert(rows->column_text(0));
    return names;
}

/// Every statement that defines the file's tables, in a stable order.
std::string schema_text(Connection& db)
{
    std::string text;
    // SQLite stores a null sql for the indexes it creates itself, such as those behind primary
    // keys, so they are left out.
    auto rows = db.query("select sql from sqlite_master where sql is not null order by name");
    while (rows && rows->step().value_or(false))
        text += rows->column_text(0) + ";\n";
    return text;
}

std::string scalar_text(Connection& db, std::string_view sql)
{
    auto rows = db.query(sql);
    if (!rows || !rows->step().value_or(false))
        return "<none>";
    return rows->column_text(0);
}

/// Makes `file` one that SQLite can open only read-only: for an ordinary user, no write
/// permission; for root (who ignores permissions), the immutable attribute. Undone on
/// destruction so the folder can be removed.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::filesystem::path file) : file_(std::move(file))
    {
        if (geteuid() != 0) {
            // Replaces the whole permission set with owner read. This overload throws on failure,
            // so made_ becomes true only after the change took effect.
            std::filesystem::permissions(file_, std::filesystem::perms::owner_read);
            made_ = true;
            return;
        }
        made_ = set_immutable(true);
    }
    ~ReadOnlyFile()
    {
        // Only the root case needs undoing: deleting a file takes write permission on its folder,
        // not on the file itself.
        if (made_ && geteuid() == 0)
            set_immutable(false);
    }
    // A copy would clear the attribute when it was destroyed, while the first object still relied
    // on it.
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    [[nodiscard]] bool made() const { return made_; }

private:
    // Changes the one immutable bit and writes the file's other attribute flags back as they were
    // read. Returns false if the file cannot be opened or either ioctl fails, as on file systems
    // without these flags.
    bool set_immutable(bool on) const
    {
        // Read-only access is enough for the ioctls, and an immutable file could not be opened for
        // writing when the attribute has to be cleared again.
        int fd = ::open(file_.c_str(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // Skipped when the read failed: flags would then not hold the file's real attributes, and
        // writing them could clear others.
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    std::filesystem::path file_;
    bool made_ = false;
};

TEST(OpenDatabase, FreshFolderGetsEveryTableAndUpgradeColumnInWalMode)
{
    TempDir folder;
    // Neither folder exists yet, so open_database has to create the whole path.
    auto data = folder.path() / "nested" / "com.gx.mgr";
    auto db = open_database(data);
    ASSERT_TRUE(db.has_value());
    EXPECT_FALSE((*db)->in_memory());
    EXPECT_TRUE(std::filesystem::exists(data / "index.db"));

    auto conn = (*db)->lock();
    EXPECT_EQ(scalar_text(*conn, "pragma journal_mode"), "wal");
    EXPECT_EQ(scalar_text(*conn, "pragma synchronous"), "2"); // FULL

    // Whole sets are compared, so an extra column fails the test just as a missing one does. A new
    // column must be added here too.
    EXPECT_EQ(column_names(*conn, "kv"), (std::set<std::string>{"k", "v"}));
    EXPECT_EQ(column_names(*conn, "vault_files"),
              (std::set<std::string>{"font_id", "file_index", "file_name", "len", "fetched_at", "device_id", "ver"}));
    EXPECT_EQ(column_names(*conn, "active_fonts"),
              (std::set<std::string>{"font_id", "activated_at", "suspended", "deactivated_at", "source", "billable"}));
    EXPECT_EQ(column_names(*conn, "fonts_cache"), (std::set<std::string>{"id", "json"}));
    EXPECT_EQ(column_names(*conn, "queue"),
              (std::set<std::string>{"id", "user_id", "action", "body", "at_unix", "offset", "attempts"}));
}

TEST(OpenDatabase, SecondStartChangesNothing)
{
    TempDir folder;
    std::string first_schema;
    {
        // The inner block releases the connection and then the database before the second open,
        // which therefore starts from what is on disk.
        auto db = open_database(folder.path());
        ASSERT_TRUE(db.has_value());
        auto conn = (*db)->lock();
        ASSERT_TRUE(conn->run("insert into kv (k, v) values ('email', 'a@b.test')"));
        first_schema = schema_text(*conn);
    }
    auto again = open_database(folder.path());
    ASSERT_TRUE(again.has_value());
    auto conn = (*again)->lock();
    EXPECT_EQ(schema_text(*conn), first_schema);
    EXPECT_EQ(scalar_text(*conn, "select v from kv where k = 'email'"), "a@b.test");
}

TEST(OpenDatabase, FileWithOnlyTheOriginalColumnsIsUpgradedWithRowsIntact)
{
    TempDir folder;
    {
        // Opened through Connection directly, which lets the test lay out the tables itself before
        // open_database sees the file.
        auto old = Connection::open(folder.path() / "index.db");
        ASSERT_TRUE(old.has_value());
        ASSERT_TRUE(old->exec_batch(R"sql(
            create table active_fonts (font_id text primary key, activated_at integer not null,
                                       suspended integer not null default 0);
            create table vault_files (font_id text not null, file_index integer not null, file_name text not null,
                                      len integer not null, fetched_at integer not null,
                                      primary key (font_id, file_index));
            insert into active_fonts (font_id, activated_at) values ('f1', 100);
            insert into vault_files values ('f1', 0, 'a.ttf', 10, 100);
        )sql"));
    }
    auto db = open_database(folder.path());
    ASSERT_TRUE(db.has_value());
    auto conn = (*db)->lock();
    auto row = conn->query("select font_id, activated_at, suspended, deactivated_at, source, billable from active_fonts");
    ASSERT_TRUE(row.has_value());
    ASSERT_TRUE(row->step().value_or(false));
    EXPECT_EQ(row->column_text(0), "f1");
    EXPECT_EQ(row->column_int64(1), 100);
    EXPECT_EQ(row->column_int64(2), 0);
    // The old row has to receive usable values for the added columns: no deactivation time, source
    // "sub" and billable 1.
    EXPECT_TRUE(row->is_null(3));
    EXPECT_EQ(row->column_text(4), "sub");
    EXPECT_EQ(row->column_int64(5), 1);

    auto file = conn->query("select file_name, device_id, ver from vault_files");
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(file->step().value_or(false));
    EXPECT_EQ(file->column_text(0), "a.ttf");
    EXPECT_TRUE(file->is_null(1));
    EXPECT_TRUE(file->is_null(2));
    // The old file had no queue table at all, so the upgrade must also create missing tables, here
    // with the same 7 columns as in a fresh file.
    EXPECT_EQ(column_names(*conn, "queue").size(), 7u);
}

TEST(OpenDatabase, UnopenableFileFallsBackToMemoryThatStillWorks)
{
    TempDir folder;
    // A folder in the file's place cannot be opened as a database even by root, whom permissions
    // would not stop.
    std::filesystem::create_directories(folder.path() / "index.db");
    auto db = open_database(folder.path());
    ASSERT_TRUE(db.has_value());
    EXPECT_TRUE((*db)->in_memory());
    auto conn = (*db)->lock();
    EXPECT_TRUE(conn->run("insert into kv (k, v) values ('a', 'b')"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "index.db"));
}

TEST(OpenDatabase, FileThatOpensOnlyReadOnlyFallsBackToMemoryAndSaysWhy)
{
    TempDir folder;
    {
        // Leaves a valid database with a row behind, so that the missing write access is the only
        // reason for the fallback below.
        auto db = open_database(folder.path());
        ASSERT_TRUE(db.has_value());
        ASSERT_TRUE((*db)->lock()->run("insert into kv (k, v) values ('email', 'a@b.test')"));
    }
    // Declared after folder so that it is destroyed first; the immutable attribute must be gone
    // before the folder can be removed.
    ReadOnlyFile read_only(folder.path() / "index.db");
    if (!read_only.made())
        GTEST_SKIP() << "this file system cannot make a file immutable";

    ::testing::internal::CaptureStderr();
    auto db = open_database(folder.path());
    std::string said = ::testing::internal::GetCapturedStderr();

    ASSERT_TRUE(db.has_value());
    EXPECT_TRUE((*db)->in_memory());
    EXPECT_TRUE((*db)->lock()->run("insert into kv (k, v) values ('signed_out', '1')"));
    EXPECT_NE(said.find((folder.path() / "index.db").string()), std::string::npos) << said;
    EXPECT_NE(said.find("read-only"), std::string::npos) << said;
    // One newline means one line of output: the reason is reported once, not for each failed step.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST(OpenDatabase, FileThatIsNotADatabaseFallsBackToMemoryAndIsLeftAlone)
{
    TempDir folder;
    {
        std::ofstream junk(folder.path() / "index.db");
        // 4096 bytes of "x" lack the SQLite header, so the file opens but cannot be read as a
        // database.
        junk << std::string(4096, 'x');
    }
    auto db = open_database(folder.path());
    ASSERT_TRUE(db.has_value());
    EXPECT_TRUE((*db)->in_memory());
    // The unchanged size shows that the fallback neither deleted, emptied nor rebuilt the user's
    // file.
    EXPECT_EQ(std::filesystem::file_size(folder.path() / "index.db"), 4096u);
}

TEST(OpenDatabase, OfflineLibraryTableHoldsAtMostOneRow)
{
    TempDir folder;
    auto db = open_database(folder.path());
    ASSERT_TRUE(db.has_value());
    auto conn = (*db)->lock();
    EXPECT_TRUE(conn->run("insert into fonts_cache (id, json) values (1, '{}')"));
    // The second row has a different id, so a primary-key clash cannot be what stops it; the
    // message must name the CHECK constraint.
    auto second = conn->run("insert into fonts_cache (id, json) values (2, '{}')");
    ASSERT_FALSE(second.has_value());
    EXPECT_NE(second.error().message.find("CHECK"), std::string::npos) << second.error().message;
}

} // namespace
} // namespace gx::db
