#pragma once

#include "platform/credential_store.h"
#include "platform/font_system.h"
#include "platform/window_shell.h"

#include <expected>
#include <memory>
#include <string>

namespace gx::platform {

/// The facilities of the desktop the program was built for, as `main` opens them.
struct Desktop {
    std::unique_ptr<CredentialStore> credentials;
    std::unique_ptr<FontSystem> fonts;
};

[[nodiscard]] Desktop open_desktop();

/// The program's window; an error text for the member when this desktop cannot show one.
[[nodiscard]] std::expected<std::unique_ptr<WindowShell>, std::string> open_window(std::string web_url);

/// Standard input and output carry the headless lines byte for byte (no CR added on Windows).
void use_binary_stdio();

/// Tells the member why the program cannot start: on standard error, and where a start
/// from the desktop has no terminal to read it, in a message box too.
void report_start_failure(const std::string& text);

} // namespace gx::platform
