// The function "render-tester": a preview image of any text, for any caller with the API key.

#include "answers.h"
#include "preview_images.h"
#include "service_impl.h"

namespace devservice::detail {
namespace {

// The longest text the program sends (it cuts previews to 120 characters).
constexpr std::size_t max_text_characters = 120;

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx), so a Thai letter of three
// bytes counts once. It does not check that the bytes are valid UTF-8.
std::size_t characters(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) {
        if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++count;
    }
    return count;
}

}  // namespace

void handle_render(DevService::Impl& service, const httplib::Request& req, httplib::Response& res) {
    // One key for all callers, so they share the limit; a request refused further down has already
    // been counted.
    if (!service.render_limiter.allow("render")) return function_error(res, 429, "rate_limited");
    const auto body = parse_json(req.body);
    if (!body || !body->is_object()) return function_error(res, 400, "invalid_body");
    const auto action = string_member(*body, "action");
    if (!action) return function_error(res, 400, "invalid_body");
    if (*action != "render") return function_error(res, 400, "unknown_action");

    const auto font_id = string_member(*body, "font_id");
    const auto text = string_member(*body, "text");
    const nlohmann::json* size = member(*body, "size");
    // The null check on `size` must come before its type check. A size of 20.0 is refused, because
    // it is parsed as a floating-point number.
    if (!font_id || !text || text->empty() || characters(*text) > max_text_characters || size == nullptr ||
        !size->is_number_integer()) {
        return function_error(res, 400, "invalid_body");
    }
    // Read as 64 bits and range-checked before the cast to int below: 4294967304 would otherwise
    // narrow to 8 and pass.
    const auto pixels_per_em = size->get<std::int64_t>();
    if (pixels_per_em < min_preview_size || pixels_per_em > max_preview_size) {
        return function_error(res, 400, "invalid_body");
    }
    const auto weight = string_member(*body, "weight");
    if (!weight || weight->empty()) return function_error(res, 400, "invalid_weight");

    auto png = preview_png(service, *font_id, *weight, *text, static_cast<int>(pixels_per_em));
    if (!png) return function_error(res, failure_status(png.error()), failure_code(png.error()));
    res.status = 200;
    res.set_content(std::move(*png), "image/png");
}

}  // namespace devservice::detail
