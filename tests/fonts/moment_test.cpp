// Font work that outlives its moment: a switch-on, a restore or a refresh overlapped by a
// sign-out, another member, the outdated screen, a switch-off or quit, against the
// stand-in service with answers held back, and the memory font system.

#include "api/version_status.h"
#include "commands/module_entry_points.h"
#include "fonts/activation.h"
#include "fonts/moment.h"
#include "fonts/registration.h"
#include "fonts/font_service_fixture.h"
#include "library/font_steps.h"
#include "session/freshness.h"
#include "session/sign_out.h"

#include <gtest/gtest.h>

#include <future>

namespace gx::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* other_email = "other@glyphix.test";

/// One usage event, delivered or still queued, with the member it belongs to.
struct Event {
    std::string user_id;
    std::string action;
    json font_ids;
};

class Moments : public FontServiceTest {
protected:
    void SetUp() override
    {
        FontServiceTest::SetUp();
        auto other = service->add_account({other_email, member_password, devservice::Confirmed::Yes, {}});
        ASSERT_TRUE(other) << other.error();
        other_id = other->user_id;
    }

    /// A billable font of two real font files, member or free.
    devservice::FontSpec font_of(const std::string& name, devservice::FontSource source)
    {
        std::vector<fs::path> files;
        for (const char* style : {"Garuda.ttf", "Garuda-Bold.ttf"}) {
            auto copy = test->folder.path() / "served" / name / style;
            fs::create_directories(copy.parent_path());
            fs::copy_file(fs::path("/usr/share/fonts/truetype/tlwg/") / style, copy,
                          fs::copy_options::overwrite_existing);
            files.push_back(copy);
        }
        auto font = devservice::font_from_files(name, files, source);
        font.ver = "1";
        return font;
    }

    /// Every usage event in the order it was recorded: those the stand-in accepted, then the queue.
    std::vector<Event> events()
    {
        std::vector<Event> all;
        for (const auto& event : service->usage_events())
            all.push_back({event.user_id, event.action, event.body.value("font_ids", json())});
        auto db = app().state.db().lock();
        auto rows = db->query("select user_id, action, body from queue order by id");
        while (rows) {
            auto more = rows->step();
            if (!more || !*more)
                break;
            all.push_back({rows->column_text(0), rows->column_text(1),
                           json::parse(rows->column_text(2)).value("font_ids", json())});
        }
        return all;
    }

    /// The "session_start" events that name `font_id`.
    std::vector<Event> starts_of(const std::string& font_id)
    {
        std::vector<Event> starts;
        for (auto& event : events())
            if (event.action == "session_start" && event.font_ids.is_array() &&
                std::ranges::find(event.font_ids, json(font_id)) != event.font_ids.end())
                starts.push_back(event);
        return starts;
    }

    /// The action of the last event that names `font_id` or all fonts ("session_end" without ids).
    std::string last_event_about(const std::string& font_id)
    {
        std::string last;
        for (const auto& event : events()) {
            const bool all_fonts = event.action == "session_end" && event.font_ids.is_null();
            const bool names_it = event.font_ids.is_array() &&
                                  std::ranges::find(event.font_ids, json(font_id)) != event.font_ids.end();
            if (all_fonts || names_it)
                last = event.action;
        }
        return last;
    }

    /// Starts switching the font on with its file answers held back, and returns once
    /// the first file request reached the stand-in.
    std::future<std::expected<void, commands::AppError>> switch_on_held(const devservice::FontSpec& font)
    {
        const bool free = font.source == devservice::FontSource::Free;
        for (std::size_t i = 0; i < font.files.size(); ++i)
            fault(free ? "storage:free-fonts" : "sub-font:download", devservice::delayed_answer(1500ms));
        auto before = service->requests().size();
        auto pending = std::async(std::launch::async,
                                  [this, id = font.id] { return fonts::activate_font(app(), id, never); });
        EXPECT_TRUE(service->wait_for_requests(before + 1, 10s));
        return pending;
    }

    void sign_in_other()
    {
        auto answer = session::login(app(), other_email, member_password, never);
        ASSERT_TRUE(answer) << answer.error().message;
        app().tasks.wait_idle();
    }

    /// Quits as far as the fonts go: no registration from now, all taken off.
    void quit()
    {
        app().system_fonts.refuse_from_now();
        fonts::unregister_all(app());
    }

    /// Garuda and Noto recorded on but not registered, as after a previous run; the
    /// number of Garuda's session starts so far.
    std::size_t two_fonts_on_then_off_the_desktop()
    {
        use_library({garuda, noto});
        EXPECT_TRUE(fonts::activate_font(app(), garuda.id, never));
        EXPECT_TRUE(fonts::activate_font(app(), noto.id, never));
        fonts::unregister_all(app());
        return starts_of(garuda.id).size();
    }

    /// Garuda and a second billable member font recorded on, in that order, but not
    /// registered; the second font.
    devservice::FontSpec garuda_and_a_second_font_on_then_off_the_desktop()
    {
        auto second = font_of("Second", devservice::FontSource::Sub);
        use_library({garuda, second});
        EXPECT_TRUE(fonts::activate_font(app(), garuda.id, never));
        EXPECT_TRUE(fonts::activate_font(app(), second.id, never));
        fonts::unregister_all(app());
        return second;
    }

    void expect_both_still_on_and_unbilled(std::size_t starts_before)
    {
    EXPECT_EQ(ids_on(), (std::vector<std::string>{garuda.id, noto.id})) << "a quit never switches a font off";
    EXPECT_TRUE(registered().empty());
    EXPECT_EQ(starts_of(garuda.id).size(), starts_before) << "nothing is billed after the quit";
    EXPECT_FALSE(snapshot().notice);
    }

    std::string other_id;
};

TEST_F(Moments, AQuitDuringTheRestoreKeepsEveryFontRecordedOn)
{
    const auto starts_before = two_fonts_on_then_off_the_desktop();

    // The quit comes right after the first restored font was registered.
    test->fonts.after_next_announcement([this] { quit(); });
    fonts::restore_active_fonts(app(), fonts::IncludeHeldBack::No, never);

    expect_both_still_on_and_unbilled(starts_before);
}

// A restore the sign-in bootstrap starts while the quit is already under way finds every
// registration refused; that must not read as files gone.
TEST_F(Moments, ARestoreThatStartsAfterTheQuitKeepsEveryFontRecordedOn)
{
    const auto starts_before = two_fonts_on_then_off_the_desktop();

    quit();
    fonts::restore_active_fonts(app(), fonts::IncludeHeldBack::No, never);

    expect_both_still_on_and_unbilled(starts_before);
}

TEST_F(Moments, ASwitchOnThatEndsAfterSignOutLeavesNothingBehind)
{
    use_library({garuda});
    auto pending = switch_on_held(garuda);
    ASSERT_TRUE(session::sign_out(app(), never));
    auto outcome = pending.get();
    app().tasks.wait_idle();

    EXPECT_TRUE(outcome) << "no error for a member who is gone";
    EXPECT_TRUE(registered().empty());
    EXPECT_TRUE(ids_on().empty());
    EXPECT_FALSE(fs::exists(paths().staged_folder(garuda.id)));
    EXPECT_TRUE(starts_of(garuda.id).empty());
    EXPECT_FALSE(app().state.activate().holder());
}

TEST_F(Moments, ASwitchOnThatEndsAfterTheSessionExpiredLeavesNothingBehind)
{
    use_library({garuda});
    auto pending = switch_on_held(garuda);
    session::expire_session(app());
    EXPECT_TRUE(pending.get());

    EXPECT_TRUE(registered().empty());
    EXPECT_TRUE(ids_on().empty());
    EXPECT_TRUE(starts_of(garuda.id).empty());
    EXPECT_EQ(snapshot().notice, std::string(session::session_expired_notice)) << "no error over the notice";
}

TEST_F(Moments, AMembersSwitchOnIsNeverFinishedForTheNextMember)
{
    // A free font needs no member's store: nothing else would stop it.
    auto shared = font_of("Shared Free", devservice::FontSource::Free);
    ASSERT_TRUE(service->set_library(other_email, {{shared}, {}, {}}));
    use_library({shared});
    auto pending = switch_on_held(shared);
    ASSERT_TRUE(session::sign_out(app(), never));
    sign_in_other();
    (void)pending.get();
    app().tasks.wait_idle();

    EXPECT_TRUE(registered().empty());
    EXPECT_TRUE(ids_on().empty()) << "not recorded on in the next member's history";
    EXPECT_FALSE(row_active(shared.id));
    for (const auto& event : events())
        EXPECT_NE(event.user_id, other_id) << event.action << " billed to a member who did not cause it";
}

TEST_F(Moments, ASwitchOnThatEndsBehindTheUpdateScreenLeavesNothingBehind)
{
    use_library({garuda});
    auto pending = switch_on_held(garuda);
    api::outdated_transition(app());
    (void)pending.get();

    EXPECT_TRUE(registered().empty());
    EXPECT_TRUE(ids_on().empty());
    EXPECT_EQ(last_event_about(garuda.id), "session_end");
}

TEST_F(Moments, ASwitchOffDuringTheRestoreWinsOverIt)
{
    const auto second = garuda_and_a_second_font_on_then_off_the_desktop();

    // The member switches the second font off while the restore registers the first.
    test->fonts.after_next_announcement([this, &second] { ASSERT_TRUE(fonts::deactivate_font(app(), second.id, never)); });
    fonts::restore_active_fonts(app(), fonts::IncludeHeldBack::No, never);

    EXPECT_EQ(ids_on(), std::vector<std::string>{garuda.id});
    EXPECT_EQ(registered().size(), garuda.files.size()) << "only the font still on";
    EXPECT_FALSE(row_active(second.id));
    EXPECT_EQ(last_event_about(second.id), "session_end") << "no start of use after its end";
    EXPECT_EQ(last_event_about(garuda.id), "session_start");
}

// A member may switch a font on while the sign-in's restore is bringing the same font
// back: both would take its working copies away and put them back.
TEST_F(Moments, TheRestoreLeavesAFontSwitchedOnMeanwhileOnTheDesktopAndBilledOnce)
{
    two_fonts_on_then_off_the_desktop();
    fonts::hold_back_all(app());
    ASSERT_TRUE(fonts::activate_font(app(), garuda.id, never));
    const auto removals = test->fonts.remove_calls();
    const auto garuda_starts = starts_of(garuda.id).size();

    fonts::restore_active_fonts(app(), fonts::IncludeHeldBack::Yes, never);

    EXPECT_EQ(test->fonts.remove_calls(), removals) << "the font never left the desktop";
    EXPECT_EQ(starts_of(garuda.id).size(), garuda_starts) << "its use started once";
    EXPECT_EQ(registered().size(), garuda.files.size() + noto.files.size());
    EXPECT_EQ(ids_on(), (std::vector<std::string>{garuda.id, noto.id}));
    EXPECT_TRUE(row_active(garuda.id) && row_active(noto.id));
}

TEST_F(Moments, ASwitchOnOfTheFontTheRestoreIsRegisteringAnswersBusy)
{
    const auto second = garuda_and_a_second_font_on_then_off_the_desktop();
    const auto second_starts = starts_of(second.id).size();

    // Right after the restore registered Garuda, the member switches on both fonts.
    std::expected<void, commands::AppError> garuda_on, second_on;
    test->fonts.after_next_announcement([&] {
        garuda_on = fonts::activate_font(app(), garuda.id, never);
        second_on = fonts::activate_font(app(), second.id, never);
    });
    fonts::restore_active_fonts(app(), fonts::IncludeHeldBack::No, never);

    ASSERT_FALSE(garuda_on);
    EXPECT_EQ(garuda_on.error().code, "busy");
    EXPECT_TRUE(second_on) << "a font the restore has not reached yet is free to switch on";
    for (const auto& file : registered())
        EXPECT_EQ(test->fonts.registrations(file), 1) << file;
    EXPECT_EQ(registered().size(), garuda.files.size() + second.files.size());
    EXPECT_EQ(starts_of(second.id).size(), second_starts + 1) << "the switch-on started its use, the restore did not";
    EXPECT_FALSE(app().state.activate().holder());
}

TEST_F(Moments, TheRestoreLeavesAFontWhoseSwitchOnIsFetchingItToThatSwitchOn)
{
    use_library({garuda});
    ASSERT_TRUE(fonts::activate_font(app(), garuda.id, never));
    fonts::unregister_all(app());
    for (const auto& file : garuda.files)
        fs::remove(paths().stored_file(user_key(), garuda.id, file.index));

    // The files are gone, so the switch-on fetches them while the restore runs; the
    // restore must not call the font closed under it.
    auto pending = switch_on_held(garuda);
    fonts::restore_active_fonts(app(), fonts::IncludeHeldBack::Yes, never);
    EXPECT_FALSE(snapshot().notice);
    ASSERT_TRUE(pending.get());

    EXPECT_EQ(ids_on(), std::vector<std::string>{garuda.id});
    EXPECT_EQ(registered().size(), garuda.files.size());
    EXPECT_TRUE(row_active(garuda.id));
    EXPECT_FALSE(snapshot().notice);
}

TEST_F(Moments, NothingIsRestoredOnceTheProgramWasOutdated)
{
    use_library({garuda});
    ASSERT_TRUE(fonts::activate_font(app(), garuda.id, never));
    api::outdated_transition(app());
    ASSERT_TRUE(registered().empty());

    // The service lowers its minimum again: the reconnect's restore brings nothing back.
    fonts::restore_active_fonts(app(), fonts::IncludeHeldBack::Yes, never);
    EXPECT_TRUE(registered().empty());
    EXPECT_TRUE(ids_on().empty());
}

TEST_F(Moments, ALateLibraryAnswerNeverReachesTheNextMember)
{
    ASSERT_TRUE(service->set_library(other_email, {{noto}, {}, {}}));
    use_library({garuda});
    fault("sub-font:list", devservice::delayed_answer(1500ms));
    auto before = service->requests().size();
    auto late = std::async(std::launch::async, [this] { library::refresh_library(app(), never); });
    ASSERT_TRUE(service->wait_for_requests(before + 1, 10s));
    ASSERT_TRUE(session::sign_out(app(), never));
    sign_in_other();
    late.get();

    auto shown = app().state.library().get();
    ASSERT_EQ(shown.fonts.size(), 1u);
    EXPECT_EQ(shown.fonts[0].id, noto.id);
    ASSERT_EQ(snapshot().fonts.size(), 1u);
    EXPECT_EQ(snapshot().fonts[0].id, noto.id);
    auto db = app().state.db().lock();
    auto cached = db->query("select json from fonts_cache where id = 1");
    ASSERT_TRUE(cached && *cached->step());
    EXPECT_EQ(cached->column_text(0).find(garuda.id), std::string::npos) << "the offline copy is the next member's";
}

TEST_F(Moments, AFailedSourceChangeLeavesTheFreeCopyOnTheDesktop)
{
    auto free_copy = noto;
    free_copy.source = devservice::FontSource::Free;
    use_library({free_copy});
    ASSERT_TRUE(fonts::activate_font(app(), noto.id, never));
    auto member = noto;
    member.source = devservice::FontSource::Sub;
    use_library({member});

    test->fonts.refuse_next_adds(1);
    library::switch_changed_sources(app(), app().state.library().get(), fonts::capture_moment(app()), never);
    EXPECT_EQ(ids_on(), std::vector<std::string>{noto.id});
    EXPECT_EQ(registered().size(), noto.files.size()) << "on the desktop as its free copy";

    // When even the free copy cannot come back, the font shows off with the notice.
    test->fonts.refuse_next_adds(static_cast<int>(noto.files.size()) + 1);
    library::switch_changed_sources(app(), app().state.library().get(), fonts::capture_moment(app()), never);
    EXPECT_TRUE(ids_on().empty());
    EXPECT_TRUE(registered().empty());
    EXPECT_FALSE(row_active(noto.id));
    EXPECT_EQ(snapshot().notice, "ฟอนต์ 1 ตัวถูกปิด กดเปิดใช้อีกครั้งเพื่อดึงไฟล์ใหม่");
}

} // namespace
} // namespace gx::testing
