#pragma once

#include "commands/app_error.h"

#include <nlohmann/json.hpp>

#include <expected>

namespace gx::commands {

/// What a command answers: its JSON result, or the error the page shows.
using CommandResult = std::expected<nlohmann::ordered_json, AppError>;

} // namespace gx::commands
