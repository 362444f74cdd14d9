#pragma once

// The page's calls and their reader. Kept free of std::expected so the fuzz target
// (built with clang, whose library lacks it here) can take the reader alone.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace gx::commands {

/// The web site pages the page may open in the browser.
enum class ExternalTarget { Signup, ForgotPassword, Account, Agreement, Privacy, Download };

struct GetState {};
struct Login {
    std::string email;
    std::string password;
};
struct VerifyMfa {
    std::string code;
};
struct CancelMfa {};
struct Logout {};
struct RefreshLibrary {};
struct Activate {
    std::string font_id;
};
struct Deactivate {
    std::string font_id;
};
struct DeactivateAll {};
struct SetFavourite {
    std::string font_id;
    bool on = false;
};
struct Preview {
    std::string font_id;
    /// None means the default sample text.
    std::optional<std::string> text;
    /// One file's weight key; none means the font's usual preview weight.
    std::optional<std::string> weight;
};
/// The font's files with their styles, what it covers, and what of the text it lacks.
struct FontDetails {
    std::string font_id;
    /// None means the default sample text.
    std::optional<std::string> text;
};
struct DismissUpdate {};
struct OpenExternal {
    ExternalTarget target;
};
struct RespondClose {
    bool confirm = false;
};

/// One decoded call from the page.
using Command = std::variant<GetState, Login, VerifyMfa, CancelMfa, Logout, RefreshLibrary, Activate, Deactivate,
                             DeactivateAll, SetFavourite, Preview, DismissUpdate, OpenExternal, RespondClose,
                             FontDetails>;

/// Reads a call by name and JSON arguments; none for an unknown name or a missing or
/// mistyped argument, with `refusal` saying which.
[[nodiscard]] std::optional<Command> read_command(std::string_view name, const nlohmann::json& args,
                                                  std::string& refusal);

/// Short commands that run to completion on the window's thread; the rest run as tasks.
[[nodiscard]] bool runs_on_window_thread(const Command& command);

/// The path of a web site page, appended to the web site's base address.
[[nodiscard]] std::string_view external_path(ExternalTarget target);

} // namespace gx::commands
