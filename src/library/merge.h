#pragma once

#include "db/connection.h"
#include "library/library.h"
#include "state/snapshot.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace gx::library {

/// What this computer knows about use of fonts, read from `active_fonts`.
struct LocalHistory {
    /// Fonts that are on and not held back.
    std::unordered_set<std::string> on_ids;
    /// Each recorded font's last switch-off, or its switch-on while it has not been switched off.
    std::unordered_map<std::string, std::int64_t> last_used;
};

/// Takes the connection with the database lock held; a failed read gives empty parts.
[[nodiscard]] LocalHistory read_local_history(db::Connection& db);

/// The page rows of `library`, in its order. A font that is on was used `now`; any other
/// font was last used at the later of the local and the service's time, when either is known.
[[nodiscard]] std::vector<state::FontEntry> merge_rows(const Library& library, const LocalHistory& local,
                                                       std::int64_t now);

} // namespace gx::library
