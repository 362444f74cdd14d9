#pragma once

#include <nlohmann/json.hpp>

#include <expected>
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
                             DeactivateAll, SetFavourite, Preview, DismissUpdate, OpenExternal, RespondClose>;

/// Decodes a call by name and JSON arguments. Unknown names and missing or mistyped
/// arguments are refused with a plain text before any work starts.
[[nodiscard]] std::expected<Command, std::string> decode_command(std::string_view name, const nlohmann::json& args);

/// Short commands that run to completion on the window's thread; the rest run as tasks.
[[nodiscard]] bool runs_on_window_thread(const Command& command);

/// The path of a web site page, appended to the web site's base address.
[[nodiscard]] std::string_view external_path(ExternalTarget target);

} // namespace gx::commands
