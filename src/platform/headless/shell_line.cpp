/*
 * Sorts one input line into a kind through checks in a fixed order; malformed JSON becomes a kind
 * of its own and not an exception.
 */
#include "platform/headless/shell_line.h"

namespace gx::platform {

ShellLine read_shell_line(std::string_view line)
{
    ShellLine read;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos)
        return read;
    auto message = nlohmann::json::parse(line, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        read.kind = ShellLine::Kind::NotObject;
        return read;
    }
    // Looked at first, so {"window":"focus","command":"x"} is a window request and its command is
    // ignored.
    if (auto window = message.find("window"); window != message.end()) {
        read.kind = ShellLine::Kind::Window;
        if (window->is_string())
            read.window = window->get<std::string>();
        return read;
    }
    // Taken before the command is checked, so that a refusal can still carry it.
    if (auto id = message.find("id"); id != message.end())
        read.id = std::move(*id);
    auto command = message.find("command");
    if (command == message.end() || !command->is_string()) {
        read.kind = ShellLine::Kind::MissingName;
        return read;
    }
    read.kind = ShellLine::Kind::Call;
    read.command = command->get<std::string>();
    if (auto args = message.find("args"); args != message.end())
        read.args = std::move(*args);
    return read;
}

} // namespace gx::platform
