#pragma once

#include "app/app.h"
#include "db/kv.h"
#include "db/open_database.h"
#include "platform/memory/memory_credential_store.h"
#include "platform/memory/memory_font_system.h"
#include "runtime/manual_clock.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gx::testing {

/// One row of table `queue`, read back as stored.
struct StoredRow {
    std::int64_t id = 0;
    std::string user_id;
    std::string action;
    // Text that is not valid JSON becomes a discarded value here rather than an exception, so a
    // comparison with the expected body fails.
    nlohmann::json body;
    std::int64_t at_unix = 0;
    std::int64_t offset = 0;
    std::int64_t attempts = 0;
};

/// An App on a real database file in a temporary folder, on virtual time (the default) or on the
/// machine's clock (for tests against the stand-in service, whose clock is real).
class QueueTest : public ::testing::Test {
protected:
    static constexpr std::int64_t start_time = 1'700'000'000;
    enum class Time { Virtual, Real };

    // The App exists before a derived constructor runs, so that constructor can already call
    // sign_in.
    QueueTest() { make_app(Time::Virtual, app::Settings{}); }

    /// Replaces the App (and its database connection) with a new one on the same folder.
    void make_app(Time time, app::Settings settings)
    {
        // The old App has to go first: its connection to the file closes before the same folder is
        // opened again.
        app_.reset();
        // The cast gives both branches the common type runtime::Clock&, so the choice binds to the
        // fixture's own clock and copies nothing.
        runtime::Clock& clock = time == Time::Virtual ? static_cast<runtime::Clock&>(clock_) : system_clock_;
        app_ = std::make_unique<App>(std::move(settings), clock, shell_, credentials_, fonts_);
        app_->data_folder = folder_.path();
        auto database = db::open_database(folder_.path());
        // A database held in memory counts as a failure too, since its rows would be lost at the
        // next make_app.
        if (!database || (*database)->in_memory())
            ADD_FAILURE() << "the test database could not be opened as a file";
        else
            app_->state.add_database(std::move(*database));
    }

    App& app() { return *app_; }
    // This is the manual clock even after make_app(Time::Real), when moving it no longer affects
    // the App.
    runtime::ManualClock& clock() { return clock_; }

    void sign_in(const std::string& user_id)
    {
        auth::Session session;
        session.access_token = "access-" + user_id;
        session.refresh_token = "refresh-" + user_id;
        session.user_id = user_id;
        // Expiry is counted from the App's own clock, so the session has an hour left on virtual
        // and real time alike.
        session.expires_at = app_->clock.now_unix() + 3600;
        app_->state.auth().set(session);
    }
    void sign_out() { app_->state.auth().set(std::nullopt); }

    void set_offset(std::int64_t offset) { app_->state.process().clock_offset = offset; }

    /// Runs one statement the test needs to arrange; a failure fails the test.
    void run_sql(const std::string& sql)
    {
        auto db = app_->state.db().lock();
        auto done = db->exec_batch(sql.c_str());
        // A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
        ASSERT_TRUE(done) << sql << ": " << done.error().message;
    }

    void set_key(std::string_view key, std::string_view value)
    {
        auto db = app_->state.db().lock();
        ASSERT_TRUE(db::kv_set(*db, key, value));
    }

    /// A row of `active_fonts`: on unless `deactivated_at` is given.
    void add_font(const std::string& font_id, std::int64_t activated_at, int billable = 1, int suspended = 0,
                  std::optional<std::int64_t> deactivated_at = std::nullopt)
    {
        auto db = app_->state.db().lock();
        // A missing deactivated_at is stored as SQL null, which is what marks the font as on; a
        // number, even 0, would not be null.
        auto added = db->run("insert into active_fonts (font_id, activated_at, suspended, deactivated_at, billable) "
                             "values (?1, ?2, ?3, ?4, ?5)",
                             {std::string_view(font_id), activated_at, std::int64_t{suspended},
                              deactivated_at ? db::Param(*deactivated_at) : db::Param(nullptr),
                              std::int64_t{billable}});
        ASSERT_TRUE(added) << added.error().message;
    }

    /// Every row of table `queue` in delivery order.
    std::vector<StoredRow> rows()
    {
        std::vector<StoredRow> result;
        auto db = app_->state.db().lock();
        auto statement =
            db->query("select id, user_id, action, body, at_unix, offset, attempts from queue order by id");
        // EXPECT with an explicit return, because ASSERT cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(statement);
        if (!statement)
            return result;
        while (true) {
            auto row = statement->step();
            EXPECT_TRUE(row);
            // An empty result is a failed step and a false one the end of the rows; both return
            // what was read so far, but only the failure is reported.
            if (!row || !*row)
                return result;
            result.push_back({statement->column_int64(0), statement->column_text(1), statement->column_text(2),
                              nlohmann::json::parse(statement->column_text(3), nullptr, false),
                              statement->column_int64(4), statement->column_int64(5), statement->column_int64(6)});
        }
    }

    std::vector<StoredRow> rows_of(const std::string& user_id)
    {
        std::vector<StoredRow> mine;
        for (auto& row : rows()) {
            if (row.user_id == user_id)
                mine.push_back(std::move(row));
        }
        return mine;
    }

    platform::MemoryCredentialStore& credentials() { return credentials_; }

private:
    // Members are destroyed in reverse order, so app_ must stay last: it goes before the clocks,
    // shell and stores it was given, and its database closes before the folder goes.
    TempDir folder_;
    runtime::ManualClock clock_{start_time};
    runtime::SystemClock system_clock_;
    FakeShell shell_;
    platform::MemoryCredentialStore credentials_;
    platform::MemoryFontSystem fonts_;
    std::unique_ptr<App> app_;
};

} // namespace gx::testing
