#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "devservice/library.h"
#include "service_impl.h"

namespace devservice::detail {

/// The three demo accounts, each with the whole demo library and some favourites and recent use.
[[nodiscard]] std::expected<void, std::string> install_demo(DevService::Impl& service,
                                                            const std::vector<FontSpec>& fonts, std::int64_t now);

}  // namespace devservice::detail
