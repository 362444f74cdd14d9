#pragma once

#include <deque>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "devservice/faults.h"

namespace devservice::detail {

/// Which route a request took: the whole route ("sub-font") and its narrow key ("sub-font:list").
struct RouteKey {
    std::string general;
    std::string specific;
};

class FaultBook {
public:
    [[nodiscard]] std::expected<void, std::string> push(std::string_view key, Fault fault);
    /// The next fault for the narrow key, else for the whole route; it is used up.
    [[nodiscard]] std::optional<Fault> take(const RouteKey& key);
    void clear();
    [[nodiscard]] std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::deque<Fault>, std::less<>> queued_;
};

}  // namespace devservice::detail
