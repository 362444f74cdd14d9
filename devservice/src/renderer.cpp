/*
 * Turns one line of text into glyph positions with HarfBuzz and paints them into a PNG with cairo.
 * Both public functions take the render lock and then call the shaping step, which expects the
 * lock to be held. Rendering opens the font file a second time through FreeType, measures the
 * glyphs on a scratch surface, and only then creates an image of the right size. Positions are in
 * pixels throughout, but y changes sign between HarfBuzz and cairo.
 */
#include "renderer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "c_holder.h"

namespace devservice::detail {
namespace {

using Blob = CHolder<hb_blob_t, hb_blob_destroy>;
using Face = CHolder<hb_face_t, hb_face_destroy>;
using Font = CHolder<hb_font_t, hb_font_destroy>;
using Buffer = CHolder<hb_buffer_t, hb_buffer_destroy>;
using Surface = CHolder<cairo_surface_t, cairo_surface_destroy>;
using Context = CHolder<cairo_t, cairo_destroy>;
using FontFace = CHolder<cairo_font_face_t, cairo_font_face_destroy>;
using FontOptions = CHolder<cairo_font_options_t, cairo_font_options_destroy>;

// Limit in pixels for each side, checked before the real surface is created.
constexpr int max_image_side = 16384;

// FreeType's library object is not safe for concurrent use, and cairo may release faces of it during any
// drawing call; one lock around every render keeps all of that on one thread at a time.
std::mutex& render_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Created once and kept for the life of the process: cairo may still hold faces of it in its caches.
FT_Library freetype() {
    // A failed initialisation is remembered too: the pointer then stays null and every later
    // render reports the font as unreadable.
    static FT_Library library = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return library;
}

// Replaces control characters one for one with spaces, so a line break or tab does not reach the
// shaper. Bytes of multi-byte UTF-8 characters are 0x80 or higher and pass unchanged.
std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return out;
}

// The caller must hold the render lock. On success the result has at least one entry, even for
// empty text, because the final pen position is appended; callers must remove it before using the
// glyphs.
std::expected<std::vector<ShapedGlyph>, RenderError> shape_locked(const std::filesystem::path& font_file,
                                                                  std::string_view text, int pixel_size) {
    Blob blob(hb_blob_create_from_file_or_fail(font_file.c_str()));
    if (!blob) return std::unexpected(RenderError::FontUnreadable);
    Face face(hb_face_create(blob.get(), 0));
    // HarfBuzz returns an empty face, not null, for data it cannot use, so a file that opens but
    // is no font is caught here by its zero glyphs.
    if (hb_face_get_glyph_count(face.get()) == 0) return std::unexpected(RenderError::FontUnreadable);
    Font font(hb_font_create(face.get()));
    // HarfBuzz works in integers, so 64 units stand for one pixel to keep fractions: at 20 pixels
    // the em is 1280 units, and an advance of 672 becomes 10.5 pixels below.
    hb_font_set_scale(font.get(), pixel_size * 64, pixel_size * 64);

    Buffer buffer(hb_buffer_create());
    const std::string clean = printable(text);
    hb_buffer_add_utf8(buffer.get(), clean.data(), static_cast<int>(clean.size()), 0, static_cast<int>(clean.size()));
    // Fixed direction and language, so the result does not depend on the locale of the process.
    hb_buffer_set_direction(buffer.get(), HB_DIRECTION_LTR);
    hb_buffer_set_language(buffer.get(), hb_language_from_string("th", -1));
    // Fills in only what is still unset, here the script, taken from the text; the direction and
    // language set above stay.
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(font.get(), buffer.get(), nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    std::vector<ShapedGlyph> glyphs;
    glyphs.reserve(count);
    double pen_x = 0, pen_y = 0;
    for (unsigned i = 0; i < count; ++i) {
        // After shaping, `codepoint` holds a glyph id, not a character. The offset moves this
        // glyph alone, while the advance moves the pen for all that follow, which is how a mark
        // can sit above its base without widening the line.
        glyphs.push_back({infos[i].codepoint, pen_x + positions[i].x_offset / 64.0,
                          pen_y + positions[i].y_offset / 64.0});
        pen_x += positions[i].x_advance / 64.0;
        pen_y += positions[i].y_advance / 64.0;
    }
    // One more entry carries the pen position after the last glyph: the advance of the whole line.
    glyphs.push_back({0, pen_x, pen_y});
    return glyphs;
}

// A cairo face over a FreeType face of the file; the FreeType face goes when cairo lets the face go.
std::expected<FontFace, RenderError> cairo_face(const std::filesystem::path& font_file) {
    FT_Library library = freetype();
    FT_Face ft_face = nullptr;
    if (library == nullptr || FT_New_Face(library, font_file.c_str(), 0, &ft_face) != 0) {
        return std::unexpected(RenderError::FontUnreadable);
    }
    FontFace face(cairo_ft_font_face_create_for_ft_face(ft_face, FT_LOAD_NO_HINTING));
    // Cairo identifies user data by the address of the key, so the key must be static; its content
    // does not matter.
    static const cairo_user_data_key_t owner_key{};
    const auto done = [](void* data) { FT_Done_Face(static_cast<FT_Face>(data)); };
    if (cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(face.get(), &owner_key, ft_face, done) != CAIRO_STATUS_SUCCESS) {
        // Cairo has not taken over the FreeType face on this path, so it is freed by hand, after
        // the cairo face that refers to it. On success the callback does it, and freeing it here
        // as well would be a double free.
        face.reset();
        FT_Done_Face(ft_face);
        return std::unexpected(RenderError::Failed);
    }
    return face;
}

// Used for both the measuring and the drawing context, so that the measured extents fit what is
// drawn. Hinting is off because it would round outlines and metrics away from the fractional
// positions of the shaper.
void use_font(cairo_t* cr, cairo_font_face_t* face, int pixel_size) {
    FontOptions options(cairo_font_options_create());
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, pixel_size);
    cairo_set_font_options(cr, options.get());
}

// Cairo calls this repeatedly with successive pieces of the PNG, so it must append and not assign.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::expected<std::vector<ShapedGlyph>, RenderError> shape_text(const std::filesystem::path& font_file,
                                                                std::string_view text, int pixel_size) {
    const std::scoped_lock lock(render_mutex());
    auto glyphs = shape_locked(font_file, text, pixel_size);
    if (glyphs) glyphs->pop_back();
    return glyphs;
}

std::expected<std::string, RenderError> render_png(const std::filesystem::path& font_file, std::string_view text,
                                                   int pixel_size) {
    // Declared first and so released last: the cairo objects below are destroyed, and may free
    // FreeType faces, while the lock is still held. The mutex is not recursive, so calling
    // `shape_text` from here would deadlock.
    const std::scoped_lock lock(render_mutex());
    auto shaped = shape_locked(font_file, text, pixel_size);
    if (!shaped) return std::unexpected(shaped.error());
    // The advance must be read before the entry is removed, or it would be drawn as a glyph with
    // id 0.
    const double advance = shaped->back().x;
    shaped->pop_back();
    auto face = cairo_face(font_file);
    if (!face) return std::unexpected(face.error());

    // Cairo's y grows downwards from the baseline.
    std::vector<cairo_glyph_t> glyphs;
    for (const auto& g : *shaped) glyphs.push_back({g.glyph, g.x, -g.y});

    // Measure on a scratch surface: the image holds the font's ascent and descent and all ink.
    Surface scratch(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    Context measure(cairo_create(scratch.get()));
    use_font(measure.get(), face->get(), pixel_size);
    cairo_font_extents_t font_extents{};
    cairo_font_extents(measure.get(), &font_extents);
    cairo_text_extents_t ink{};
    cairo_glyph_extents(measure.get(), glyphs.data(), static_cast<int>(glyphs.size()), &ink);
    // Y grows downwards, so the top is the smaller value. With ascent 20, descent 6 and ink from
    // -24 to 2, top is -24 and bottom is 6: a high mark enlarges the image and is not clipped.
    const double top = std::min(-font_extents.ascent, ink.y_bearing);
    const double bottom = std::max(font_extents.descent, ink.y_bearing + ink.height);
    const double left = std::min(0.0, ink.x_bearing);
    const double right = std::max(advance, ink.x_bearing + ink.width);
    // At 32 pixels the padding is 4 on each side, so the 30 pixels of the example above give a
    // height of 38.
    const int pad = std::max(2, pixel_size / 8);
    const int width = static_cast<int>(std::ceil(right - left)) + 2 * pad;
    const int height = static_cast<int>(std::ceil(bottom - top)) + 2 * pad;
    if (width <= 0 || height <= 0 || width > max_image_side || height > max_image_side) {
        return std::unexpected(RenderError::Failed);
    }

    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    Context cr(cairo_create(surface.get()));
    use_font(cr.get(), face->get(), pixel_size);
    // Moves the measured box to the padding's corner: with `left` at -3 and a padding of 4, a
    // glyph at x 0 goes to 7 and its leftmost ink to 4.
    for (auto& g : glyphs) {
        g.x += pad - left;
        g.y += pad - top;
    }
    cairo_set_source_rgba(cr.get(), 0.09, 0.09, 0.11, 1.0);
    cairo_show_glyphs(cr.get(), glyphs.data(), static_cast<int>(glyphs.size()));
    cairo_surface_flush(surface.get());
    // A cairo context keeps its first error, so this one check also covers the creation of the
    // surface and the calls before it.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::unexpected(RenderError::Failed);

    std::string png;
    if (cairo_surface_write_to_png_stream(surface.get(), append_bytes, &png) != CAIRO_STATUS_SUCCESS) {
        return std::unexpected(RenderError::Failed);
    }
    return png;
}

}  // namespace devservice::detail
