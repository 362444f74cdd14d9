// The preview command against the stand-in: local cache, public storage, renderer, errors.

#include "base/digest.h"
#include "devservice/png_image.h"
#include "library/library_service.h"
#include "library/preview_keys.h"
#include "support/data_url.h"

namespace gx::testing {
namespace {

// Object names vary with font, version, weight and text, so storage requests are recognised by
// this prefix, while the renderer has one fixed path and is told apart by the request body.
constexpr const char* storage_prefix = "/storage/v1/object/public/tester-cache/";
constexpr const char* render_path = "/functions/v1/render-tester";

// Each test starts with a refreshed library and an empty request log. The preview then goes
// through up to three sources: the local "previews" folder, the public storage, and the renderer.
// The request counts and the presence of the cache file tell which of them answered.
class Preview : public LibraryServiceTest {
protected:
    void SetUp() override
    {
        LibraryServiceTest::SetUp();
        // The preview looks its font up in the library held by the app, so without this refresh
        // garuda and noto would be unknown fonts.
        library::refresh_library(app(), never);
        // Drops the list request of the refresh, so that counts start at zero and
        // `requests().front()` is the first request of the preview itself.
        service->clear_requests();
    }

    std::size_t storage_requests() const
    {
        auto all = service->requests();
        return static_cast<std::size_t>(
            std::ranges::count_if(all, [](const auto& r) { return r.path.starts_with(storage_prefix); }));
    }
    std::size_t render_requests() const { return count_requests(render_path); }

    // The text and the version are both part of the name. A font without a version gets an empty
    // string in that place, so it still has a cache file of its own.
    std::filesystem::path cache_file(const devservice::FontSpec& font, std::string_view text)
    {
        return test->folder.path() / "previews" /
               library::preview_cache_file_name(font.id, text, font.ver.value_or(""));
    }

    /// A data address of a picture with ink on it.
    static void expect_inked_png(const std::string& address)
    {
        // A failed ASSERT leaves only this helper, not the calling test. The message shows just
        // the first 40 characters, because a data address carries the whole picture.
        auto png = png_of_data_url(address);
        ASSERT_TRUE(png) << address.substr(0, 40);
        auto image = devservice::testing::decode_png(*png);
        ASSERT_TRUE(image);
        // A blank picture decodes without error too, so a decoded PNG alone would not prove that
        // any text was drawn.
        EXPECT_GT(image->inked(), 500u);
    }

    // The order matters: the changed font must be at the service before the refresh brings it into
    // the app, and the log is cleared last so that the refresh is not counted.
    void set_font_version(std::optional<std::string> ver)
    {
        garuda.ver = std::move(ver);
        ASSERT_TRUE(service->set_library(member_email, {{garuda, noto, empty}, {}, {}}));
        library::refresh_library(app(), never);
        service->clear_requests();
    }
};

TEST_F(Preview, SampleComesFromStorageOnceThenFromTheLocalCache)
{
    auto first = library::preview(app(), garuda.id, std::nullopt, std::nullopt, never);
    ASSERT_TRUE(first) << first.error().message;
    expect_inked_png(*first);
    EXPECT_EQ(storage_requests(), 1u);
    EXPECT_EQ(render_requests(), 0u);
    auto path = service->requests().front().path;
    // With neither text nor weight given, the object asked for is the one of the sample sentence
    // in "regular".
    EXPECT_EQ(path, storage_prefix + library::preview_object_name(garuda.id, *garuda.ver, "regular",
                                                                  library::sample_sentence));
    EXPECT_TRUE(std::filesystem::exists(cache_file(garuda, library::sample_sentence)));

    service->clear_requests();
    // Text of nothing but spaces counts as no text. It leads to the same sample, which now comes
    // from the local file without a single request.
    auto again = library::preview(app(), garuda.id, "   ", std::nullopt, never);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *first);
    EXPECT_TRUE(service->requests().empty());
}

TEST_F(Preview, FontWithoutVersionSkipsStorageButIsCachedLocally)
{
    // The object name in storage contains the version, so a font without one goes straight to the
    // renderer.
    set_font_version(std::nullopt);
    auto first = library::preview(app(), garuda.id, std::nullopt, std::nullopt, never);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(storage_requests(), 0u);
    EXPECT_EQ(render_requests(), 1u);
    EXPECT_TRUE(std::filesystem::exists(cache_file(garuda, library::sample_sentence)));
    // The render count stays at 1 after this second call, which shows that the rendered sample was
    // read back from the local cache.
    ASSERT_TRUE(library::preview(app(), garuda.id, std::nullopt, std::nullopt, never));
    EXPECT_EQ(render_requests(), 1u);
}

TEST_F(Preview, TypedTextIsRenderedWithOnlyThePublicKeyAndNeverKept)
{
    std::string long_text;
    // The letter takes three bytes in UTF-8, so the text is 200 letters or 600 bytes. The body
    // expected below holds the first 120 letters, 360 bytes; a cut at 120 bytes would leave only
    // 40 letters.
    for (int i = 0; i < 200; ++i)
        long_text += "ก";
    auto address = library::preview(app(), garuda.id, long_text, std::nullopt, never);
    ASSERT_TRUE(address) << address.error().message;
    expect_inked_png(*address);
    // One request in all: typed text is not looked for in storage first.
    ASSERT_EQ(service->requests().size(), 1u);
    auto render = service->requests().front();
    EXPECT_EQ(render.path, render_path);
    EXPECT_EQ(render.header("apikey"), service->api_key());
    // The member's session must not travel with a preview; the public key is enough for the
    // renderer.
    EXPECT_EQ(render.header("Authorization"), std::nullopt);
    auto body = nlohmann::json::parse(render.body);
    // Parsed JSON is compared instead of the raw body, so the order of the keys does not matter.
    EXPECT_EQ(body, nlohmann::json({{"action", "render"},
                                    {"font_id", garuda.id},
                                    {"weight", "regular"},
                                    {"text", long_text.substr(0, 120 * std::string("ก").size())},
                                    {"size", 64}}));
    // The folder itself is missing, not just one file, since nothing in this test has previewed a
    // sample.
    EXPECT_FALSE(std::filesystem::exists(test->folder.path() / "previews"));
}

struct StorageCase {
    const char* name;
    devservice::Fault fault;
};

class StorageFallThrough : public Preview, public ::testing::WithParamInterface<StorageCase> {};

// Trouble in storage is not shown to the member: after one failed try the renderer is asked once,
// and its picture is cached like one from storage.
TEST_P(StorageFallThrough, GoesOnToTheRenderer)
{
    fault("storage:tester-cache", GetParam().fault);
    auto address = library::preview(app(), garuda.id, std::nullopt, std::nullopt, never);
    ASSERT_TRUE(address) << address.error().message;
    expect_inked_png(*address);
    EXPECT_EQ(storage_requests(), 1u);
    EXPECT_EQ(render_requests(), 1u);
    EXPECT_TRUE(std::filesystem::exists(cache_file(garuda, library::sample_sentence)));
}

devservice::Fault oversize_png()
{
    // The body opens with the PNG signature so that it is not refused for its first bytes. Its
    // size is 2 * 1024 * 1024 + 1 = 2,097,153 bytes, one more than 2 MiB.
    std::string body("\x89PNG\r\n\x1a\n", 8);
    body.resize(2 * 1024 * 1024 + 1, 'x');
    return devservice::scripted_answer(200, body, "image/png");
}

// A good status is not enough, and neither is a good body: "HtmlWithStatus200" has the wrong
// content, "ShortBody" ends after four of the eight signature bytes, and "PngWithStatus203" has
// the full signature under a status other than 200.
INSTANTIATE_TEST_SUITE_P(
    Cases, StorageFallThrough,
    ::testing::Values(StorageCase{"HtmlWithStatus200", devservice::scripted_answer(200, "<html>hello</html>", "text/html")},
                      StorageCase{"Oversize", oversize_png()},
                      StorageCase{"ShortBody", devservice::scripted_answer(200, "\x89PNG", "image/png")},
                      StorageCase{"NotFound", devservice::error_answer(404, "not_found")},
                      StorageCase{"PngWithStatus203",
                                  devservice::scripted_answer(203, std::string("\x89PNG\r\n\x1a\n....", 12), "image/png")},
                      StorageCase{"DroppedConnection", devservice::dropped_connection()}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct RenderErrorCase {
    const char* name;
    devservice::Fault fault;
    commands::AppError error;
};

class RenderError : public Preview, public ::testing::WithParamInterface<RenderErrorCase> {};

TEST_P(RenderError, AnswersTheMappedError)
{
    fault("render-tester", GetParam().fault);
    // Typed text goes past both the local cache and storage, so the prepared fault is the first
    // answer the preview gets.
    auto address = library::preview(app(), garuda.id, "ทดสอบ", std::nullopt, never);
    ASSERT_FALSE(address);
    EXPECT_EQ(address.error(), GetParam().error);
}

// Five different service errors end in this one message, because for the member they all mean the
// same.
const commands::AppError no_preview{"server_error", "เกิดข้อผิดพลาด: ยังไม่มีตัวอย่างของฟอนต์นี้"};

// The error text decides, not the status: 400 with "invalid_weight" gives `no_preview`, while 400
// with "text_too_long" is shown by its text. An answer without a readable error text, such as
// plain text or the number 5, falls back to the status, as in "HTTP 500".
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderError,
    ::testing::Values(
        RenderErrorCase{"NotFound", devservice::error_answer(404, "not_found"), no_preview},
        RenderErrorCase{"NoFiles", devservice::error_answer(404, "no_files"), no_preview},
        RenderErrorCase{"RenderFailed", devservice::error_answer(500, "render_failed"), no_preview},
        RenderErrorCase{"InvalidWeight", devservice::error_answer(400, "invalid_weight"), no_preview},
        RenderErrorCase{"FontParseFailed", devservice::error_answer(500, "font_parse_failed"), no_preview},
        RenderErrorCase{"RateLimited", devservice::error_answer(429, "rate_limited"),
                        {"rate_limited", "ดูตัวอย่างถี่เกินไป รอสักครู่แล้วลองใหม่"}},
        RenderErrorCase{"Unauthorized", devservice::error_answer(401, "unauthorized"),
                        {"unauthorized", "เซสชันหมดอายุ กรุณาเข้าสู่ระบบอีกครั้ง"}},
        RenderErrorCase{"OtherText", devservice::error_answer(400, "text_too_long"),
                        {"server_error", "เกิดข้อผิดพลาด: text_too_long"}},
        RenderErrorCase{"NotJson", devservice::scripted_answer(502, "Bad gateway", "text/plain"),
                        {"server_error", "เกิดข้อผิดพลาด: HTTP 502"}},
        RenderErrorCase{"ErrorNotText", devservice::scripted_answer(500, R"({"error":5})"),
                        {"server_error", "เกิดข้อผิดพลาด: HTTP 500"}},
        RenderErrorCase{"Dropped", devservice::dropped_connection(),
                        {"offline", "เชื่อมต่ออินเทอร์เน็ตไม่ได้ กรุณาตรวจการเชื่อมต่อแล้วลองใหม่"}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(Preview, RenderAnswerThatIsNoPictureIsRefusedAndNotCached)
{
    // Without a version the sample goes straight to the renderer. A sample is used, not typed
    // text, because only a sample would be cached and could show a wrongly kept answer.
    set_font_version(std::nullopt);
    for (const char* body : {R"({"unexpected":true})", "<html>ok</html>", ""}) {
        // Each of these answers has status 200, so only the body can reveal that it is no picture.
        fault("render-tester", devservice::scripted_answer(200, body));
        auto address = library::preview(app(), garuda.id, std::nullopt, std::nullopt, never);
        ASSERT_FALSE(address) << body;
        EXPECT_EQ(address.error(), (commands::AppError{"server_error",
                                                       "เกิดข้อผิดพลาด: รูปแบบคำตอบจากเซิร์ฟเวอร์ไม่ตรงกับที่แอปรู้จัก"}))
            << body;
        // A bad answer kept here would be served at every later preview without asking the
        // renderer again.
        EXPECT_FALSE(std::filesystem::exists(cache_file(garuda, library::sample_sentence))) << body;
    }
    // The faults are used up by now. The same call succeeds, so the refusals left nothing behind
    // that blocks a later try.
    auto drawn = library::preview(app(), garuda.id, std::nullopt, std::nullopt, never);
    ASSERT_TRUE(drawn) << drawn.error().message;
    expect_inked_png(*drawn);
}

TEST_F(Preview, FontOutsideTheLibraryOrWithoutFilesFailsWithoutRequests)
{
    auto unknown = library::preview(app(), "abc", std::nullopt, std::nullopt, never);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), (commands::AppError{"server_error", "เกิดข้อผิดพลาด: ไม่พบฟอนต์ตัวนี้ในรายการ"}));
    // This font is in the library but has no files, which gets a message of its own.
    auto no_files = library::preview(app(), empty.id, std::nullopt, std::nullopt, never);
    ASSERT_FALSE(no_files);
    EXPECT_EQ(no_files.error(),
              (commands::AppError{"server_error", "เกิดข้อผิดพลาด: ฟอนต์ตัวนี้ยังไม่มีไฟล์ให้ดูตัวอย่าง"}));
    // Both refusals are decided from the library in memory, before storage or the renderer is
    // asked.
    EXPECT_TRUE(service->requests().empty());
}

TEST_F(Preview, OfflineServesTheCachedSampleAndRefusesTypedText)
{
    // This preview, made while the service can be reached, fills the local cache that the next one
    // depends on.
    ASSERT_TRUE(library::preview(app(), noto.id, std::nullopt, std::nullopt, never));
    ASSERT_TRUE(service->set_offline(true));
    EXPECT_TRUE(library::preview(app(), noto.id, std::nullopt, std::nullopt, never));
    // Even a single letter is typed text, which has no local copy, so it needs the renderer and
    // fails.
    auto typed = library::preview(app(), noto.id, "ก", std::nullopt, never);
    ASSERT_FALSE(typed);
    EXPECT_EQ(typed.error().code, "offline");
}

} // namespace
} // namespace gx::testing
