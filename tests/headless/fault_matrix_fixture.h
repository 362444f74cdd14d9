#pragma once

// One run of `glyphix --headless` against the stand-in, shared by every cell of one request
// of the fault matrix: a demo member signed in, fonts of the test's own in the library, and
// what a cell needs to look at afterwards (the state, the offline copy, the stored files,
// the queue, the saved sign-in).

#include "db/connection.h"
#include "headless/headless_session.h"
#include "support/temp_dir.h"

#include <devservice/dev_service.h>
#include <devservice/totp.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace gx::testing {

/// The number of fault kinds: each gets a member font and a free font of its own, so that a
/// cell always fetches files no earlier cell stored.
inline constexpr int fault_kinds = 8;

class FaultMatrixFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        if (!has_desktop_session())
            GTEST_SKIP() << "needs the private desktop session of scripts/test-env";
        auto made = start_demo_service();
        ASSERT_TRUE(made) << made.error();
        service = std::move(*made);
        // The one-time-code cells sign in far more often than a member would.
        service->set_sign_in_limit({10'000, std::chrono::seconds(60)});
        add_fonts_of_our_own(devservice::demo_email);
        add_fonts_of_our_own(devservice::mfa_email);
    }

    void TearDown() override
    {
        if (program) {
            (void)service->set_offline(false);
            service->clear_faults();
            EXPECT_EQ(program->stop(), 0);
        }
    }

    void start_program()
    {
        program.emplace();
        ASSERT_TRUE(program->start(folder.path(), service->base_url(), service->api_key()));
    }

    static std::string member_font(int kind) { return devservice::font_id_for("Fault Member " + std::to_string(kind)); }
    static std::string free_font(int kind) { return devservice::font_id_for("Fault Free " + std::to_string(kind)); }

    nlohmann::json state() { return program->call("get_state")["ok"]; }

    nlohmann::json login(std::string_view email)
    {
        return program->call("login", {{"email", email}, {"password", devservice::demo_password}});
    }

    nlohmann::json verify_code()
    {
        auto code = devservice::totp_code(devservice::mfa_secret, service->service_time());
        EXPECT_TRUE(code);
        return program->call("verify_mfa", {{"code", code.value_or("")}});
    }

    /// Signs the demo member in and waits for the work after sign-in.
    void sign_in_demo()
    {
        ASSERT_EQ(login(devservice::demo_email)["ok"], nlohmann::json({{"mfa_required", false}}));
        settle();
    }

    void sign_out()
    {
        ASSERT_TRUE(program->call("logout").contains("ok"));
        settle();
    }

    /// Waits until the program is idle: nothing loading, no font in progress, and no new
    /// request at the service for a moment. False when it never got there.
    bool settle(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto give_up = std::chrono::steady_clock::now() + limit;
        std::size_t seen = service->requests().size();
        int quiet = 0;
        while (std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            auto now = state();
            const std::size_t requests = service->requests().size();
            const bool idle = !now.value("library_loading", true) && now["busy_font"].is_null();
            quiet = idle && requests == seen ? quiet + 1 : 0;
            seen = requests;
            if (quiet >= 4)
                return true;
        }
        return false;
    }

    /// The row of a font in the page's list; null when it is not listed.
    nlohmann::json row_of(const std::string& font_id)
    {
        const auto now = state();
        for (const auto& row : now["fonts"])
            if (row["id"] == font_id)
                return row;
        return nullptr;
    }

    std::filesystem::path data_folder() const { return folder.path() / "data" / "com.gx.mgr"; }

    /// The offline copy of the library as stored; empty when there is none.
    std::string offline_copy() const { return first_text("select json from fonts_cache where id = 1"); }

    /// A value of the program's key-value table; empty when there is none.
    std::string stored_value(const std::string& key) const
    {
        return first_text("select v from kv where k = ?1", {key});
    }

    /// Usage events still waiting in the queue.
    long queued_events() const { return std::stol(first_text("select count(*) from queue")); }

    /// Every stored font file (member and free), relative to the data folder.
    std::set<std::string> stored_files() const
    {
        std::set<std::string> files;
        for (const char* below : {"store", "free"}) {
            std::error_code error;
            const auto root = data_folder() / below;
            for (auto it = std::filesystem::recursive_directory_iterator(root, error);
                 !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
                if (it->is_regular_file() && it->path().extension() == ".bin")
                    files.insert(std::filesystem::relative(it->path(), data_folder()).string());
        }
        return files;
    }

    /// Usage events the service accepted whose body names this font.
    std::size_t events_at_service(const std::string& action, const std::string& font_id) const
    {
        const auto all = service->usage_events();
        return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const devservice::UsageEvent& event) {
            const auto ids = event.body.value("font_ids", nlohmann::json::array());
            return event.action == action && std::find(ids.begin(), ids.end(), font_id) != ids.end();
        }));
    }

    TempDir folder;
    std::unique_ptr<devservice::DevService> service;
    std::optional<HeadlessProgram> program;

private:
    void add_fonts_of_our_own(std::string_view email)
    {
        const std::filesystem::path file = std::filesystem::path(devservice::default_tlwg_folder) / "Loma.ttf";
        auto library = service->library_of(email);
        ASSERT_TRUE(library);
        for (int kind = 0; kind < fault_kinds; ++kind) {
            auto member = devservice::font_from_files("Fault Member " + std::to_string(kind), {file});
            member.ver = "1.0";
            auto public_one = devservice::font_from_files("Fault Free " + std::to_string(kind), {file},
                                                          devservice::FontSource::Free);
            public_one.ver = "1.0";
            library->fonts.push_back(std::move(member));
            library->fonts.push_back(std::move(public_one));
        }
        ASSERT_TRUE(service->set_library(email, *library));
    }

    std::string first_text(const char* sql, std::initializer_list<db::Param> params = {}) const
    {
        auto db = db::Connection::open(data_folder() / "index.db");
        if (!db)
            return {};
        auto rows = db->query(sql, params);
        if (!rows || !rows->step().value_or(false))
            return {};
        return rows->column_text(0);
    }
};

} // namespace gx::testing
