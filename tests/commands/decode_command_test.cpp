/*
 * Checks the step that turns a command name and JSON arguments into a typed command, or into a
 * refusal text. The tests cover the accepted calls, the exact wording of refusals, the
 * preservation of argument values and the choice of thread. Only decoding happens here, so no app
 * object is needed.
 */
#include "commands/command.h"

#include <gtest/gtest.h>

namespace gx::commands {
namespace {

using nlohmann::json;

// Commands without arguments accept either null or an empty object, as get_state and cancel_mfa
// show. In these tables nlohmann::json turns a braced list of pairs that each start with a string
// into an object.
TEST(DecodeCommand, AcceptsEveryCommandWithItsExactArgumentNames)
{
    const std::vector<std::pair<std::string, json>> calls = {
        {"get_state", nullptr},
        {"login", {{"email", "a@b.test"}, {"password", " pw "}}},
        {"verify_mfa", {{"code", "123456"}}},
        {"cancel_mfa", json::object()},
        {"logout", nullptr},
        {"refresh_library", nullptr},
        {"activate", {{"fontId", "x"}}},
        {"deactivate", {{"fontId", "x"}}},
        {"deactivate_all", nullptr},
        {"set_favourite", {{"fontId", "x"}, {"on", true}}},
        {"preview", {{"fontId", "x"}, {"text", nullptr}}},
        {"preview", {{"fontId", "x"}, {"text", "สวัสดี"}}},
        {"dismiss_update", nullptr},
        {"open_external", {{"target", "forgot_password"}}},
        {"respond_close", {{"confirm", false}}},
    };
    for (const auto& [name, args] : calls)
        EXPECT_TRUE(decode_command(name, args).has_value()) << name << " " << args.dump();
}

// Argument names are matched exactly, so font_id counts as a missing fontId. Types are strict as
// well: neither "yes" nor 1 passes for a boolean. The preview text may be null but must be
// present, and get_state refuses an array although it takes no arguments.
TEST(DecodeCommand, RefusesBadCallsBeforeAnyWork)
{
    struct Case {
        std::string name;
        json args;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"launch_rockets", nullptr, "unknown command \"launch_rockets\""},
        {"activate", json::object(), "missing argument \"fontId\""},
        {"activate", {{"font_id", "x"}}, "missing argument \"fontId\""},
        {"activate", {{"fontId", 5}}, "argument \"fontId\" must be a string"},
        {"set_favourite", {{"fontId", "x"}, {"on", "yes"}}, "argument \"on\" must be a boolean"},
        {"set_favourite", {{"fontId", "x"}}, "missing argument \"on\""},
        {"login", {{"email", "a@b.test"}}, "missing argument \"password\""},
        {"preview", {{"fontId", "x"}, {"text", 7}}, "argument \"text\" must be a string or null"},
        {"preview", {{"fontId", "x"}}, "missing argument \"text\""},
        {"open_external", {{"target", "elsewhere"}}, "unknown target \"elsewhere\""},
        {"respond_close", {{"confirm", 1}}, "argument \"confirm\" must be a boolean"},
        {"get_state", json::array({1}), "arguments must be an object"},
    };
    for (const auto& c : cases) {
        auto decoded = decode_command(c.name, c.args);
        // Stops before error() is read, since that is only valid when decoding failed.
        ASSERT_FALSE(decoded.has_value()) << c.name << " " << c.args.dump();
        EXPECT_EQ(decoded.error(), c.refusal);
    }
}

// Spaces around a password are part of it and must survive, otherwise a correct password would be
// refused. A null preview text becomes an empty optional, which stays distinct from an empty
// string.
TEST(DecodeCommand, KeepsArgumentsExactly)
{
    auto login = decode_command("login", {{"email", " a@b.test "}, {"password", " pw "}});
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(std::get<Login>(*login).password, " pw ");

    auto preview = decode_command("preview", {{"fontId", "x"}, {"text", nullptr}});
    ASSERT_TRUE(preview.has_value());
    EXPECT_FALSE(std::get<Preview>(*preview).text.has_value());
}

// Checks the four commands that report true and two that must report false. A new command needs a
// deliberate choice here, because work on the window thread holds up the window.
TEST(DecodeCommand, OnlyTheFourShortCommandsRunOnTheWindowThread)
{
    const std::vector<std::pair<std::string, json>> window = {
        {"get_state", nullptr}, {"dismiss_update", nullptr}, {"open_external", {{"target", "account"}}},
        {"respond_close", {{"confirm", true}}}};
    for (const auto& [name, args] : window)
        EXPECT_TRUE(runs_on_window_thread(*decode_command(name, args))) << name;
    EXPECT_FALSE(runs_on_window_thread(*decode_command("logout", nullptr)));
    EXPECT_FALSE(runs_on_window_thread(*decode_command("deactivate_all", nullptr)));
}

} // namespace
} // namespace gx::commands
