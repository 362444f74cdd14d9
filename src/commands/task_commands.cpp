/*
 * Passes each command on to the session, library or font code and turns the outcome into a
 * CommandResult. A call that succeeds without a value answers with a JSON null, one with a value
 * answers with that value, and a failure goes back as its AppError. Apart from the pending sign-in
 * slot and the list of active fonts, the handlers touch no shared state themselves.
 */
#include "app/app.h"
#include "commands/font_id.h"
#include "commands/handlers.h"
#include "commands/module_entry_points.h"
#include "fonts/active_fonts.h"

namespace gx::commands {

namespace {
CommandResult null_or_error(const std::expected<void, AppError>& outcome)
{
    if (!outcome)
        return std::unexpected(outcome.error());
    return nullptr;
}
} // namespace

CommandResult handle(App& app, const Login& command, const runtime::CancelToken& cancel)
{
    // The password is used exactly as typed; only the address is trimmed.
    auto mfa_required = session::login(app, trim_unicode_space(command.email), command.password, cancel);
    // Failure is tested before the flag: the outer check asks whether the login call worked, and
    // only the dereferenced value says whether a code is still needed.
    if (!mfa_required)
        return std::unexpected(mfa_required.error());
    nlohmann::ordered_json result;
    result["mfa_required"] = *mfa_required;
    return result;
}

CommandResult handle(App& app, const VerifyMfa& command, const runtime::CancelToken& cancel)
{
    return null_or_error(session::verify_mfa(app, trim_unicode_space(command.code), cancel));
}

CommandResult handle(App& app, const CancelMfa&, const runtime::CancelToken& cancel)
{
    // Reading the pending session and emptying the slot are one step, so a second cancel finds
    // nothing to sign out. The sign-out itself runs after the slot has been let go.
    auto pending = app.state.mfa().with([](std::optional<auth::Session>& slot) { return std::exchange(slot, {}); });
    if (pending)
        session::sign_out_pending(app, *pending, cancel);
    return nullptr;
}

CommandResult handle(App& app, const Logout&, const runtime::CancelToken& cancel)
{
    return null_or_error(session::logout(app, cancel));
}

CommandResult handle(App& app, const RefreshLibrary&, const runtime::CancelToken& cancel)
{
    library::refresh_library(app, cancel);
    return nullptr;
}

CommandResult handle(App& app, const Activate& command, const runtime::CancelToken& cancel)
{
    return null_or_error(fonts::activate_font(app, command.font_id, cancel));
}

CommandResult handle(App& app, const Deactivate& command, const runtime::CancelToken& cancel)
{
    if (!is_well_formed_font_id(command.font_id))
        return std::unexpected(invalid_font_id_error());
    return null_or_error(fonts::deactivate_font(app, command.font_id, cancel));
}

CommandResult handle(App& app, const DeactivateAll&, const runtime::CancelToken& cancel)
{
    std::vector<std::string> ids;
    {
        // The inner scope releases the database lock once the ids are copied. Its mutex is not
        // recursive, so locking it again during the loop while still holding it here would
        // deadlock.
        auto db = app.state.db().lock();
        ids = fonts::active_font_ids(*db);
    }
    std::uint64_t failed = 0;
    // One failure does not stop the loop. With five fonts on and two failing, the other three are
    // still switched off and the error carries the count 2.
    for (const auto& id : ids)
        if (!fonts::deactivate_font(app, id, cancel))
            ++failed;
    if (failed > 0)
        return std::unexpected(to_app_error(api::ServiceError::deactivate_failed(failed)));
    return nullptr;
}

CommandResult handle(App& app, const SetFavourite& command, const runtime::CancelToken& cancel)
{
    return null_or_error(library::set_favourite(app, command.font_id, command.on, cancel));
}

CommandResult handle(App& app, const Preview& command, const runtime::CancelToken& cancel)
{
    auto address = library::preview(app, command.font_id, command.text, command.weight, cancel);
    if (!address)
        return std::unexpected(address.error());
    return *address;
}

CommandResult handle(App& app, const FontDetails& command, const runtime::CancelToken&)
{
    return fonts::font_details(app, command.font_id, command.text);
}

} // namespace gx::commands
