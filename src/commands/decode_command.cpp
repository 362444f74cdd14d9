/*
 * Turns a call's name and JSON arguments into a typed Command or a plain-text refusal. Args checks
 * each argument's presence and type, and build combines the results into the command's struct. The
 * same table of targets serves both the decoding of "open_external" and the later lookup of a
 * page's path.
 */
#include "commands/command.h"

#include <array>
#include <utility>

namespace gx::commands {

namespace {
using nlohmann::json;
using Refusal = std::unexpected<std::string>;

// One row ties the page's word for a target to its enumerator and its site path, so the two
// lookups cannot disagree.
struct TargetName {
    std::string_view name;
    ExternalTarget target;
    std::string_view path;
};
constexpr std::array<TargetName, 6> targets = {{
    {"signup", ExternalTarget::Signup, "/auth/signup"},
    {"forgot_password", ExternalTarget::ForgotPassword, "/auth/forgot-password"},
    {"account", ExternalTarget::Account, "/account"},
    {"agreement", ExternalTarget::Agreement, "/agreement"},
    {"privacy", ExternalTarget::Privacy, "/privacy"},
    {"download", ExternalTarget::Download, "/download"},
}};

/// Reads the arguments of one call; the first problem becomes the refusal.
class Args {
public:
    // Keeps a reference, so the JSON must outlive this reader; decode_command uses it only within
    // its own call.
    explicit Args(const json& args) : args_(args) {}

    std::expected<std::string, std::string> string(std::string_view key) const
    {
        auto value = find(key);
        if (!value)
            return Refusal("missing argument \"" + std::string(key) + "\"");
        // A key that is present with null fails here as a wrong type, not above as a missing
        // argument.
        if (!value->is_string())
            return Refusal("argument \"" + std::string(key) + "\" must be a string");
        return value->get<std::string>();
    }

    // The key itself is required. Null gives a successful result holding an empty optional, which
    // differs from a refusal.
    std::expected<std::optional<std::string>, std::string> string_or_null(std::string_view key) const
    {
        auto value = find(key);
        if (!value)
            return Refusal("missing argument \"" + std::string(key) + "\"");
        if (value->is_null())
            return std::optional<std::string>();
        if (!value->is_string())
            return Refusal("argument \"" + std::string(key) + "\" must be a string or null");
        return std::optional<std::string>(value->get<std::string>());
    }

    std::expected<bool, std::string> boolean(std::string_view key) const
    {
        auto value = find(key);
        if (!value)
            return Refusal("missing argument \"" + std::string(key) + "\"");
        // There is no conversion: 1 and "true" are both refused.
        if (!value->is_boolean())
            return Refusal("argument \"" + std::string(key) + "\" must be a boolean");
        return value->get<bool>();
    }

private:
    // Gives a pointer into the arguments, or nullptr when the key is absent. Null arguments are
    // not an object, so every key then counts as absent.
    const json* find(std::string_view key) const
    {
        if (!args_.is_object())
            return nullptr;
        auto it = args_.find(key);
        return it == args_.end() ? nullptr : &*it;
    }
    const json& args_;
};

// The fields must come in the order of T's members, because T is filled by aggregate
// initialisation.
template<typename T, typename... Fields>
std::expected<Command, std::string> build(Fields&&... fields)
{
    std::string refusal;
    auto check = [&](auto& field) {
        if (!field && refusal.empty())
            refusal = field.error();
        return bool(field);
    };
    // The single & does not short-circuit, so check runs on every field; the empty() test keeps a
    // later failure from replacing the text already stored.
    if (!(check(fields) & ...))
        return Refusal(refusal);
    // Dereferencing is valid only here, after every field is known to hold a value.
    return Command(T{std::move(*fields)...});
}
} // namespace

std::expected<Command, std::string> decode_command(std::string_view name, const json& args)
{
    // Null is let through for calls that take no arguments; an array or a bare string is refused
    // whatever the name.
    if (!args.is_null() && !args.is_object())
        return Refusal("arguments must be an object");
    Args a(args);

    if (name == "get_state")
        return GetState{};
    if (name == "login")
        return build<Login>(a.string("email"), a.string("password"));
    if (name == "verify_mfa")
        return build<VerifyMfa>(a.string("code"));
    if (name == "cancel_mfa")
        return CancelMfa{};
    if (name == "logout")
        return Logout{};
    if (name == "refresh_library")
        return RefreshLibrary{};
    if (name == "activate")
        return build<Activate>(a.string("fontId"));
    if (name == "deactivate")
        return build<Deactivate>(a.string("fontId"));
    if (name == "deactivate_all")
        return DeactivateAll{};
    if (name == "set_favourite")
        return build<SetFavourite>(a.string("fontId"), a.boolean("on"));
    // Preview's weight is not listed, so it keeps its empty default and the usual weight applies.
    if (name == "preview")
        return build<Preview>(a.string("fontId"), a.string_or_null("text"));
    if (name == "dismiss_update")
        return DismissUpdate{};
    // Handled without build because the string must first be matched to an enumerator.
    if (name == "open_external") {
        auto target = a.string("target");
        if (!target)
            return Refusal(target.error());
        for (const auto& known : targets)
            if (known.name == *target)
                return OpenExternal{known.target};
        return Refusal("unknown target \"" + *target + "\"");
    }
    if (name == "respond_close")
        return build<RespondClose>(a.boolean("confirm"));
    return Refusal("unknown command \"" + std::string(name) + "\"");
}

bool runs_on_window_thread(const Command& command)
{
    return std::holds_alternative<GetState>(command) || std::holds_alternative<DismissUpdate>(command) ||
           std::holds_alternative<OpenExternal>(command) || std::holds_alternative<RespondClose>(command);
}

// A linear search by enumerator; a value without a row gives an empty path.
std::string_view external_path(ExternalTarget target)
{
    for (const auto& known : targets)
        if (known.target == target)
            return known.path;
    return "";
}

} // namespace gx::commands
