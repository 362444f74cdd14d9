#pragma once

// The steps of a library refresh that act on stored and registered font files.
// They belong to the font store and activation, which the refresh calls in order.

#include "fonts/moment.h"
#include "library/library.h"
#include "runtime/cancel.h"

namespace gx {
struct App;
}

namespace gx::library {

/// Removes stored files whose index the font's (non-empty) file list no longer has.
void prune_vanished_files(App& app, const Library& library);

/// Switches on again, as member fonts, the fonts that are on as free copies but that
/// the library now lists as member fonts with files; a font whose member copy cannot
/// be switched on stays on as its free copy, or goes off with the notice. Stops when
/// the moment of the refresh passes.
void switch_changed_sources(App& app, const Library& library, const fonts::Moment& moment,
                            const runtime::CancelToken& cancel);

/// Switches off the fonts that are on but that the library no longer lists: their use
/// ends, they leave the desktop and are recorded off, and the notice counts them.
void switch_off_dropped_fonts(App& app, const Library& library, const fonts::Moment& moment);

/// Records the current version on stored files that were kept before versions were known.
void complete_missing_versions(App& app, const Library& library);

/// Starts the background update of fonts whose files changed on the service and returns.
void start_update_of_changed_fonts(App& app, const Library& library);

} // namespace gx::library
