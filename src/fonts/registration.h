#pragma once

#include "api/service_error.h"
#include "fonts/system_fonts.h"
#include "library/library.h"

#include <expected>
#include <functional>
#include <string>

namespace gx {
struct App;
}

namespace gx::fonts {

/// Registers working copies of the font's stored files (those with a row), after taking
/// away the copies of an earlier registration. Nothing changes when a file is missing.
[[nodiscard]] std::expected<void, api::ServiceError> register_font(App& app, const std::string& font_id,
                                                                   library::FontSource source);

/// Whether the work that registers still wants the font; asked under the registration lock.
using StillWanted = std::function<bool(const SystemFonts::Batch&)>;
enum class Registered { Yes, NoLongerWanted };

/// `register_font` for work that may outlive its moment: right before the font system
/// is called, under the same lock, `still_wanted` decides; when it says no, the working
/// copies go again and nothing is registered.
[[nodiscard]] std::expected<Registered, api::ServiceError>
register_font(App& app, const std::string& font_id, library::FontSource source, const StillWanted& still_wanted);

/// Takes the font's working copies off the font system and deletes them; succeeds at
/// once when the font has none.
[[nodiscard]] std::expected<void, api::ServiceError> unregister_font(App& app, const std::string& font_id);
/// The same inside a batch the caller holds.
[[nodiscard]] std::expected<void, api::ServiceError> unregister_font(App& app, const std::string& font_id,
                                                                     SystemFonts::Batch& batch);

/// Whether the font's working copies are registered now.
[[nodiscard]] bool is_registered(App& app, const std::string& font_id);

/// Takes every font file this program registered off the desktop's font system.
void unregister_all(App& app);

} // namespace gx::fonts
