#pragma once

#include "auth/session.h"
#include "db/db.h"
#include "library/library.h"
#include "runtime/clock.h"
#include "state/guarded.h"
#include "state/push_pacer.h"
#include "state/rows_text.h"
#include "state/snapshot.h"

#include <atomic>
#include <cassert>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace gx::state {

/// What the page shows, plus what the back end keeps beside it.
struct HandleData {
    StateSnapshot snapshot;
    /// True once the service answered a status request since the library was shown
    /// without it; not sent to the page.
    bool service_confirmed = false;
    /// The last check of each font that is on; shown on its row while it is on.
    std::map<std::string, FontReadiness> readiness;
};

/// The snapshot and the way it reaches the page.
class AppHandleState : public Guarded<HandleData> {
public:
    using Emitter = std::function<void(const std::string& snapshot_json)>;

    /// Installs where pushes go (the window shell's event to the page). Thread-safe.
    void set_emitter(Emitter emitter);
    /// From now on pushes are paced: at most one per `interval`, the last carrying
    /// the state of its moment (the program uses one frame). Called once, at setup.
    void pace_pushes(runtime::Clock& clock, runtime::Millis interval);
    /// Copies the snapshot under the state lock, then serialises and emits it without
    /// the lock; when paced, on the pacer's thread.
    void push_state() const;
    /// Sends a paced push that is still waiting, now; nothing when none waits.
    void flush_pushes() const;
    [[nodiscard]] StateSnapshot snapshot() const;
    [[nodiscard]] Screen screen() const;

private:
    void emit_now() const;
    [[nodiscard]] PushPacer* pacer() const;

    mutable std::mutex emitter_mutex_;
    std::shared_ptr<const Emitter> emitter_;
    /// The rows' JSON text of the last push: a push writes again only the rows that
    /// changed, none for a progress step or a notice.
    mutable std::mutex rows_text_mutex_;
    mutable RowsText rows_text_;
    /// Destroyed first: its last push still finds the emitter.
    std::unique_ptr<PushPacer> pacer_;
};

/// The signed-in session, or none.
using AuthState = Guarded<std::optional<auth::Session>>;
/// The sign-in that waits for a one-time code, or none.
using MfaPending = Guarded<std::optional<auth::Session>>;
/// The last applied library.
using LibraryState = Guarded<library::Library>;

/// The font-operation slot: at most one font is fetched or switched on at a time.
/// It also keeps a restore and a switch-on of the same font apart, as both take the
/// font's working copies away and put them back: the restore marks the font it is
/// registering without taking the slot. The lock is held only to test-and-set or
/// clear, so "busy" is decided without waiting.
class ActivateLock {
public:
    /// Takes the slot for `font_id`; false when another operation holds it or the
    /// restore is registering this font.
    [[nodiscard]] bool try_take(const std::string& font_id);
    void release();
    [[nodiscard]] std::optional<std::string> holder() const;

    /// Marks `font_id` as being registered by the restore; false when a switch-on of
    /// this font holds the slot.
    [[nodiscard]] bool try_mark_restoring(const std::string& font_id);
    void end_restoring();

private:
    struct Holders {
        std::optional<std::string> switch_on;
        std::optional<std::string> restoring;
    };
    Guarded<Holders> holders_;
};

/// Serialises token refreshes; the one lock that is held across a wait.
using RefreshLock = std::mutex;

/// Values beside the members, read and written without member locks.
struct ProcessValues {
    /// Seconds to add to the local clock to get the service's clock.
    std::atomic<std::int64_t> clock_offset{0};
    /// Unix seconds of the last status check.
    std::atomic<std::int64_t> last_status_check{0};
    /// Set once the quit path has started; never cleared.
    std::atomic<bool> quitting{false};
    /// Set by the outdated screen; this run restores no font after it.
    std::atomic<bool> outdated{false};
    /// Set while a restore of the fonts that were on runs.
    std::atomic<bool> restoring{false};
    /// How many sign-in bootstraps run now; a status check beside one would race it.
    std::atomic<int> bootstraps{0};
    /// Counts the hearts set or cleared here, so a library answer older than one keeps it.
    std::atomic<std::uint64_t> favourite_changes{0};
};

/// All shared state of the running program. Each member has its own lock and is
/// created once; the database and the library arrive during setup.
class AppState {
public:
    AppState() = default;
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    AppHandleState& handle() { return handle_; }
    AuthState& auth() { return auth_; }
    MfaPending& mfa() { return mfa_; }
    ActivateLock& activate() { return activate_; }
    RefreshLock& refresh_lock() { return refresh_lock_; }
    ProcessValues& process() { return process_; }

    /// Adds the database and the (empty) library during setup.
    void add_database(std::unique_ptr<db::Db> database);
    [[nodiscard]] bool has_database() const { return db_ != nullptr; }
    db::Db& db()
    {
        assert(db_ && "the database is added during setup, before anything uses it");
        return *db_;
    }
    LibraryState& library()
    {
        assert(library_ && "the library is added during setup, before anything uses it");
        return *library_;
    }

private:
    // Created in this order before the window exists.
    AppHandleState handle_;
    AuthState auth_;
    MfaPending mfa_;
    ActivateLock activate_;
    RefreshLock refresh_lock_;
    ProcessValues process_;
    // Added by setup.
    std::unique_ptr<db::Db> db_;
    std::unique_ptr<LibraryState> library_;
};

} // namespace gx::state
