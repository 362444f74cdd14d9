#pragma once

#include "commands/app_error.h"

#include <nlohmann/json.hpp>

#include <expected>

namespace gx::commands {

/// What a command answers: its JSON result, or the error the page shows.
using CommandResult = std::expected<nlohmann::ordered_json, AppError>;

/// Stands in for work that is not part of this build yet.
[[nodiscard]] inline AppError not_available_yet()
{
    return AppError{"server_error", "เกิดข้อผิดพลาด: ยังไม่รองรับในรุ่นนี้"};
}

} // namespace gx::commands
