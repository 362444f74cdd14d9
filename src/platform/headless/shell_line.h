#pragma once

// One input line of the headless shell, as read. Kept free of std::expected so the
// fuzz target (built with clang) can take it alone.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace gx::platform {

struct ShellLine {
    enum class Kind {
        Blank,       // only spaces: ignored
        NotObject,   // not JSON, or JSON but not an object: refused
        Window,      // {"window": …}; `window` is empty when it is not a string
        MissingName, // a call without a string "command": refused under its id
        Call,        // {"id", "command", "args"}
    };
    Kind kind = Kind::Blank;
    std::string window;
    nlohmann::json id;
    std::string command;
    nlohmann::json args;
};

[[nodiscard]] ShellLine read_shell_line(std::string_view line);

} // namespace gx::platform
