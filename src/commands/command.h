#pragma once

#include "commands/command_types.h"

#include <expected>

namespace gx::commands {

/// Decodes a call by name and JSON arguments. Unknown names and missing or mistyped
/// arguments are refused with a plain text before any work starts.
[[nodiscard]] inline std::expected<Command, std::string> decode_command(std::string_view name,
                                                                        const nlohmann::json& args)
{
    std::string refusal;
    auto command = read_command(name, args, refusal);
    if (!command)
        return std::unexpected(std::move(refusal));
    return std::move(*command);
}

} // namespace gx::commands
