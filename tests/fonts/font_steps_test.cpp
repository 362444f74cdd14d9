// The refresh steps that act on font files: prune, source change, version completion and
// the background update of changed fonts, against the stand-in service.

#include "commands/module_entry_points.h"
#include "fonts/active_fonts.h"
#include "fonts/download.h"
#include "fonts/font_service_fixture.h"
#include "fonts/vault_files.h"
#include "library/font_steps.h"

#include <gtest/gtest.h>

namespace gx::testing {
namespace {

namespace fs = std::filesystem;

class FontSteps : public FontServiceTest {
protected:
    // Like the other helpers here, this holds the database lock only until it returns, so a step
    // called next can take it.
    std::vector<fonts::StoredVersion> versions(const std::string& id)
    {
        auto db = app().state.db().lock();
        return fonts::stored_versions(*db, id);
    }
    // Clears the version of every stored file of every font, leaving the files and their other
    // columns in place.
    void forget_versions()
    {
        auto db = app().state.db().lock();
        ASSERT_TRUE(db->run("update vault_files set ver = null"));
    }
    // Adds only the database row. A test that also needs the file on disk writes it separately.
    void row(const std::string& id, std::int64_t index)
    {
        auto db = app().state.db().lock();
        ASSERT_TRUE(fonts::record_stored_file(*db, id, index, "x.ttf", 1, 1));
    }
    std::size_t rows_of(const std::string& id)
    {
        auto db = app().state.db().lock();
        return fonts::stored_files(*db, id)->size();
    }
    library::Library library() { return app().state.library().get(); }
};

// Garuda covers the member folder and Noto the free folder. The other two ids cover what prune
// must leave alone: a font that lists no files at all, and an id the library does not know.
TEST_F(FontSteps, PruneRemovesOnlyIndicesAFontNoLongerLists)
{
    auto empty = devservice::font_from_files("Coming Soon", {});
    use_library({garuda, noto, empty});
    ASSERT_TRUE(fonts::activate_font(app(), garuda.id, never));
    // Indices start at 0, so the file count is the first index the library does not list: with 4
    // files, 0 to 3 are listed and 4 has vanished.
    const auto vanished = static_cast<std::int64_t>(garuda.files.size());
    ASSERT_TRUE(fonts::write_atomic(paths().stored_file(user_key(), garuda.id, vanished), "old"));
    row(garuda.id, vanished);
    ASSERT_TRUE(fonts::write_atomic(paths().free_file(noto.id, 7), "old"));
    // Noto is never activated here, so this is its only row and the count after pruning must be 0.
    row(noto.id, 7);
    row(empty.id, 0);
    row("not-in-library", 0);

    library::prune_vanished_files(app(), library());
    EXPECT_FALSE(fs::exists(paths().stored_file(user_key(), garuda.id, vanished)));
    EXPECT_FALSE(fs::exists(paths().free_file(noto.id, 7)));
    EXPECT_EQ(rows_of(garuda.id), garuda.files.size());
    EXPECT_EQ(rows_of(noto.id), 0u);
    EXPECT_EQ(rows_of(empty.id), 1u) << "a font without files keeps its files";
    EXPECT_EQ(rows_of("not-in-library"), 1u);
    EXPECT_TRUE(fs::exists(paths().stored_file(user_key(), garuda.id, 0)));
}

// Three fonts take the three outcomes. A library version is copied as it is ("5"), a font without
// one gets the file's url as its version, and "0" counts as no version, so that row stays null.
TEST_F(FontSteps, MissingVersionsAreCompletedFromTheLibrary)
{
    auto zero = devservice::font_from_files("Zero Version", {garuda.files[0].path});
    zero.ver = "0";
    garuda.ver = "5";
    use_library({garuda, noto, zero});
    for (const auto& id : {garuda.id, noto.id, zero.id})
        ASSERT_TRUE(fonts::activate_font(app(), id, never));
    // Activation may already have recorded versions, so they are wiped to make sure the values
    // checked below come from the step itself.
    forget_versions();

    library::complete_missing_versions(app(), library());
    EXPECT_EQ(versions(garuda.id)[0].ver, std::optional<std::string>("5"));
    EXPECT_EQ(versions(noto.id)[0].ver, library_font(noto.id).files[0].url);
    EXPECT_EQ(versions(zero.id)[0].ver, std::nullopt);
}

TEST_F(FontSteps, ChangedMemberFilesAreFetchedAgainInTheBackground)
{
    garuda.ver = "1";
    use_library({garuda, noto});
    ASSERT_TRUE(fonts::activate_font(app(), garuda.id, never));
    ASSERT_TRUE(fonts::activate_font(app(), noto.id, never));
    // Both activations have downloaded by now, so the later checks count only what the update
    // adds.
    auto downloads_before = downloads();

    garuda.ver = "2";
    // The library now says "2" while the stored rows still say "1", and that difference marks
    // Garuda as changed. Noto is unchanged and must not be fetched.
    use_library({garuda, noto});
    library::start_update_of_changed_fonts(app(), library());
    // The update runs as a background task, so the counts, versions and notice can be checked only
    // once the tasks are idle.
    app().tasks.wait_idle();
    EXPECT_EQ(downloads(), downloads_before + garuda.files.size());
    for (const auto& version : versions(garuda.id))
        EXPECT_EQ(version.ver, std::optional<std::string>("2"));
    EXPECT_FALSE(fs::exists(paths().pending_folder(user_key(), garuda.id)));
    // The notice counts fonts, not files: Garuda has several files but adds 1.
    EXPECT_EQ(snapshot().notice, "อัปเดตฟอนต์ 1 ตัวแล้ว มีผลเมื่อเปิดแอปครั้งถัดไป");

    // Nothing changed since: nothing is fetched, and no notice replaces another.
    state::updates::set_notice(app().state.handle(), "another notice");
    // Rows and library both say "2" now, so this run finds no work. The download total stays the
    // same and the notice set just before survives.
    library::start_update_of_changed_fonts(app(), library());
    app().tasks.wait_idle();
    EXPECT_EQ(downloads(), downloads_before + garuda.files.size());
    EXPECT_EQ(snapshot().notice, "another notice");
}

// New copies wait in the pending folder until the whole set is there, and only then replace the
// stored files. An update that stops halfway thus leaves the old version complete, and the next
// run can use the copies already fetched.
TEST_F(FontSteps, AnInterruptedUpdateFetchesOnlyWhatIsStillMissing)
{
    auto three = devservice::font_from_files("Three", {garuda.files[0].path, garuda.files[1].path, garuda.files[2].path});
    three.ver = "1";
    use_library({three});
    ASSERT_TRUE(fonts::activate_font(app(), three.id, never));
    auto before = downloads();
    three.ver = "2";
    use_library({three});
    // The third new copy fails to arrive.
    fault("sub-font:download", devservice::delayed_answer(std::chrono::milliseconds(0)));
    // Queued answers are used up in order, one per download: the first two let a copy through and
    // the third fails.
    fault("sub-font:download", devservice::delayed_answer(std::chrono::milliseconds(0)));
    fault("sub-font:download", devservice::error_answer(500, "internal"));
    auto font = library_font(three.id);
    auto failed = fonts::update_member_files(app(), three.id, user_key(), font.files, font.ver, never);
    ASSERT_FALSE(failed);
    // The failed request counts as well: two copies arrived and one was refused.
    EXPECT_EQ(downloads(), before + 3);
    for (const auto& version : versions(three.id))
        EXPECT_EQ(version.ver, std::optional<std::string>("1")) << "nothing moved yet";

    auto replaced = fonts::update_member_files(app(), three.id, user_key(), font.files, font.ver, never);
    ASSERT_TRUE(replaced) << replaced.error().text;
    // The result counts files replaced, not files fetched. All 3 move into place although this run
    // downloaded just 1, which brings the total to before + 4.
    EXPECT_EQ(*replaced, 3u);
    EXPECT_EQ(downloads(), before + 4) << "only the missing copy";
    for (const auto& version : versions(three.id))
        EXPECT_EQ(version.ver, std::optional<std::string>("2"));
}

TEST_F(FontSteps, AFontOnAsAFreeCopyIsSwitchedOnAgainAsAMemberFont)
{
    auto free_copy = noto;
    use_library({free_copy});
    ASSERT_TRUE(fonts::activate_font(app(), noto.id, never));
    ASSERT_TRUE(fs::exists(paths().free_folder(noto.id)));

    // Only the source differs from the free copy. The id stays the same, so the step sees one font
    // that changed sides rather than two fonts.
    auto member = noto;
    member.source = devservice::FontSource::Sub;
    use_library({member});
    library::switch_changed_sources(app(), library(), fonts::capture_moment(app()), never);
    EXPECT_FALSE(fs::exists(paths().free_folder(noto.id)));
    EXPECT_TRUE(fonts::is_intact(app(), fonts::FontSource::Sub, noto.id, 0, user_key()));
    // An equal count shows that the free copy's registrations were replaced and not added to.
    EXPECT_EQ(registered().size(), noto.files.size());
    // The lock is taken after the last call into the app, because it is held until the test ends.
    auto db = app().state.db().lock();
    auto rows = fonts::rows_on(*db);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].source, library::FontSource::Sub);
}

TEST_F(FontSteps, ASourceChangeThatFailsTurnsTheFontOffOnlyWhenItsFreeCopyIsBroken)
{
    use_library({noto});
    ASSERT_TRUE(fonts::activate_font(app(), noto.id, never));
    auto member = noto;
    member.source = devservice::FontSource::Sub;
    use_library({member});

    // The member copy cannot be fetched, so the outcome depends on the free files alone. They are
    // complete here, and the font stays on and registered.
    fault("sub-font:download", devservice::error_answer(500, "internal"));
    library::switch_changed_sources(app(), library(), fonts::capture_moment(app()), never);
    EXPECT_EQ(ids_on(), std::vector<std::string>{noto.id}) << "the free copy is still whole";
    EXPECT_EQ(registered().size(), noto.files.size());

    // One missing file is enough to break the free copy. With the download failing again there is
    // nothing whole to fall back on, so the font goes off in the database, on the desktop and on
    // the page.
    fs::remove(paths().free_file(noto.id, 0));
    fault("sub-font:download", devservice::error_answer(500, "internal"));
    library::switch_changed_sources(app(), library(), fonts::capture_moment(app()), never);
    EXPECT_TRUE(ids_on().empty());
    EXPECT_TRUE(registered().empty());
    EXPECT_FALSE(row_active(noto.id));
}

TEST_F(FontSteps, AFontTheLibraryDropsWhileOnIsSwitchedOffWithANotice)
{
    use_library({garuda, noto});
    ASSERT_TRUE(fonts::activate_font(app(), garuda.id, never));
    ASSERT_TRUE(fonts::activate_font(app(), noto.id, never));

    // The library drops Garuda while its database row still says on, which is the state the step
    // has to repair.
    use_library({noto});
    library::switch_off_dropped_fonts(app(), library(), fonts::capture_moment(app()));
    EXPECT_EQ(ids_on(), std::vector<std::string>{noto.id});
    EXPECT_EQ(registered().size(), noto.files.size()) << "the dropped font left the desktop";
    EXPECT_EQ(snapshot().notice, "ปิดฟอนต์ที่ไม่อยู่ในคลังแล้ว 1 ตัว");
    auto ends = queued("session_end");
    // Calling back() on an empty vector is undefined, so this check must be fatal.
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.back()["reason"], "deactivate");
    // Both fonts were on, but the event may name only the one that was switched off.
    EXPECT_EQ(ends.back()["font_ids"], nlohmann::json::array({garuda.id}));
}

} // namespace
} // namespace gx::testing
