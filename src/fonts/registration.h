#pragma once

#include "api/service_error.h"
#include "library/library.h"

#include <expected>
#include <string>

namespace gx {
struct App;
}

namespace gx::fonts {

/// Registers working copies of the font's stored files (those with a row), after taking
/// away the copies of an earlier registration. Nothing changes when a file is missing.
[[nodiscard]] std::expected<void, api::ServiceError> register_font(App& app, const std::string& font_id,
                                                                   library::FontSource source);

/// Takes the font's working copies off the font system and deletes them; succeeds at
/// once when the font has none.
[[nodiscard]] std::expected<void, api::ServiceError> unregister_font(App& app, const std::string& font_id);

/// Takes every font file this program registered off the desktop's font system.
void unregister_all(App& app);

} // namespace gx::fonts
