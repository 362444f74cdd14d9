/*
 * Keeps queues of scripted faults, one queue per route key, for requests to use up. push() accepts
 * a key after checking it against the known routes, and take() removes the oldest fault that fits
 * a request. One mutex guards the map in each method.
 */
#include "fault_book.h"

#include <array>

namespace devservice::detail {
namespace {

// Accepts a whole route, or a route with a detail after the first colon. "sub-font:list" splits
// into "sub-font" and "list"; "sub-font:" is refused for its empty detail.
bool known_route(std::string_view key) {
    static constexpr std::array<std::string_view, 8> whole{route::token,    route::challenge, route::verify,
                                                           route::logout,   route::user,      route::sub_font,
                                                           route::render,   route::storage};
    const std::size_t colon = key.find(':');
    const std::string_view base = key.substr(0, colon);
    bool found = false;
    for (const auto candidate : whole) found = found || candidate == base;
    if (!found) return false;
    if (colon == std::string_view::npos) return true;
    const std::string_view detail = key.substr(colon + 1);
    if (detail.empty()) return false;
    if (base == route::token) return detail == "password" || detail == "refresh_token";
    // These two take any detail unchecked; the remaining routes take none.
    return base == route::sub_font || base == route::storage;
}

}  // namespace

std::expected<void, std::string> FaultBook::push(std::string_view key, Fault fault) {
    if (!known_route(key)) return std::unexpected("unknown route: \"" + std::string(key) + "\"");
    // Both ends are allowed: 100 and 599 pass, 600 does not. The check also covers faults that
    // drop or delay.
    if (fault.status < 100 || fault.status > 599) {
        return std::unexpected("status out of range: " + std::to_string(fault.status));
    }
    const std::scoped_lock lock(mutex_);
    queued_[std::string(key)].push_back(std::move(fault));
    return {};
}

std::optional<Fault> FaultBook::take(const RouteKey& key) {
    const std::scoped_lock lock(mutex_);
    // The narrow key wins. With one fault under "sub-font:list" and one under "sub-font", the
    // first list request takes the narrow one, the second the general one, and the third gets
    // nothing.
    for (const auto& name : {key.specific, key.general}) {
        if (name.empty()) continue;
        const auto it = queued_.find(name);
        // A used-up queue stays in the map, so a key that is found may still have no fault.
        if (it == queued_.end() || it->second.empty()) continue;
        Fault fault = std::move(it->second.front());
        it->second.pop_front();
        return fault;
    }
    return std::nullopt;
}

void FaultBook::clear() {
    const std::scoped_lock lock(mutex_);
    queued_.clear();
}

std::size_t FaultBook::size() const {
    const std::scoped_lock lock(mutex_);
    std::size_t count = 0;
    for (const auto& [key, faults] : queued_) count += faults.size();
    return count;
}

}  // namespace devservice::detail
