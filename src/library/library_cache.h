#pragma once

#include "library/library.h"

namespace gx {
struct App;
}

namespace gx::library {

/// Shows the offline copy: applies the stored library when there is one that still reads.
void load_cached_library(App& app);

/// Stores `library` as the offline copy; a failure is ignored.
void write_library_cache(App& app, const Library& library);

/// Whether the offline copy already is `library`: one is stored and the library shown,
/// which every copy written was, equals it. Cheaper than writing a big library again.
[[nodiscard]] bool offline_copy_is(App& app, const Library& library);

/// Merges `library` with the local history of use and publishes the page rows.
void apply_library(App& app, Library library);

} // namespace gx::library
