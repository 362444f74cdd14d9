#pragma once

#include "api/api_client.h"
#include "app/settings.h"
#include "auth/auth_client.h"
#include "fonts/file_readings.h"
#include "fonts/system_fonts.h"
#include "http/client_slot.h"
#include "platform/credential_store.h"
#include "platform/font_system.h"
#include "platform/window_shell.h"
#include "runtime/clock.h"
#include "runtime/task_runtime.h"
#include "state/app_state.h"

#include <atomic>
#include <filesystem>

namespace gx {

/// Everything a command or a background task reaches: the shared state and the
/// services of the process. Made once by process start and kept until exit.
struct App {
    App(app::Settings settings_, runtime::Clock& clock_, platform::WindowShell& shell_,
        platform::CredentialStore& credentials_, platform::FontSystem& font_system_)
        : settings(std::move(settings_)), clock(clock_), shell(shell_), credentials(credentials_),
          font_system(font_system_), system_fonts(font_system_)
    {
    }
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const app::Settings settings;
    runtime::Clock& clock;
    platform::WindowShell& shell;
    platform::CredentialStore& credentials;
    platform::FontSystem& font_system;
    /// The font files this process registered with the font system.
    fonts::SystemFonts system_fonts;
    /// What the font system read from stored files, for the rows that show it.
    fonts::FileReadings file_readings;
    state::AppState state;
    /// Set by setup: where the database, the font store and the previews live.
    std::filesystem::path data_folder;
    /// Set by the first request to quit, so the shutdown starts once.
    std::atomic<bool> quit_requested{false};
    /// The clients of the hosted service, each made by its first request (through
    /// auth::auth_client and api::api_client) and kept until exit.
    http::ClientSlot<auth::AuthClient> auth_client;
    http::ClientSlot<api::ApiClient> api_client;
    /// Declared last so it is destroyed first: tasks end before the state they use goes.
    runtime::TaskRuntime tasks;
};

} // namespace gx
