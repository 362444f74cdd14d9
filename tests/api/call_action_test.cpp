// The authorised service call with session upkeep, against the stand-in service.

#include "api/api_client.h"
#include "commands/module_entry_points.h"
#include "session/service_app.h"
#include "session/session_store.h"

#include <future>

namespace gx::testing {
namespace {

const nlohmann::json status_action = {{"action", "status"}};

class CallAction : public ServiceAppTest {
protected:
    void sign_in()
    {
        sign_in_member();
        // Forgets the requests of the sign-in itself, so the counts in the tests start at zero for
        // the call.
        service->clear_requests();
    }

    std::expected<nlohmann::json, api::ServiceError> call() { return api::call_action(app(), status_action, never); }
};

TEST_F(CallAction, PostsWithTheHeldSession)
{
    sign_in();
    auto answer = call();
    ASSERT_TRUE(answer) << static_cast<int>(answer.error().kind);
    EXPECT_TRUE(answer->is_object());
    EXPECT_EQ(sub_font_requests(), 1u);
    EXPECT_EQ(refresh_requests(), 0u);
    EXPECT_EQ(service->requests().back().header("Authorization"), "Bearer " + signed_in.access_token);
}

TEST_F(CallAction, RefreshesFirstWhenTheSessionIsAboutToExpire)
{
    sign_in();
    // The token is still valid for 100 seconds, yet near enough to its end that it is renewed
    // before the post. One post is then enough, as none is refused.
    test->clock.set_unix(signed_in.expires_at - 100);
    ASSERT_TRUE(call());
    EXPECT_EQ(refresh_requests(), 1u);
    EXPECT_EQ(sub_font_requests(), 1u);
    EXPECT_NE(service->requests().back().header("Authorization"), "Bearer " + signed_in.access_token);
}

TEST_F(CallAction, ThreeRefusedCallsShareOneRefreshAndEachRepeatsOnce)
{
    sign_in();
    // The service now refuses the held token while the client's clock still counts it as valid, so
    // it takes a refused post to start the refresh.
    service->expire_access_tokens();
    std::vector<std::future<std::expected<nlohmann::json, api::ServiceError>>> calls;
    for (int i = 0; i < 3; ++i)
        calls.push_back(std::async(std::launch::async, [this] { return call(); }));
    // Waits for all three calls before the counts below are read.
    for (auto& result : calls) {
        auto answer = result.get();
        EXPECT_TRUE(answer) << static_cast<int>(answer.error().kind);
    }
    EXPECT_EQ(refresh_requests(), 1u);
    // Each refused call repeats once; a call whose thread starts after the shared refresh has
    // finished goes out with the new token and is answered at once.
    EXPECT_GE(sub_font_requests(), 4u);
    // Six is three calls with two posts each. Four is one refused call with its repeat and two
    // late calls with one post each.
    EXPECT_LE(sub_font_requests(), 6u);
}

TEST_F(CallAction, RefusedAgainAfterTheRefreshIsUnauthorizedWithoutAThirdPost)
{
    sign_in();
    // Two refusals are queued: one for the first post, one for the repeat with the new token.
    fault(devservice::route::sub_font, devservice::error_answer(401, "unauthorized"));
    fault(devservice::route::sub_font, devservice::error_answer(401, "unauthorized"));
    EXPECT_EQ(call(), std::unexpected(api::ServiceError::unauthorized()));
    EXPECT_EQ(refresh_requests(), 1u);
    EXPECT_EQ(sub_font_requests(), 2u);
    // Refused after a good refresh: reported, not signed out.
    EXPECT_TRUE(held_session());
    EXPECT_EQ(app().state.handle().snapshot().screen, state::Screen::Library);
}

TEST_F(CallAction, OnBehalfOfAnotherMemberSendsNothing)
{
    sign_in();
    // The given id must match the signed-in member before anything is sent, so the action does not
    // go out under another member's session.
    auto answer = api::call_action_as(app(), "someone-else", status_action, never);
    EXPECT_EQ(answer, std::unexpected(api::ServiceError::unauthorized()));
    EXPECT_EQ(sub_font_requests(), 0u);

    EXPECT_TRUE(api::call_action_as(app(), signed_in.user_id, status_action, never));
    EXPECT_EQ(sub_font_requests(), 1u);
}

// The gateway refuses the token before the function runs, with a body of its own.
class GatewayRefusal : public CallAction, public ::testing::WithParamInterface<const char*> {};

TEST_P(GatewayRefusal, RefreshesOnceAndRepeats)
{
    sign_in();
    auto refusal = devservice::real_answer(GetParam());
    ASSERT_TRUE(refusal);
    fault(devservice::route::sub_font, *refusal);
    auto answer = call();
    ASSERT_TRUE(answer) << static_cast<int>(answer.error().kind);
    EXPECT_EQ(refresh_requests(), 1u);
    EXPECT_EQ(sub_font_requests(), 2u);
    // The session is read after the call, so this is the renewed token: the repeat did not reuse
    // the refused one.
    EXPECT_EQ(service->requests().back().header("Authorization"), "Bearer " + held_session()->access_token);
}

INSTANTIATE_TEST_SUITE_P(Table, GatewayRefusal, ::testing::Values("gateway_invalid_jwt", "gateway_invalid_jwt_format"),
                         [](const auto& test_case) { return std::string(test_case.param); });

// The function's own error code decides here. A code other than "unauthorized" says nothing
// against the token, so renewing it would not help.
TEST_F(CallAction, A401WithAnotherCodeOfTheFunctionIsNotRetried)
{
    sign_in();
    fault(devservice::route::sub_font, scripted(401, R"({"error":"invalid_body"})"));
    EXPECT_EQ(call(), std::unexpected(api::ServiceError::server_error("invalid_body")));
    EXPECT_EQ(refresh_requests(), 0u);
    EXPECT_EQ(sub_font_requests(), 1u);
}

TEST_F(CallAction, RefusedSavedSignInEndsTheSessionWithTheNotice)
{
    sign_in();
    // Makes the service refuse both the post and the refresh that follows. A refused refresh is
    // final: the held session and the saved token are dropped and the sign-in screen appears with
    // the notice.
    service->revoke_sessions(member_email);
    EXPECT_EQ(call(), std::unexpected(api::ServiceError::unauthorized()));
    EXPECT_EQ(refresh_requests(), 1u);
    EXPECT_FALSE(held_session());
    EXPECT_FALSE(test->credentials.token());
    auto shown = app().state.handle().snapshot();
    EXPECT_EQ(shown.screen, state::Screen::Login);
    EXPECT_EQ(shown.notice, "เซสชันหมดอายุ กรุณาเข้าสู่ระบบอีกครั้ง");
}

TEST_F(CallAction, RateLimitedRefreshKeepsTheSavedSignIn)
{
    sign_in();
    service->expire_access_tokens();
    // A 429 on the refresh says nothing about the saved token itself, so the token and the session
    // are kept, though this call still ends as unauthorized.
    fault(devservice::route::refresh_grant, scripted(429, "{}"));
    EXPECT_EQ(call(), std::unexpected(api::ServiceError::unauthorized()));
    EXPECT_EQ(test->credentials.token(), signed_in.refresh_token);
    EXPECT_TRUE(held_session());
    EXPECT_EQ(app().state.handle().snapshot().screen, state::Screen::Library);
}

TEST_F(CallAction, RestoresFromTheSavedSignInWhenNoSessionIsHeld)
{
    sign_in();
    // Drops the held session but leaves the saved refresh token, from which a single refresh
    // builds a new session.
    session::clear_session(app());
    ASSERT_TRUE(call());
    EXPECT_EQ(refresh_requests(), 1u);
    EXPECT_TRUE(held_session());
}

TEST_F(CallAction, WithoutAnySignInIsUnauthorizedWithoutARequest)
{
    EXPECT_EQ(call(), std::unexpected(api::ServiceError::unauthorized()));
    // With no saved token there is nothing to refresh with, so not even a refresh request is made.
    EXPECT_TRUE(service->requests().empty());
}

TEST_F(CallAction, NoNetworkIsOffline)
{
    sign_in();
    ASSERT_TRUE(service->set_offline(true));
    // While a session is held, it is the post itself that fails.
    EXPECT_EQ(call(), std::unexpected(api::ServiceError::offline()));
    // Nothing held and the saved sign-in cannot be refreshed for lack of network.
    session::clear_session(app());
    EXPECT_EQ(call(), std::unexpected(api::ServiceError::offline()));
    // A lost network is not a refusal, so the saved sign-in stays for a later call.
    EXPECT_EQ(test->credentials.token(), signed_in.refresh_token);
}

} // namespace
} // namespace gx::testing
