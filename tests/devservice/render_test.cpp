// "render-tester": real fonts, Thai shaping, PNG at twice the size, and its refusals.

#include "devservice/previews.h"
#include "png_image.h"
#include "renderer.h"
#include "service_fixture.h"

namespace devservice::testing {
namespace {

using nlohmann::json;

json render_body(const FontSpec& font, const std::string& weight, const std::string& text, int size = 64) {
    return {{"action", "render"}, {"font_id", font.id}, {"weight", weight}, {"text", text}, {"size", size}};
}

using RenderTest = ServiceTest;

TEST_F(RenderTest, RendersAVisibleTransparentPngAtTwiceTheSize) {
    const Reply reply = client().render(render_body(garuda, "regular", std::string(sample_sentence)));
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.header("Content-Type"), "image/png");
    ASSERT_GE(reply.body.size(), 8U);
    EXPECT_EQ(reply.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    const auto image = decode_png(reply.body);
    ASSERT_TRUE(image.has_value());
    EXPECT_GT(image->height, 128);   // a line of 128-pixel type
    EXPECT_LT(image->height, 128 * 3);
    EXPECT_GT(image->width, image->height * 10);  // the whole sentence on one line
    EXPECT_GT(image->inked(), image->pixels.size() / 50);
    EXPECT_EQ(image->alpha(0, 0), 0U);
    EXPECT_EQ(image->alpha(image->width - 1, image->height - 1), 0U);
}

TEST_F(RenderTest, SameRequestGivesSameBytesAndWeightsUseTheirOwnFile) {
    const json body = render_body(garuda, "regular", "สวัสดีครับ");
    const Reply first = client().render(body);
    const Reply second = client().render(body);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.body, second.body);
    // Straight from the renderer too, past the service's own memory of images.
    const auto direct = detail::render_png(garuda.files[0].path, "สวัสดีครับ", 128);
    ASSERT_TRUE(direct.has_value());
    EXPECT_EQ(*direct, first.body);

    const Reply bold = client().render(render_body(garuda, "bold", "สวัสดีครับ"));
    ASSERT_EQ(bold.status, 200);
    EXPECT_NE(bold.body, first.body);
    EXPECT_GT(decode_png(bold.body)->inked(), decode_png(first.body)->inked());

    const Reply small = client().render(render_body(garuda, "regular", "สวัสดีครับ", 32));
    EXPECT_LT(decode_png(small.body)->height, decode_png(first.body)->height * 2 / 3);
}

TEST_F(RenderTest, ThaiMarksStackAboveUpperVowels) {
    // Mai tho alone sits lower than mai tho over mai han-akat: the font's mark positioning is applied.
    const auto alone = detail::shape_text(garuda.files[0].path, "ก้", 128);
    const auto stacked = detail::shape_text(garuda.files[0].path, "กั้", 128);
    ASSERT_TRUE(alone.has_value());
    ASSERT_TRUE(stacked.has_value());
    ASSERT_EQ(alone->size(), 2U);
    ASSERT_EQ(stacked->size(), 3U);
    // The font either raises the mark (GPOS) or swaps in its low form when alone (GSUB).
    const auto& tone_alone = alone->back();
    const auto& tone_stacked = stacked->back();
    EXPECT_TRUE(tone_stacked.y > tone_alone.y || tone_stacked.glyph != tone_alone.glyph);
    for (const auto& glyph : *stacked) EXPECT_NE(glyph.glyph, 0U) << "a character without a glyph";

    // And in the pixels: the stacked mark reaches higher.
    const auto alone_png = decode_png(*detail::render_png(garuda.files[0].path, "ก้", 128));
    const auto stacked_png = decode_png(*detail::render_png(garuda.files[0].path, "กั้", 128));
    ASSERT_EQ(alone_png->height, stacked_png->height);
    EXPECT_LT(stacked_png->top_ink_row(), alone_png->top_ink_row());
}

TEST_F(RenderTest, RefusalsAsTheProgramMapsThem) {
    struct Case {
        const char* name;
        json body;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"unknown font", {{"action", "render"}, {"font_id", "nope"}, {"weight", "regular"}, {"text", "ก"}, {"size", 64}},
         404, "not_found"},
        {"font without files", render_body(empty, "regular", "ก"), 404, "no_files"},
        {"weight without a file", render_body(garuda, "black", "ก"), 400, "invalid_weight"},
        {"no weight", {{"action", "render"}, {"font_id", garuda.id}, {"text", "ก"}, {"size", 64}}, 400,
         "invalid_weight"},
        {"other action", {{"action", "draw"}, {"font_id", garuda.id}}, 400, "unknown_action"},
        {"empty text", render_body(garuda, "regular", ""), 400, "invalid_body"},
        {"text over 120 characters", render_body(garuda, "regular", std::string(121, 'a')), 400, "invalid_body"},
        {"size as text", {{"action", "render"}, {"font_id", garuda.id}, {"weight", "regular"}, {"text", "ก"},
                          {"size", "64"}}, 400, "invalid_body"},
        {"size out of range", render_body(garuda, "regular", "ก", 4096), 400, "invalid_body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = client().render(c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        EXPECT_EQ(reply.error_code(), c.error);
    }
    // 120 Thai characters (many bytes each) are still fine.
    std::string thai;
    for (int i = 0; i < 120; ++i) thai += "ก";
    EXPECT_EQ(client().render(render_body(garuda, "regular", thai)).status, 200);
}

TEST_F(RenderTest, RateLimited) {
    service->set_render_limit({1, std::chrono::seconds(60)});
    EXPECT_EQ(client().render(render_body(garuda, "regular", "ก")).status, 200);
    const Reply limited = client().render(render_body(garuda, "regular", "ก"));
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.error_code(), "rate_limited");
}

}  // namespace
}  // namespace devservice::testing
