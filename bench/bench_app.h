/*
 * Assembles a whole App for a benchmark from a system clock, a fake shell and in-memory
 * credentials and fonts, with its database in a folder on disk. Construction makes the folder,
 * builds the App, hands it the database and then hooks the emitter, so a benchmark can call
 * program functions on `app` straight away. Pushed JSON is only measured, not kept.
 */
#pragma once

#include "app/app.h"
#include "db/open_database.h"
#include "platform/memory/memory_credential_store.h"
#include "platform/memory/memory_font_system.h"
#include "runtime/clock.h"
#include "support/fake_shell.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace gx::bench {

/// A program state on a database in a fresh temporary folder, removed at the end.
struct BenchApp {
    explicit BenchApp(app::Settings settings = app::default_settings())
        : folder(std::filesystem::temp_directory_path() /
                 ("glyphix-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
    {
        std::filesystem::create_directories(folder);
        app = std::make_unique<App>(std::move(settings), clock, shell, credentials, fonts);
        app->data_folder = folder;
        app->state.add_database(std::move(*db::open_database(folder)));
        app->state.handle().set_emitter([this](const std::string& json) { pushed_bytes += json.size(); });
    }
    ~BenchApp()
    {
        // The App owns the database opened in this folder, so it has to go before the folder is
        // deleted.
        app.reset();
        // The error_code overload reports a failed removal here instead of throwing from the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    runtime::SystemClock clock;
    testing::FakeShell shell;
    platform::MemoryCredentialStore credentials;
    platform::MemoryFontSystem fonts;
    std::unique_ptr<App> app;
    // Grows with every push and is never reset, so a per-push figure needs dividing by the number
    // of pushes.
    std::size_t pushed_bytes = 0;
};

} // namespace gx::bench
