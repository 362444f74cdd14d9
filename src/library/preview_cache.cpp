/*
 * Reads and writes whole preview images through the font store, reducing its errors to none or
 * false.
 */
#include "library/preview_cache.h"

#include "fonts/font_store.h"

#include <system_error>

namespace gx::library {

std::optional<std::string> read_cached_preview(const std::filesystem::path& file)
{
    std::error_code error;
    // The overload with an error code reports a failed lookup as false instead of throwing.
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    auto bytes = fonts::read_whole_file(file);
    if (!bytes)
        return std::nullopt;
    return std::move(*bytes);
}

bool write_cached_preview(const std::filesystem::path& file, std::string_view bytes)
{
    return fonts::write_atomic(file, bytes).has_value();
}

} // namespace gx::library
