#pragma once

#include "fonts/system_fonts.h"

#include <cstdint>
#include <optional>
#include <string>

namespace gx {
struct App;
}

namespace gx::fonts {

/// What a piece of work that may outlive its moment belongs to (a switch-on, a restore,
/// a refresh, a status check), captured when it starts: the member its events go to
/// and the generation that sign-out, expiry, another member, the outdated screen and
/// quit advance.
struct Moment {
    std::optional<std::string> member;
    std::uint64_t generation = 0;

    /// Whether nothing has ended the moment since; asked with the registration lock held.
    /// Work captured after the quit began (a restore of a sign-in still under way) never
    /// holds: its refused registrations must not read as files gone.
    [[nodiscard]] bool holds(const SystemFonts::Batch& batch) const
    {
        return !batch.refusing() && batch.generation() == generation;
    }
};

[[nodiscard]] Moment capture_moment(App& app);

/// Whether the moment still holds now; for work whose next step decides nothing else
/// under the registration lock.
[[nodiscard]] bool still_holds(App& app, const Moment& moment);

/// Ends the present moment: work begun before it stops at its next step with an effect.
void end_moment(App& app);

} // namespace gx::fonts
