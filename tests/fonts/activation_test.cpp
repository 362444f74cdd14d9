// Switching fonts on and off against the stand-in service, with the memory font system.

#include "commands/module_entry_points.h"
#include "fonts/active_fonts.h"
#include "fonts/activation.h"
#include "fonts/download.h"
#include "fonts/registration.h"
#include "fonts/vault_files.h"
#include "fonts/font_service_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

namespace gx::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* tlwg = "/usr/share/fonts/truetype/tlwg/";

class Activation : public FontServiceTest {
protected:
    /// A font of `count` real font files (TLWG styles, repeated), member or free.
    devservice::FontSpec font_of(const std::string& name, std::size_t count,
                                 devservice::FontSource source = devservice::FontSource::Sub)
    {
        const char* styles[] = {"Garuda.ttf", "Garuda-Bold.ttf", "Garuda-Oblique.ttf", "Garuda-BoldOblique.ttf"};
        std::vector<fs::path> files;
        for (std::size_t i = 0; i < count; ++i) {
            auto copy = test->folder.path() / "served" / name / (std::to_string(i) + "-" + styles[i % 4]);
            fs::create_directories(copy.parent_path());
            fs::copy_file(fs::path(tlwg) / styles[i % 4], copy, fs::copy_options::overwrite_existing);
            files.push_back(copy);
        }
        auto font = devservice::font_from_files(name, files, source);
        font.ver = "1";
        return font;
    }

    std::optional<std::int64_t> deactivated_at(const std::string& id)
    {
        auto db = app().state.db().lock();
        auto rows = db->query("select deactivated_at from active_fonts where font_id = ?1", {id});
        if (!rows || !*rows->step())
            return std::nullopt;
        return rows->column_optional_int64(0).value_or(-1);
    }
};

TEST_F(Activation, MemberFontIsFetchedStoredRegisteredAndRecorded)
{
    use_library({garuda, noto});
    auto outcome = fonts::activate_font(app(), garuda.id, never);
    ASSERT_TRUE(outcome) << outcome.error().message;

    EXPECT_EQ(downloads(), garuda.files.size());
    std::set<fs::path> copies;
    for (const auto& file : garuda.files) {
        copies.insert(paths().staged_file(garuda.id, file.index));
        EXPECT_TRUE(fonts::is_intact(app(), fonts::FontSource::Sub, garuda.id, file.index, user_key()));
    }
    EXPECT_EQ(registered(), copies);
    EXPECT_EQ(ids_on(), std::vector<std::string>{garuda.id});
    EXPECT_TRUE(row_active(garuda.id));
    EXPECT_FALSE(snapshot().busy_font);
    ASSERT_EQ(queued("session_start").size(), 1u);
    EXPECT_EQ(queued("session_start")[0]["font_ids"], json::array({garuda.id}));
    {
        auto db = app().state.db().lock();
        auto files = fonts::stored_files(*db, garuda.id);
        ASSERT_TRUE(files);
        EXPECT_EQ((*files)[0].file_name, garuda.files[0].name) << "the name the service sent";
        EXPECT_EQ(fonts::stored_versions(*db, garuda.id)[0].ver, garuda.ver);
    }
    // The progress went from 0 to every file of the font.
    auto busy = busy_pushes();
    ASSERT_FALSE(busy.empty());
    EXPECT_EQ(busy.front(), json({{"font_id", garuda.id}, {"done", 0}, {"total", garuda.files.size()}}));
    EXPECT_EQ(busy.back()["done"], garuda.files.size());
}

TEST_F(Activation, StoredMemberFontIsSwitchedOnWithoutAnyDownload)
{
    use_library({garuda});
    ASSERT_TRUE(fonts::activate_font(app(), garuda.id, never));
    ASSERT_TRUE(fonts::deactivate_font(app(), garuda.id, never));
    EXPECT_TRUE(registered().empty());
    EXPECT_FALSE(row_active(garuda.id));
    ASSERT_EQ(queued("session_end").size(), 1u);
    EXPECT_EQ(queued("session_end")[0]["reason"], "deactivate");

    service->clear_requests();
    test->shell.pushes();
    auto before = test->shell.pushes().size();
    ASSERT_TRUE(fonts::activate_font(app(), garuda.id, never));
    EXPECT_EQ(downloads(), 0u);
    EXPECT_EQ(registered().size(), garuda.files.size());
    // The count shows every file as done at once.
    auto pushes = test->shell.pushes();
    bool all_done_shown = false;
    for (auto i = before; i < pushes.size(); ++i) {
        auto busy = json::parse(pushes[i])["busy_font"];
        all_done_shown = all_done_shown || (!busy.is_null() && busy["done"] == garuda.files.size());
    }
    EXPECT_TRUE(all_done_shown);
    // One row, switched on again.
    EXPECT_EQ(deactivated_at(garuda.id), -1);
    EXPECT_EQ(ids_on(), std::vector<std::string>{garuda.id});
}

TEST_F(Activation, ASecondSwitchOnWhileTheFirstFetchesAnswersBusyAtOnce)
{
    use_library({garuda, noto});
    fault("sub-font:download", devservice::delayed_answer(std::chrono::milliseconds(600)));
    auto first = std::async(std::launch::async, [&] { return fonts::activate_font(app(), garuda.id, never); });
    ASSERT_TRUE(service->wait_for_requests(service->requests().size() + 1, std::chrono::seconds(10)));

    auto started = std::chrono::steady_clock::now();
    for (const auto& id : {garuda.id, noto.id}) {
        auto second = fonts::activate_font(app(), id, never);
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error().code, "busy");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    ASSERT_TRUE(snapshot().busy_font) << "the first switch-on's progress stays";
    EXPECT_EQ(snapshot().busy_font->font_id, garuda.id);

    EXPECT_TRUE(first.get());
    EXPECT_TRUE(row_active(garuda.id));
    EXPECT_FALSE(app().state.activate().holder());
}

TEST_F(Activation, FreeFontWithOneOfThreeFilesStoredCountsFromOneToThree)
{
    auto three = font_of("Three Free", 3, devservice::FontSource::Free);
    use_library({three});
    auto first = library_font(three.id).files[0];
    ASSERT_TRUE(first.url);
    ASSERT_TRUE(fonts::write_atomic(paths().free_file(three.id, 0), *fonts::read_whole_file(three.files[0].path)));
    fonts::record_file_row(app(), three.id, 0, first.name, fs::file_size(three.files[0].path), first.url);

    ASSERT_TRUE(fonts::activate_font(app(), three.id, never));
    std::vector<std::uint64_t> counts;
    for (const auto& busy : busy_pushes()) {
        EXPECT_EQ(busy["total"], 3);
        counts.push_back(busy["done"]);
    }
    EXPECT_EQ(counts, (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(registered().size(), 3u);
    EXPECT_EQ(downloads(), 0u);
    EXPECT_TRUE(queued("session_start").empty()) << "free fonts of the stand-in are not billable";
}

TEST_F(Activation, AnUnwritableStoreFailsWithTheFileTextAndClearsTheProgress)
{
    use_library({garuda, noto});
    // Files where the store's folders should be: no folder can be made below them.
    ASSERT_TRUE(fonts::write_atomic(app().data_folder / "free", "not a folder"));
    ASSERT_TRUE(fonts::write_atomic(app().data_folder / "store", "not a folder"));
    for (const auto& id : {noto.id, garuda.id}) {
        auto outcome = fonts::activate_font(app(), id, never);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().code, "server_error");
        EXPECT_TRUE(outcome.error().message.starts_with("เกิดข้อผิดพลาด: เขียนไฟล์ในเครื่องไม่สำเร็จ: "))
            << outcome.error().message;
        EXPECT_FALSE(snapshot().busy_font);
        EXPECT_FALSE(app().state.activate().holder());
    }
    EXPECT_TRUE(registered().empty());
    EXPECT_TRUE(ids_on().empty());
}

TEST_F(Activation, UnknownFontsAndFontsWithoutFilesAreRefused)
{
    auto empty = devservice::font_from_files("Coming Soon", {});
    use_library({garuda, empty});
    auto unknown = fonts::activate_font(app(), "00000000-0000-0000-0000-000000000000", never);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message, "เกิดข้อผิดพลาด: ไม่พบฟอนต์ตัวนี้ในรายการ");
    auto no_files = fonts::activate_font(app(), empty.id, never);
    ASSERT_FALSE(no_files);
    EXPECT_EQ(no_files.error().message, "เกิดข้อผิดพลาด: ฟอนต์ตัวนี้ยังไม่มีไฟล์ให้ใช้งาน");
    EXPECT_FALSE(app().state.activate().holder());
    EXPECT_TRUE(busy_pushes().empty());
}

TEST_F(Activation, AtMostEightDownloadsAreInFlightForASixteenFileFont)
{
    auto sixteen = font_of("Sixteen", 16);
    use_library({sixteen});
    // Every answer waits, so the service holds each transfer open for a while.
    constexpr auto hold = std::chrono::milliseconds(700);
    for (int i = 0; i < 16; ++i)
        fault("sub-font:download", devservice::delayed_answer(hold));
    auto before = service->requests().size();
    auto switched = std::async(std::launch::async, [&] { return fonts::activate_font(app(), sixteen.id, never); });
    ASSERT_TRUE(service->wait_for_requests(before + 8, std::chrono::seconds(10)));
    std::this_thread::sleep_for(hold / 3);
    EXPECT_EQ(downloads(), 8u) << "the ninth waits for a permit";
    ASSERT_TRUE(switched.get());
    EXPECT_EQ(downloads(), 16u);
    EXPECT_EQ(registered().size(), 16u);
}

TEST_F(Activation, AFailedDownloadStopsTheFetchesNotYetStarted)
{
    auto twelve = font_of("Twelve", 12);
    use_library({twelve});
    // The first eight transfers are held open; one of them fails before the others end.
    auto refused = devservice::error_answer(429, "rate_limited");
    refused.delay = std::chrono::milliseconds(100);
    fault("sub-font:download", refused);
    for (int i = 0; i < 7; ++i)
        fault("sub-font:download", devservice::delayed_answer(std::chrono::milliseconds(400)));
    auto outcome = fonts::activate_font(app(), twelve.id, never);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().code, "rate_limited");
    // Fetches that had a permit finish and keep their files; the rest never send a request.
    EXPECT_EQ(downloads(), 8u);
    std::size_t stored = 0;
    for (const auto& file : twelve.files)
        stored += fonts::is_intact(app(), fonts::FontSource::Sub, twelve.id, file.index, user_key()) ? 1 : 0;
    EXPECT_EQ(stored, 7u);
    EXPECT_FALSE(snapshot().busy_font);
    EXPECT_TRUE(registered().empty());
}

TEST_F(Activation, AFreeFileAboveTheCapIsRefusedAndOneAtTheCapIsAccepted)
{
    auto big = font_of("Big Free", 2, devservice::FontSource::Free);
    big.files[0].path = test->folder.path() / "cap.bin";
    big.files[1].path = test->folder.path() / "over.bin";
    {
        std::ofstream(big.files[0].path).close();
        std::ofstream(big.files[1].path).close();
    }
    fs::resize_file(big.files[0].path, fonts::free_file_cap);
    fs::resize_file(big.files[1].path, fonts::free_file_cap + 1);
    use_library({big});
    auto files = library_font(big.id).files;
    auto at_cap = fonts::fetch_free_file(app(), *files[0].url, never);
    ASSERT_TRUE(at_cap) << at_cap.error().text;
    EXPECT_EQ(at_cap->size(), fonts::free_file_cap);
    auto over = fonts::fetch_free_file(app(), *files[1].url, never);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), api::ServiceError::server_error("ไฟล์ฟอนต์ฟรีใหญ่เกินเพดาน"));
}

TEST_F(Activation, FreeAddressesOutsideThePublicStorageAreRefusedBeforeAnyRequest)
{
    sign_in_member();
    auto before = service->requests().size();
    const std::string base = service->base_url();
    for (const auto& address : {std::string("https://elsewhere.example/storage/v1/object/public/x/y.ttf"),
                                base + "/storage/v1/object/private/x/y.ttf", base + "/storage/v1/object/public",
                                std::string(),
                                // Addresses that would leave the storage once normalised.
                                base + "/storage/v1/object/public/../../../functions/v1/sub-font",
                                base + "/storage/v1/object/public/free-fonts/%2E%2e/x.ttf",
                                base + "/storage/v1/object/public/free-fonts/./x.ttf",
                                base + "/storage/v1/object/public/a\\..\\x.ttf"}) {
        auto refused = fonts::fetch_free_file(app(), address, never);
        ASSERT_FALSE(refused) << address;
        EXPECT_EQ(refused.error(), api::ServiceError::server_error("ที่อยู่ไฟล์ฟอนต์ฟรีไม่ถูกต้อง"));
    }
    EXPECT_EQ(service->requests().size(), before);
    auto missing = fonts::fetch_free_file(app(), base + "/storage/v1/object/public/free-fonts/none/x.ttf", never);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), api::ServiceError::server_error("ดาวน์โหลดฟอนต์ฟรีไม่สำเร็จ (HTTP 404)"));
}

TEST_F(Activation, RestoreTurnsOffTheFontWhoseFilesVanishedWithANotice)
{
    auto second = font_of("Second", 2);
    use_library({garuda, second, noto});
    for (const auto& id : {garuda.id, second.id, noto.id})
        ASSERT_TRUE(fonts::activate_font(app(), id, never));
    // Quit: everything leaves the font system; the rows stay on.
    fonts::unregister_all(app());
    EXPECT_TRUE(registered().empty());
    fs::remove(paths().stored_file(user_key(), second.id, 1));
    auto starts_before = queued("session_start").size();

    fonts::restore_active_fonts(app(), fonts::IncludeHeldBack::No, never);
    EXPECT_EQ(registered().size(), garuda.files.size() + noto.files.size());
    EXPECT_TRUE(deactivated_at(second.id) > 0);
    EXPECT_EQ(ids_on(), (std::vector<std::string>{garuda.id, noto.id}));
    EXPECT_TRUE(row_active(garuda.id));
    EXPECT_FALSE(row_active(second.id));
    EXPECT_EQ(snapshot().notice, "ฟอนต์ 1 ตัวถูกปิด กดเปิดใช้อีกครั้งเพื่อดึงไฟล์ใหม่");
    auto starts = queued("session_start");
    ASSERT_EQ(starts.size(), starts_before + 1);
    EXPECT_EQ(starts.back()["font_ids"], json::array({garuda.id})) << "only billable fonts";
    EXPECT_FALSE(fs::exists(paths().staged_folder(second.id)));
}

TEST_F(Activation, HeldBackFontsComeBackOnlyWhenIncluded)
{
    use_library({garuda, noto});
    ASSERT_TRUE(fonts::activate_font(app(), garuda.id, never));
    ASSERT_TRUE(fonts::activate_font(app(), noto.id, never));
    fonts::unregister_all(app());
    fonts::hold_back_all(app());
    EXPECT_TRUE(ids_on().empty());
    EXPECT_FALSE(row_active(garuda.id));

    auto pushes = test->shell.pushes().size();
    fonts::restore_active_fonts(app(), fonts::IncludeHeldBack::No, never);
    EXPECT_TRUE(registered().empty());
    EXPECT_EQ(test->shell.pushes().size(), pushes) << "nothing to restore, nothing pushed";

    fonts::restore_active_fonts(app(), fonts::IncludeHeldBack::Yes, never);
    EXPECT_EQ(ids_on(), (std::vector<std::string>{garuda.id, noto.id}));
    EXPECT_EQ(registered().size(), garuda.files.size() + noto.files.size());
    EXPECT_TRUE(row_active(noto.id));
    EXPECT_FALSE(snapshot().notice);
}

TEST_F(Activation, MemberFontWithoutASessionIsUnauthorized)
{
    use_library({garuda});
    app().state.auth().set(std::nullopt);
    ASSERT_TRUE(test->credentials.delete_refresh_token());
    auto outcome = fonts::activate_font(app(), garuda.id, never);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().code, "unauthorized");
    EXPECT_EQ(downloads(), 0u);
    EXPECT_FALSE(app().state.activate().holder());
}

// Started offline with the saved sign-in kept: the switch-on brings the session back from it.
TEST_F(Activation, MemberFontWithOnlyTheSavedSignInRestoresTheSession)
{
    use_library({garuda});
    app().state.auth().set(std::nullopt);
    ASSERT_TRUE(fonts::activate_font(app(), garuda.id, never));
    EXPECT_TRUE(app().state.auth().get());
    EXPECT_EQ(ids_on(), (std::vector<std::string>{garuda.id}));
}

TEST_F(Activation, MemberFontWithOnlyTheSavedSignInWhileOfflineIsOffline)
{
    use_library({garuda});
    app().state.auth().set(std::nullopt);
    const auto saved = test->credentials.token();
    ASSERT_TRUE(service->set_offline(true));
    auto outcome = fonts::activate_font(app(), garuda.id, never);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().code, "offline");
    EXPECT_EQ(test->credentials.token(), saved);
    EXPECT_FALSE(app().state.activate().holder());
}

} // namespace
} // namespace gx::testing
