// The offline copy, the merge and the version status are not part of this build yet.

#include "api/version_status.h"
#include "library/library_cache.h"

namespace gx::library {
void load_cached_library(App&) {}
void write_library_cache(App&, const Library&) {}
void apply_library(App&, Library) {}
} // namespace gx::library

namespace gx::api {
std::optional<Version> parse_version(std::string_view) { return std::nullopt; }
std::expected<Status, ServiceError> request_status(App&, const runtime::CancelToken&)
{
    return std::unexpected(ServiceError::offline());
}
bool is_outdated(const Status&) { return false; }
void outdated_transition(App&) {}
} // namespace gx::api
