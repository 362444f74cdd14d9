/*
 * Finds or renders the preview image of a font and maps each failure to an error code and HTTP
 * status. preview_png() settles font, files and weight before it asks the cache, and renders just
 * when the cache has no image.
 */
#include "preview_images.h"

#include "devservice/previews.h"
#include "ids.h"
#include "renderer.h"

namespace devservice::detail {

std::expected<std::string, PreviewFailure> preview_png(DevService::Impl& service, std::string_view font_id,
                                                       std::string_view weight, std::string_view text, int size) {
    const auto font = service.accounts.any_font(font_id);
    if (!font) return std::unexpected(PreviewFailure::NotFound);
    if (font->files.empty()) return std::unexpected(PreviewFailure::NoFiles);
    const std::string wanted = lower_ascii(weight);
    // Points into font->files, so it is valid while font lives. The first file with the wanted
    // weight wins.
    const FontFileSpec* file = nullptr;
    for (const auto& f : font->files) {
        if (file == nullptr && file_weight(f.name) == wanted) file = &f;
    }
    if (file == nullptr) return std::unexpected(PreviewFailure::InvalidWeight);

    // Images are drawn at twice the asked size: 24 gives 48 pixels. The key uses the doubled
    // number too.
    const int pixels = size * 2;
    const std::string key = RenderCache::key_of(file->path, text, pixels);
    if (auto kept = service.renders.find(key)) return std::move(*kept);
    auto png = render_png(file->path, text, pixels);
    if (!png) {
        return std::unexpected(png.error() == RenderError::FontUnreadable ? PreviewFailure::FontParseFailed
                                                                          : PreviewFailure::RenderFailed);
    }
    // Has to run before the image is moved out below. Failed renders return earlier and are not
    // kept, so the next request tries again.
    service.renders.keep(key, *png);
    return std::move(*png);
}

std::string_view failure_code(PreviewFailure failure) {
    switch (failure) {
        case PreviewFailure::NotFound: return "not_found";
        case PreviewFailure::NoFiles: return "no_files";
        case PreviewFailure::InvalidWeight: return "invalid_weight";
        case PreviewFailure::FontParseFailed: return "font_parse_failed";
        case PreviewFailure::RenderFailed: return "render_failed";
    }
    // Reached just for a value outside the enumerators.
    return "render_failed";
}

int failure_status(PreviewFailure failure) {
    switch (failure) {
        case PreviewFailure::NotFound:
        // Both give 404; failure_code() still tells them apart.
        case PreviewFailure::NoFiles: return 404;
        case PreviewFailure::InvalidWeight: return 400;
        case PreviewFailure::FontParseFailed:
        case PreviewFailure::RenderFailed: return 500;
    }
    return 500;
}

}  // namespace devservice::detail
