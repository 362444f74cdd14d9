#pragma once

#include "api/service_error.h"
#include "fonts/system_fonts.h"
#include "runtime/cancel.h"

#include <expected>
#include <string>

namespace gx {
struct App;
}

namespace gx::fonts {

enum class IncludeHeldBack { No, Yes };

/// How a switch-on ended that did not fail: the font is on, or the moment it began in
/// passed (sign-out, another member, the outdated screen, quit, a switch-off of the
/// font) and it left nothing behind.
enum class SwitchedOn { On, MomentPassed };

/// Switches a font of the library on: takes the font-operation slot (busy when another
/// switch-on holds it), fetches what is missing, brings stored files up to date,
/// registers the font and records it as on, its use billed to the member it began for.
/// Every exit clears the progress it showed.
[[nodiscard]] std::expected<SwitchedOn, api::ServiceError> switch_on(App& app, const std::string& font_id,
                                                                     const runtime::CancelToken& cancel);

/// Switches a font off; it stays on when the font system cannot let it go.
[[nodiscard]] std::expected<void, api::ServiceError> switch_off(App& app, const std::string& font_id);
/// The same inside a batch the caller holds, without showing the row off.
[[nodiscard]] std::expected<void, api::ServiceError> switch_off(App& app, const std::string& font_id,
                                                                SystemFonts::Batch& batch);

/// Switches on again the fonts recorded as on (and, when asked, those held back);
/// every failure is absorbed and counted in the notice. One restore runs at a time,
/// none after the outdated screen; when its moment passes it stops and leaves what is
/// recorded as it is.
void restore_active_fonts(App& app, IncludeHeldBack include_held_back, const runtime::CancelToken& cancel);

/// Marks every font recorded as on as held back and shows every row off.
void hold_back_all(App& app);

} // namespace gx::fonts
