#pragma once

// Preview images: text shaped by HarfBuzz with the font's own OpenType tables (Thai marks stacked and
// placed by the font), drawn by cairo through FreeType on a transparent background.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace devservice::detail {

enum class RenderError { FontUnreadable, Failed };

/// The PNG bytes of `text` set in one line at `pixel_size` pixels per em. The same input gives the same
/// bytes.
[[nodiscard]] std::expected<std::string, RenderError> render_png(const std::filesystem::path& font_file,
                                                                 std::string_view text, int pixel_size);

/// One shaped glyph: its id and its position in pixels (y grows upwards, as HarfBuzz gives it).
struct ShapedGlyph {
    unsigned glyph = 0;
    double x = 0;
    double y = 0;
};

/// The shaping step alone, for tests that check where the marks go.
[[nodiscard]] std::expected<std::vector<ShapedGlyph>, RenderError> shape_text(const std::filesystem::path& font_file,
                                                                              std::string_view text, int pixel_size);

}  // namespace devservice::detail
