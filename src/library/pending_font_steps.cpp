// The refresh steps that act on font files are not part of this build yet.

#include "library/font_steps.h"

namespace gx::library {
void prune_vanished_files(App&, const Library&) {}
void switch_changed_sources(App&, const Library&, const runtime::CancelToken&) {}
void complete_missing_versions(App&, const Library&) {}
void start_update_of_changed_fonts(App&, const Library&) {}
} // namespace gx::library
