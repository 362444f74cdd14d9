/*
 * Reads a page call into a Command without std::expected, reporting a problem through the caller's
 * `refusal` string. Args turns each argument into a Field, and build either moves the values into
 * the command's struct or passes on the first problem. The remaining functions answer how a
 * decoded command is run and which site path a target has.
 */
#include "commands/command_types.h"

#include <array>
#include <utility>

namespace gx::commands {

namespace {
using nlohmann::json;

struct TargetName {
    std::string_view name;
    ExternalTarget target;
    std::string_view path;
};
// The size must equal the number of rows: a spare row would be value-initialised, and its empty
// name would match an empty target.
constexpr std::array<TargetName, 6> targets = {{
    {"signup", ExternalTarget::Signup, "/auth/signup"},
    {"forgot_password", ExternalTarget::ForgotPassword, "/auth/forgot-password"},
    {"account", ExternalTarget::Account, "/account"},
    {"agreement", ExternalTarget::Agreement, "/agreement"},
    {"privacy", ExternalTarget::Privacy, "/privacy"},
    {"download", ExternalTarget::Download, "/download"},
}};

/// One argument as read: its value, or the problem that refuses the call.
template<typename T>
struct Field {
    // Empty means refused. When T is itself an optional, the outer level says whether the argument
    // was accepted and the inner one whether it was null.
    std::optional<T> value;
    std::string problem;
};

// T appears only in the result, so callers must spell it out.
template<typename T>
Field<T> refused(std::string problem)
{
    return {std::nullopt, std::move(problem)};
}

/// Reads the arguments of one call; the first problem becomes the refusal.
class Args {
public:
    explicit Args(const json& args) : args_(args) {}

    Field<std::string> string(std::string_view key) const
    {
        auto value = find(key);
        if (!value)
            return refused<std::string>(missing(key));
        if (!value->is_string())
            return refused<std::string>("argument \"" + std::string(key) + "\" must be a string");
        return {value->get<std::string>(), {}};
    }

    Field<std::optional<std::string>> string_or_null(std::string_view key) const
    {
        auto value = find(key);
        if (!value)
            return refused<std::optional<std::string>>(missing(key));
        // The explicit inner optional matters: a bare nullopt would empty the outer one, and build
        // would treat an accepted null as a refusal.
        if (value->is_null())
            return {std::optional<std::string>(), {}};
        if (!value->is_string())
            return refused<std::optional<std::string>>("argument \"" + std::string(key) +
                                                       "\" must be a string or null");
        return {std::optional<std::string>(value->get<std::string>()), {}};
    }

    /// Absent and null are both none.
    Field<std::optional<std::string>> optional_string(std::string_view key) const
    {
        // Only absence is settled here. A present value still goes through the type check, so a
        // weight of 400 as a number is refused.
        if (!find(key))
            return {std::optional<std::string>(), {}};
        return string_or_null(key);
    }

    Field<bool> boolean(std::string_view key) const
    {
        auto value = find(key);
        if (!value)
            return refused<bool>(missing(key));
        if (!value->is_boolean())
            return refused<bool>("argument \"" + std::string(key) + "\" must be a boolean");
        return {value->get<bool>(), {}};
    }

private:
    static std::string missing(std::string_view key) { return "missing argument \"" + std::string(key) + "\""; }

    // The pointer refers into the caller's JSON and stays valid only while that is alive and
    // unchanged.
    const json* find(std::string_view key) const
    {
        if (!args_.is_object())
            return nullptr;
        auto it = args_.find(key);
        return it == args_.end() ? nullptr : &*it;
    }
    const json& args_;
};

/// The command of the fields, or none with the first field's problem (in argument order).
template<typename T, typename... Fields>
std::optional<Command> build(std::string& refusal, Fields&&... fields)
{
    // Takes the field by reference and copies its problem out only on failure, so a successful
    // build leaves `refusal` empty.
    auto check = [&](auto& field) {
        if (!field.value)
            refusal = field.problem;
        return field.value.has_value();
    };
    // && stops at the first failure from left to right. For "login" with {}, the refusal names
    // "email" and "password" is not checked.
    if (!(check(fields) && ...))
        return std::nullopt;
    // Values fill T by position, so each call below must list its fields in the struct's member
    // order.
    return Command(T{std::move(*fields.value)...});
}
} // namespace

std::optional<Command> read_command(std::string_view name, const json& args, std::string& refusal)
{
    // Clears text left from an earlier call, so after a success the string is empty.
    refusal.clear();
    // Null stands for no arguments. With "login" it passes here and is then refused for the
    // missing "email".
    if (!args.is_null() && !args.is_object()) {
        refusal = "arguments must be an object";
        return std::nullopt;
    }
    Args a(args);

    // Names match exactly, including case. Keys a command does not ask for are ignored, so extra
    // arguments do not refuse a call.
    if (name == "get_state")
        return GetState{};
    if (name == "login")
        return build<Login>(refusal, a.string("email"), a.string("password"));
    if (name == "verify_mfa")
        return build<VerifyMfa>(refusal, a.string("code"));
    if (name == "cancel_mfa")
        return CancelMfa{};
    if (name == "logout")
        return Logout{};
    if (name == "refresh_library")
        return RefreshLibrary{};
    if (name == "activate")
        return build<Activate>(refusal, a.string("fontId"));
    if (name == "deactivate")
        return build<Deactivate>(refusal, a.string("fontId"));
    if (name == "deactivate_all")
        return DeactivateAll{};
    if (name == "set_favourite")
        return build<SetFavourite>(refusal, a.string("fontId"), a.boolean("on"));
    // "text" must be present, though it may be null, while "weight" may be left out: {"fontId":
    // "x", "text": null} is accepted with both none.
    if (name == "preview")
        return build<Preview>(refusal, a.string("fontId"), a.string_or_null("text"), a.optional_string("weight"));
    if (name == "font_details")
        return build<FontDetails>(refusal, a.string("fontId"), a.string_or_null("text"));
    if (name == "dismiss_update")
        return DismissUpdate{};
    // A string of the right type can still be refused here, since it must also name a row of the
    // table.
    if (name == "open_external") {
        auto target = a.string("target");
        if (!target.value) {
            refusal = target.problem;
            return std::nullopt;
        }
        for (const auto& known : targets)
            if (known.name == *target.value)
                return OpenExternal{known.target};
        refusal = "unknown target \"" + *target.value + "\"";
        return std::nullopt;
    }
    if (name == "respond_close")
        return build<RespondClose>(refusal, a.boolean("confirm"));
    // Reached only when no name above matched, as each branch returns.
    refusal = "unknown command \"" + std::string(name) + "\"";
    return std::nullopt;
}

// Dispatch relies on this list to choose the handler's form: a type listed here needs a handler
// without a cancel token, any other needs one with it.
bool runs_on_window_thread(const Command& command)
{
    return std::holds_alternative<GetState>(command) || std::holds_alternative<DismissUpdate>(command) ||
           std::holds_alternative<OpenExternal>(command) || std::holds_alternative<RespondClose>(command);
}

std::string_view external_path(ExternalTarget target)
{
    for (const auto& known : targets)
        if (known.target == target)
            return known.path;
    // An enumerator missing from the table yields an empty path, not an error.
    return "";
}

} // namespace gx::commands
