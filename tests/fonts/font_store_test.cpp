// The font store: naming rules, atomic writes, the completeness test and version rule.

#include "fonts/font_store.h"
#include "fonts/store_access.h"
#include "fonts/vault_files.h"
#include "support/test_app.h"

#include <gtest/gtest.h>

#include <fstream>

namespace gx::fonts {
namespace {

namespace fs = std::filesystem;

// One input and its expected result, shared by the two naming tests below.
struct NameCase {
    const char* text;
    const char* expected;
};

TEST(SanitizeFileName, KeepsSafeCharactersAndReplacesEveryOtherOneByOne)
{
    // Each unsafe character becomes one underscore, counted in characters and not in UTF-8 bytes:
    // the six-character Thai word takes 18 bytes but gives six underscores. Dots at either end are
    // dropped, so "..2.1.." becomes "2.1" and the path starting with "../../" keeps only its inner
    // dots. If nothing is left, the name is "font.ttf".
    const NameCase cases[] = {
        {"Demo Bold.ttf", "Demo_Bold.ttf"},
        {"..2.1..", "2.1"},
        {"...", "font.ttf"},
        {"", "font.ttf"},
        {"a/b\\c", "a_b_c"},
        {"สวัสดี", "______"},
        {"กขคงจ", "_____"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"1b2c3d4e-5f60-7081-92a3-b4c5d6e7f809", "1b2c3d4e-5f60-7081-92a3-b4c5d6e7f809"},
        {"x:y*z?", "x_y_z_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sanitize_file_name(c.text), c.expected) << c.text;
}

TEST(UserFolderKey, TakesTheFirstEightLettersAndDigits)
{
    // Other characters are skipped, not replaced: "ab-cd-ef-gh-ij" gives "abcdefgh" and loses
    // "ij". Thai letters do not count as letters here. Short input gives a short key, and input
    // without letters or digits gives an empty one.
    const NameCase cases[] = {
        {"1b2c3d4e-5f60-7081-92a3-b4c5d6e7f809", "1b2c3d4e"},
        {"ab-cd-ef-gh-ij", "abcdefgh"},
        {"a-b-c", "abc"},
        {"--..//", ""},
        {"ก1ข2", "12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(user_folder_key(c.text), c.expected) << c.text;
}

TEST(IsOutOfDate, OnlyWhenBothVersionsExistAndDiffer)
{
    struct Case {
        std::optional<std::string> recorded;
        std::optional<std::string> current;
        bool expected;
    };
    // A current version of "0" or "" means there is no version, so nothing is out of date. A
    // recorded "0" is an ordinary value and differs from "1". The comparison is exact: letter case
    // and a trailing space both count as a difference.
    const Case cases[] = {
        {"2", "3", true},       {std::nullopt, "3", false}, {"2", "0", false},  {"2", "", false},
        {"2", "2", false},      {"2", std::nullopt, false}, {"v2", "V2", true}, {"2 ", "2", true},
        {"0", "1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_out_of_date(c.recorded, c.current), c.expected)
            << c.recorded.value_or("null") << " / " << c.current.value_or("none");
}

// Member files sit below a user key, while free files have none and so share one folder per font.
// Pending copies get a folder per version, cleaned like a file name ("v 2" becomes "v_2"), which
// keeps copies of different versions apart.
TEST(StorePaths, FollowTheLayout)
{
    StorePaths paths("/data");
    EXPECT_EQ(paths.stored_file("1b2c3d4e", "f-1", 3), fs::path("/data/store/1b2c3d4e/f-1/3.bin"));
    EXPECT_EQ(paths.free_file("f-1", 0), fs::path("/data/free/f-1/0.bin"));
    EXPECT_EQ(paths.pending_file("k", "f-1", "v 2", 1), fs::path("/data/store/k/f-1/.pending/v_2/1.bin"));
    EXPECT_EQ(paths.staged_file("f-1", 2), fs::path("/data/.staged/f-1/f-1-2.gxw"));
    // A font id can never reach outside its folder.
    EXPECT_EQ(paths.free_file("../../x", 0), fs::path("/data/free/_.._x/0.bin"));
}

// Returns the raw bytes. A file that cannot be opened gives an empty string, not an error.
std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WriteAtomic, CreatesMissingFoldersAndReplacesAnExistingFile)
{
    testing::TempDir folder;
    auto path = folder.path() / "a" / "b" / "3.bin";
    ASSERT_TRUE(write_atomic(path, "first"));
    EXPECT_EQ(read(path), "first");
    ASSERT_TRUE(write_atomic(path, "second, longer"));
    EXPECT_EQ(read(path), "second, longer");
    // The bytes go to a ".part" file beside the target, which is then renamed. A reader thus finds
    // the old or the new content under the final name, and no part file may remain after success.
    EXPECT_FALSE(fs::exists(folder.path() / "a" / "b" / "3.bin.part"));
}

TEST(WriteAtomic, FailureLeavesNothingUnderTheFinalName)
{
    testing::TempDir folder;
    // The parent "folder" is a file, so the folder cannot be made.
    ASSERT_TRUE(write_atomic(folder.path() / "plain", "x"));
    auto blocked = write_atomic(folder.path() / "plain" / "3.bin", "bytes");
    ASSERT_FALSE(blocked);
    // The text shown to the user is a fixed Thai sentence followed by the system's own message for
    // the error.
    EXPECT_EQ(file_failure(blocked.error()).text, "เขียนไฟล์ในเครื่องไม่สำเร็จ: " + blocked.error().message());
    // A folder in the way of the final name: the rename fails and the part file goes.
    fs::create_directories(folder.path() / "taken" / "inner");
    EXPECT_FALSE(write_atomic(folder.path() / "taken", "bytes"));
    EXPECT_FALSE(fs::exists(folder.path() / "taken.part"));
}

// row() writes only to the database and file() only to the disk, both for index 0 of "font".
// Keeping them apart lets a test make the two disagree.
class IsIntact : public ::testing::Test {
protected:
    testing::TestApp test;
    App& app() { return *test.app; }
    void row(std::int64_t len)
    {
        auto db = app().state.db().lock();
        ASSERT_TRUE(record_stored_file(*db, "font", 0, "Demo.ttf", len, 1));
    }
    void file(std::size_t size) { ASSERT_TRUE(write_atomic(store_paths(app()).stored_file("key", "font", 0), std::string(size, 'x'))); }
};

TEST_F(IsIntact, MemberFileNeedsItsRowAndTheRecordedLength)
{
    file(1000);
    EXPECT_FALSE(is_intact(app(), FontSource::Sub, "font", 0, "key")) << "no row";
    row(1000);
    EXPECT_TRUE(is_intact(app(), FontSource::Sub, "font", 0, "key"));
    // Replaces the file while its row still says 1000, as a cut-off copy would look.
    file(999);
    EXPECT_FALSE(is_intact(app(), FontSource::Sub, "font", 0, "key")) << "999 bytes against 1000";
    EXPECT_FALSE(is_intact(app(), FontSource::Sub, "font", 0, "other")) << "another user's folder";
}

// No row is written in this test and the user key stays empty, so the answer comes from the disk
// alone. The path holds nothing, a folder, a link and a regular file in turn, and only the last
// one passes.
TEST_F(IsIntact, FreeFileNeedsOnlyARegularFile)
{
    auto paths = store_paths(app());
    EXPECT_FALSE(is_intact(app(), FontSource::Free, "font", 0, {}));
    fs::create_directories(paths.free_file("font", 0));
    EXPECT_FALSE(is_intact(app(), FontSource::Free, "font", 0, {})) << "a folder";
    fs::remove(paths.free_file("font", 0));
    fs::create_symlink("/usr/share/fonts/truetype/tlwg/Garuda.ttf", paths.free_file("font", 0));
    EXPECT_FALSE(is_intact(app(), FontSource::Free, "font", 0, {})) << "a link";
    // remove() deletes the link itself and not the font it points to.
    fs::remove(paths.free_file("font", 0));
    ASSERT_TRUE(write_atomic(paths.free_file("font", 0), "x"));
    EXPECT_TRUE(is_intact(app(), FontSource::Free, "font", 0, {}));
}

TEST_F(IsIntact, RowsKeepTheirVersionAcrossRewritesAndForgetRemovesThem)
{
    // One lock covers the whole test, since the functions used here take the open database instead
    // of locking it themselves.
    auto db = app().state.db().lock();
    ASSERT_TRUE(record_stored_file(*db, "font", 1, "B.ttf", 10, 100));
    ASSERT_TRUE(record_stored_file(*db, "font", 0, "A.ttf", 20, 100));
    ASSERT_TRUE(set_file_ver(*db, "font", 0, "7"));
    // Writing the same index again updates its row: name and length change to "A2.ttf" and 21,
    // there are still two rows, and the version "7" stays. A new version has to be set through
    // set_file_ver.
    ASSERT_TRUE(record_stored_file(*db, "font", 0, "A2.ttf", 21, 200));
    auto files = stored_files(*db, "font");
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 2u);
    // Index 1 was recorded first, yet index 0 comes first in the result: rows are ordered by
    // index, not by when they were added.
    EXPECT_EQ((*files)[0].file_name, "A2.ttf");
    auto versions = stored_versions(*db, "font");
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].ver, std::optional<std::string>("7"));
    EXPECT_EQ(versions[1].ver, std::nullopt);
    EXPECT_EQ(stored_len(*db, "font", 0), 21);
    ASSERT_TRUE(forget_stored_file(*db, "font", 0));
    EXPECT_EQ(stored_len(*db, "font", 0), std::nullopt);
}

} // namespace
} // namespace gx::fonts
