// The preview command: the local cache, then the ready-made image in public storage,
// then the renderer; the image goes to the page as a PNG data address.

#include "api/api_client.h"
#include "app/app.h"
#include "base/digest.h"
#include "commands/module_entry_points.h"
#include "library/preview_cache.h"
#include "library/preview_keys.h"

#include <algorithm>

namespace gx::library {

namespace {

constexpr std::string_view tester_cache_bucket = "tester-cache";
/// Bounds the memory one storage answer may take.
constexpr std::uint64_t max_stored_preview_bytes = 2 * 1024 * 1024;
constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";

constexpr const char* font_not_listed_text = "ไม่พบฟอนต์ตัวนี้ในรายการ";
constexpr const char* no_files_text = "ฟอนต์ตัวนี้ยังไม่มีไฟล์ให้ดูตัวอย่าง";
constexpr const char* no_such_style_text = "ไม่พบสไตล์นี้ในไฟล์ของฟอนต์";

/// What the preview needs from the library, copied out under its lock.
struct PreviewFont {
    std::string weight;
    std::string version;
};

/// The asked weight must be one of the font's files': it becomes part of storage names.
std::expected<PreviewFont, api::ServiceError> find_preview_font(App& app, const std::string& font_id,
                                                                const std::optional<std::string>& weight)
{
    return app.state.library().with([&](const Library& library) -> std::expected<PreviewFont, api::ServiceError> {
        auto font = std::ranges::find(library.fonts, font_id, &Font::id);
        if (font == library.fonts.end())
            return std::unexpected(api::ServiceError::server_error(font_not_listed_text));
        if (font->files.empty())
            return std::unexpected(api::ServiceError::server_error(no_files_text));
        if (!weight)
            return PreviewFont{preview_weight(font->files), font->ver.value_or("")};
        auto file = std::ranges::find_if(font->files, [&](const FontFile& f) { return file_weight(f.name) == *weight; });
        if (file == font->files.end())
            return std::unexpected(api::ServiceError::server_error(no_such_style_text));
        return PreviewFont{*weight, font->ver.value_or("")};
    });
}

std::string data_url(std::string_view png)
{
    return "data:image/png;base64," + base::base64_encode(png);
}

bool is_png(std::string_view bytes)
{
    return bytes.size() >= png_signature.size() && bytes.starts_with(png_signature);
}

/// The ready-made image of the sample sentence; any failure is none.
std::optional<std::string> stored_preview(App& app, const std::string& font_id, const PreviewFont& font,
                                          const std::string& text, const runtime::CancelToken& cancel)
{
    auto answer = api::api_client(app).get_public_object(
        std::string(tester_cache_bucket), preview_object_name(font_id, font.version, font.weight, text),
        max_stored_preview_bytes, cancel);
    if (!answer || answer->status != 200 || !is_png(answer->body))
        return std::nullopt;
    return std::move(answer->body);
}

} // namespace

std::expected<std::string, commands::AppError> preview(App& app, const std::string& font_id,
                                                       const std::optional<std::string>& text,
                                                       const std::optional<std::string>& weight,
                                                       const runtime::CancelToken& cancel)
{
    auto font = find_preview_font(app, font_id, weight);
    if (!font)
        return std::unexpected(commands::to_app_error(font.error()));
    const PreviewText shown = preview_text(text);
    // The usual weight keeps the cache names it always had.
    const auto cache_name = weight ? preview_cache_file_name(font_id, shown.text, font->version, font->weight)
                                   : preview_cache_file_name(font_id, shown.text, font->version);
    const auto cache_file = app.data_folder / "previews" / cache_name;

    if (shown.is_sample) {
        if (auto cached = read_cached_preview(cache_file))
            return data_url(*cached);
        if (!font->version.empty()) {
            if (auto stored = stored_preview(app, font_id, *font, shown.text, cancel)) {
                write_cached_preview(cache_file, *stored);
                return data_url(*stored);
            }
        }
    }

    auto rendered = api::api_client(app).post_render(
        {{"action", "render"}, {"font_id", font_id}, {"weight", font->weight}, {"text", shown.text},
         {"size", preview_size}},
        cancel);
    if (!rendered)
        return std::unexpected(commands::to_preview_error(rendered.error()));
    // A success answer that is no picture is not shown, and never cached for good.
    if (!is_png(*rendered))
        return std::unexpected(commands::to_app_error(api::ServiceError::server_error(http::unknown_answer_text)));
    // Only the sample sentence is kept: text the member typed is never stored.
    if (shown.is_sample)
        write_cached_preview(cache_file, *rendered);
    return data_url(*rendered);
}

} // namespace gx::library
