#include "state/app_state.h"

namespace gx::state {

void AppHandleState::set_emitter(Emitter emitter)
{
    std::scoped_lock lock(emitter_mutex_);
    emitter_ = std::make_shared<const Emitter>(std::move(emitter));
}

void AppHandleState::push_state() const
{
    StateSnapshot copy = snapshot();
    std::shared_ptr<const Emitter> emitter;
    {
        std::scoped_lock lock(emitter_mutex_);
        emitter = emitter_;
    }
    if (!emitter || !*emitter)
        return;
    // A lost push is harmless: the next one carries the whole state again.
    try {
        (*emitter)(to_json_text(copy));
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
    return slot_.with([&](std::optional<std::string>& slot) {
        if (slot)
            return false;
        slot = font_id;
        return true;
    });
}

void ActivateLock::release()
{
    slot_.set(std::nullopt);
}

std::optional<std::string> ActivateLock::holder() const
{
    return slot_.get();
}

void AppState::add_database(std::unique_ptr<db::Db> database)
{
    assert(!db_ && "the database is added once");
    db_ = std::move(database);
    library_ = std::make_unique<LibraryState>();
}

} // namespace gx::state
