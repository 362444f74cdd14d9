#pragma once

#include "app/app.h"
#include "db/open_database.h"
#include "platform/memory/memory_credential_store.h"
#include "platform/memory/memory_font_system.h"
#include "runtime/manual_clock.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"

#include <memory>

namespace gx::testing {

/// A complete App on a fake shell, virtual time, an in-memory credential store and
/// a real database file in a temporary folder, set up as start-up leaves it.
struct TestApp {
    TempDir folder;
    runtime::ManualClock clock;
    FakeShell shell;
    platform::MemoryCredentialStore credentials;
    platform::MemoryFontSystem fonts;
    std::unique_ptr<App> app;

    explicit TestApp(app::Settings settings = app::default_settings())
    {
        app = std::make_unique<App>(std::move(settings), clock, shell, credentials, fonts);
        app->data_folder = folder.path();
        auto database = db::open_database(folder.path());
        if (database)
            app->state.add_database(std::move(*database));
        app->state.handle().set_emitter([this](const std::string& json) { shell.emit_state(json); });
    }
};

} // namespace gx::testing
