/*
 * Runs commands through dispatch_command against a test app and checks the reply together with its
 * side effects. Each test sends a call through the fixture, which waits for background work, and
 * then looks at the state snapshot, the stored keys or what the test shell recorded. Replies come
 * in three kinds: Ok with a value, Error with an app error as JSON, and Refused for a call that
 * could not be decoded.
 */
#include "commands/dispatch.h"

#include "db/kv.h"
#include "state/snapshot_updates.h"
#include "support/test_app.h"

#include <gtest/gtest.h>

#include <future>

namespace gx::commands {
namespace {

using nlohmann::json;
using platform::ShellReply;

// GoogleTest builds a new fixture for each test, so every test starts with its own TestApp.
class Dispatch : public ::testing::Test {
protected:
    /// Sends one call and waits for its reply (task commands included).
    ShellReply call(const std::string& name, const json& args = nullptr)
    {
        // The callback holds a reference to this local promise, so it must have run before the
        // function returns; get() below ensures that. It must also run just once, because a second
        // set_value throws.
        std::promise<ShellReply> reply;
        auto answered = reply.get_future();
        dispatch_command(*t.app, name, args, [&reply](ShellReply r) { reply.set_value(std::move(r)); });
        // Waiting for idle, and not just for the reply, lets work that goes on after the answer
        // finish before a test inspects its effects.
        t.app->tasks.wait_idle();
        return answered.get();
    }

    testing::TestApp t;
};

// A fresh app must answer exactly like a default StateSnapshot, compared as JSON text.
TEST_F(Dispatch, GetStateAnswersTheSnapshot)
{
    auto reply = call("get_state");
    ASSERT_EQ(reply.kind, ShellReply::Kind::Ok);
    EXPECT_EQ(reply.value.dump(), state::to_json_text(state::StateSnapshot{}));
}

// A wrong argument type is caught while decoding, so the reply is Refused with plain text and no
// state is pushed.
TEST_F(Dispatch, RefusalsComeFromTheShellLayerNotAsAppErrors)
{
    auto reply = call("activate", {{"fontId", 1}});
    EXPECT_EQ(reply.kind, ShellReply::Kind::Refused);
    EXPECT_EQ(reply.refusal, "argument \"fontId\" must be a string");
    EXPECT_TRUE(t.shell.pushes().empty());
}

// With no offer there is no version to remember, so the call succeeds but must neither write the
// key nor push a snapshot.
TEST_F(Dispatch, DismissUpdateWithoutOfferChangesAndPushesNothing)
{
    auto reply = call("dismiss_update");
    EXPECT_EQ(reply.kind, ShellReply::Kind::Ok);
    EXPECT_TRUE(reply.value.is_null());
    EXPECT_TRUE(t.shell.pushes().empty());
    auto db = t.app->state.db().lock();
    EXPECT_EQ(db::kv_get(*db, db::keys::update_dismissed_version), std::nullopt);
}

TEST_F(Dispatch, DismissUpdateRemembersTheOfferedVersion)
{
    state::updates::update_offer(t.app->state.handle(), "0.3.0", false);
    // Counted after the offer, so that pushes caused by the offer itself do not blur the check for
    // exactly one more.
    auto pushes_before = t.shell.pushes().size();

    EXPECT_EQ(call("dismiss_update").kind, ShellReply::Kind::Ok);
    EXPECT_TRUE(t.app->state.handle().snapshot().update_dismissed);
    EXPECT_EQ(t.shell.pushes().size(), pushes_before + 1);
    auto db = t.app->state.db().lock();
    EXPECT_EQ(db::kv_get(*db, db::keys::update_dismissed_version), "0.3.0");
}

// The page sends a target name and never an address, so only these fixed paths can be opened. The
// refused target at the end must leave the count of opened addresses unchanged.
TEST_F(Dispatch, OpenExternalJoinsEachTargetToTheWebSite)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"signup", "/auth/signup"}, {"forgot_password", "/auth/forgot-password"}, {"account", "/account"},
        {"agreement", "/agreement"}, {"privacy", "/privacy"},                      {"download", "/download"},
    };
    for (const auto& [target, path] : cases) {
        auto reply = call("open_external", {{"target", target}});
        EXPECT_EQ(reply.kind, ShellReply::Kind::Ok) << target;
        EXPECT_EQ(t.shell.opened().back(), t.app->settings.web_url + path);
    }
    EXPECT_EQ(call("open_external", {{"target", "evil"}}).kind, ShellReply::Kind::Refused);
    EXPECT_EQ(t.shell.opened().size(), cases.size());
}

// The shell's own failure text must reach the user after the fixed Thai sentence, under the code
// open_failed.
TEST_F(Dispatch, OpenExternalFailureCarriesTheSystemText)
{
    t.shell.fail_opening("no default browser");
    auto reply = call("open_external", {{"target", "privacy"}});
    ASSERT_EQ(reply.kind, ShellReply::Kind::Error);
    EXPECT_EQ(reply.value.dump(),
              R"({"code":"open_failed","message":"เปิดเบราว์เซอร์ไม่สำเร็จ: no default browser"})");
}

// Answering no clears the prompt and nothing else: the window is not hidden and no exit is
// requested.
TEST_F(Dispatch, RespondCloseNoOnlyHidesTheDialog)
{
    state::updates::ask_to_close(t.app->state.handle());
    EXPECT_EQ(call("respond_close", {{"confirm", false}}).kind, ShellReply::Kind::Ok);
    EXPECT_FALSE(t.app->state.handle().snapshot().close_prompt);
    EXPECT_EQ(t.shell.hides(), 0);
    EXPECT_TRUE(t.shell.exit_codes().empty());
}

// Answering yes must clear the prompt, hide the window once, request exit code 0 once and mark the
// process as quitting.
TEST_F(Dispatch, RespondCloseYesHidesAndEndsTheLoopWithZero)
{
    state::updates::ask_to_close(t.app->state.handle());
    EXPECT_EQ(call("respond_close", {{"confirm", true}}).kind, ShellReply::Kind::Ok);
    t.app->tasks.wait_idle();
    EXPECT_FALSE(t.app->state.handle().snapshot().close_prompt);
    EXPECT_EQ(t.shell.hides(), 1);
    EXPECT_EQ(t.shell.exit_codes(), std::vector<int>{0});
    EXPECT_TRUE(t.app->state.process().quitting);
}

// The first id is one character short and the second ends in z, which is not a hex digit. Both
// must fail with invalid_font_id.
TEST_F(Dispatch, DeactivateChecksTheIdBeforeTouchingAnything)
{
    for (const char* bad : {"0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b-d9cb-469f-a165-70867728950z"}) {
        auto reply = call("deactivate", {{"fontId", bad}});
        ASSERT_EQ(reply.kind, ShellReply::Kind::Error);
        EXPECT_EQ(reply.value.dump(), R"({"code":"invalid_font_id","message":"ไม่พบฟอนต์ตัวนี้"})");
    }
    auto upper = call("deactivate", {{"fontId", "0F8FAD5B-D9CB-469F-A165-70867728950E"}});
    // Upper-case hex is a valid id. The call may still end in some other way, so only this one
    // error is ruled out; the code is read only when the reply is an Error.
    EXPECT_FALSE(upper.kind == ShellReply::Kind::Error && upper.value["code"] == "invalid_font_id");
}

// Having nothing to turn off counts as success, not as deactivate_failed.
TEST_F(Dispatch, DeactivateAllWithNothingOnAnswersNull)
{
    auto reply = call("deactivate_all");
    EXPECT_EQ(reply.kind, ShellReply::Kind::Ok);
    EXPECT_TRUE(reply.value.is_null());
}

TEST_F(Dispatch, RefreshLibraryAlwaysAnswersNull)
{
    auto reply = call("refresh_library");
    EXPECT_EQ(reply.kind, ShellReply::Kind::Ok);
    EXPECT_TRUE(reply.value.is_null());
}

// The pending session is placed directly, without a login. The second call finds nothing pending
// and must still succeed, so cancelling twice does no harm.
TEST_F(Dispatch, CancelMfaDropsThePendingSignIn)
{
    t.app->state.mfa().set(auth::Session{"access", "refresh", "user", "a@b.test", {"factor"}, 0});
    EXPECT_EQ(call("cancel_mfa").kind, ShellReply::Kind::Ok);
    EXPECT_FALSE(t.app->state.mfa().get().has_value());
    EXPECT_EQ(call("cancel_mfa").kind, ShellReply::Kind::Ok);
}

} // namespace
} // namespace gx::commands
