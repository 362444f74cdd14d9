/*
 * Carries changes of the shared state to the page and guards the slot for font operations. A push
 * goes through the pacer once one is installed, otherwise straight to emit_now, which copies the
 * snapshot, turns it into text and calls the emitter outside the state lock. ActivateLock decides
 * a request in one step under its lock, so a caller is told "busy" instead of waiting for the font
 * work.
 */
#include "state/app_state.h"

namespace gx::state {

void AppHandleState::set_emitter(Emitter emitter)
{
    std::scoped_lock lock(emitter_mutex_);
    emitter_ = std::make_shared<const Emitter>(std::move(emitter));
}

void AppHandleState::pace_pushes(runtime::Clock& clock, runtime::Millis interval)
{
    auto pacer = std::make_unique<PushPacer>(clock, interval, [this] { emit_now(); });
    std::scoped_lock lock(emitter_mutex_);
    assert(!pacer_ && "pushes are paced once");
    pacer_ = std::move(pacer);
}

PushPacer* AppHandleState::pacer() const
{
    std::scoped_lock lock(emitter_mutex_);
    // The bare pointer stays good after the lock is released because the pacer is set once and
    // lives until this object is destroyed.
    return pacer_.get();
}

void AppHandleState::push_state() const
{
    if (PushPacer* paced = pacer())
        paced->request();
    else
        emit_now();
}

void AppHandleState::flush_pushes() const
{
    if (PushPacer* paced = pacer())
        paced->flush();
}

void AppHandleState::emit_now() const
{
    StateSnapshot copy = snapshot();
    std::shared_ptr<const Emitter> emitter;
    {
        std::scoped_lock lock(emitter_mutex_);
        // The shared copy keeps this emitter alive during the call even if set_emitter replaces it
        // meanwhile.
        emitter = emitter_;
    }
    if (!emitter || !*emitter)
        return;
    // A lost push is harmless: the next one carries the whole state again.
    try {
        std::string text;
        {
            // Held only while this push is written; pushes never wait on each other otherwise.
            std::scoped_lock lock(rows_text_mutex_);
            text = to_json_text(copy, rows_text_.of(copy.fonts));
        }
        (*emitter)(text);
    } catch (...) {
    }
}

StateSnapshot AppHandleState::snapshot() const
{
    return with([](const HandleData& data) { return data.snapshot; });
}

Screen AppHandleState::screen() const
{
    return with([](const HandleData& data) { return data.snapshot.screen; });
}

bool ActivateLock::try_take(const std::string& font_id)
{
    return holders_.with([&](Holders& holders) {
        // A switch-on blocks every other, even one of the same font; a restore blocks only its own
        // font. While "a" is being restored, "b" can take a free slot and "a" cannot.
        if (holders.switch_on || holders.restoring == font_id)
            return false;
        holders.switch_on = font_id;
        return true;
    });
}

void ActivateLock::release()
{
    // No owner is checked here, so only the caller whose try_take succeeded may release.
    holders_.with([](Holders& holders) { holders.switch_on.reset(); });
}

std::optional<std::string> ActivateLock::holder() const
{
    return holders_.with([](const Holders& holders) { return holders.switch_on; });
}

bool ActivateLock::try_mark_restoring(const std::string& font_id)
{
    return holders_.with([&](Holders& holders) {
        if (holders.switch_on == font_id)
            return false;
        holders.restoring = font_id;
        return true;
    });
}

void ActivateLock::end_restoring()
{
    holders_.with([](Holders& holders) { holders.restoring.reset(); });
}

void AppState::add_database(std::unique_ptr<db::Db> database)
{
    // Neither pointer has a lock of its own, so this must be done before other threads ask for the
    // database or the library.
    assert(!db_ && "the database is added once");
    db_ = std::move(database);
    library_ = std::make_unique<LibraryState>();
}

} // namespace gx::state
