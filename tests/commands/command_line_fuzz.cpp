// libFuzzer target for the headless shell's input: one line read as the shell reads it,
// then the call read as the dispatcher reads it. No line may crash either, and a call is
// either read or refused with a reason, never both.

#include "commands/command_types.h"
#include "platform/headless/shell_line.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto line = gx::platform::read_shell_line(text);
    if (line.kind != gx::platform::ShellLine::Kind::Call)
        return 0;
    std::string refusal;
    auto command = gx::commands::read_command(line.command, line.args, refusal);
    if (command.has_value() == !refusal.empty())
        __builtin_trap();
    if (command)
        (void)gx::commands::runs_on_window_thread(*command);
    return 0;
}
