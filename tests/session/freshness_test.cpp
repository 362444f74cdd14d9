/*
 * Checks when a session is renewed and what a failed renewal leaves behind. ensure_fresh_session
 * renews the held session only near its expiry, or rebuilds it from the saved refresh token when
 * none is held; refresh_session goes without that check, and refresh_session_from starts from an
 * access token that was refused. The session in memory and the token in the credential store must
 * stay in step. A final refusal clears both and shows the sign-in screen, while the other failures
 * leave both alone.
 */
#include "commands/module_entry_points.h"
#include "session/freshness.h"
#include "session/service_app.h"
#include "session/session_store.h"
#include "state/snapshot_updates.h"

#include <future>

namespace gx::testing {
namespace {

class Freshness : public ServiceAppTest {
protected:
    void SetUp() override
    {
        ServiceAppTest::SetUp();
        sign_in_member();
        // Signing in made requests of its own; clearing them lets the tests count only what they
        // cause.
        service->clear_requests();
        // The manual clock stands where the service's does; the work after sign-in measured
        // an offset against the real one.
        app().state.process().clock_offset = 0;
    }

    /// A refresh refused for good: the session and the saved sign-in are gone, and the
    /// sign-in screen says why.
    template <typename Refreshed>
    void expect_session_ended(const Refreshed& refreshed)
    {
        // Ends only this helper on failure, but guards the error() call below, which needs a
        // result without a value.
        ASSERT_FALSE(refreshed);
        EXPECT_EQ(refreshed.error(), api::ServiceError::unauthorized());
        EXPECT_FALSE(held_session());
        EXPECT_FALSE(test->credentials.token());
        auto shown = app().state.handle().snapshot();
        EXPECT_EQ(shown.screen, state::Screen::Login);
        EXPECT_EQ(shown.notice, "เซสชันหมดอายุ กรุณาเข้าสู่ระบบอีกครั้ง");
    }
};

struct BoundaryCase {
    const char* name;
    std::int64_t seconds_left;
    std::size_t refreshes;
};

// The margin is 120 seconds, inclusive: with 121 left the session is kept, with exactly 120 it is
// renewed. A session long past its expiry is renewed in the same way, from its refresh token.
const BoundaryCase boundary_cases[] = {
    {"plenty_left", 3000, 0},
    {"121_seconds_left", 121, 0},
    {"120_seconds_left", 120, 1},
    {"just_expired", 0, 1},
    {"long_expired", -5000, 1},
};

class FreshnessBoundary : public Freshness, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(FreshnessBoundary, RefreshesOnlyWithinTheMargin)
{
    test->clock.set_unix(signed_in.expires_at - GetParam().seconds_left);
    ASSERT_TRUE(session::ensure_fresh_session(app(), never));
    EXPECT_EQ(refresh_requests(), GetParam().refreshes);
    auto held = held_session();
    ASSERT_TRUE(held);
    // A renewal must bring a new access token and a skipped one must leave it alone. The saved
    // token has to match the held session in both cases.
    EXPECT_EQ(held->access_token != signed_in.access_token, GetParam().refreshes == 1);
    EXPECT_EQ(test->credentials.token(), held->refresh_token);
}

INSTANTIATE_TEST_SUITE_P(Table, FreshnessBoundary, ::testing::ValuesIn(boundary_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(Freshness, RestoresTheSessionFromTheSavedSignIn)
{
    // Drops the session in memory but not the saved token, which the restore below works from. The
    // notice is set so that the test can see the restore clear it.
    session::clear_session(app());
    state::updates::set_notice(app().state.handle(), "ตอนนี้ออฟไลน์อยู่");
    ASSERT_TRUE(session::ensure_fresh_session(app(), never));
    EXPECT_EQ(refresh_requests(), 1u);
    auto held = held_session();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->email, member_email);
    EXPECT_EQ(app().state.handle().snapshot().notice, std::nullopt);
}

TEST_F(Freshness, NothingSavedIsUnauthorizedWithoutARequest)
{
    session::clear_session(app());
    // With both the session and the saved token gone there is nothing to send, so the error is
    // made locally and the request log stays empty.
    ASSERT_TRUE(test->credentials.delete_refresh_token());
    auto fresh = session::ensure_fresh_session(app(), never);
    ASSERT_FALSE(fresh);
    EXPECT_EQ(fresh.error(), api::ServiceError::unauthorized());
    EXPECT_EQ(service->requests().size(), 0u);
}

TEST_F(Freshness, KeyringFailureIsAServerErrorWithItsText)
{
    // The store's own text ends up at the end of the error message. The service has refused
    // nothing, so the session in memory survives.
    test->credentials.set_failure("no keyring daemon");
    auto refreshed = session::refresh_session(app(), never);
    ASSERT_FALSE(refreshed);
    EXPECT_EQ(refreshed.error(), api::ServiceError::server_error("ใช้พวงกุญแจของเครื่องไม่ได้: no keyring daemon"));
    EXPECT_EQ(held_session(), signed_in);
}

TEST_F(Freshness, RefusedSavedSignInEndsTheSession)
{
    service->revoke_sessions(member_email);
    expect_session_ended(session::refresh_session(app(), never));
    EXPECT_EQ(app().state.handle().snapshot().email, std::nullopt);
}

// Every way the real server refuses the refresh token of a session it has ended.
class DeadSessionRefusal : public Freshness, public ::testing::WithParamInterface<const char*> {};

TEST_P(DeadSessionRefusal, EndsTheSession)
{
    // Looks up the service's answer by the parameter; a name without an answer fails here and not
    // at the dereference.
    auto refusal = devservice::real_answer(GetParam());
    ASSERT_TRUE(refusal);
    fault(devservice::route::refresh_grant, *refusal);
    expect_session_ended(session::refresh_session(app(), never));
}

INSTANTIATE_TEST_SUITE_P(Table, DeadSessionRefusal,
                         ::testing::Values("session_expired", "session_revoked", "session_not_found", "user_banned",
                                           "validation_failed"),
                         [](const auto& test_case) { return std::string(test_case.param); });

// A clock that trails the service's: the token is judged by the service's time.
TEST_F(Freshness, AClockBehindTheServiceRefreshesInServiceTime)
{
    // Service time is local time plus 300. At 400 seconds before expiry locally only 100 are left
    // for the service, inside the margin of 120, so a refresh is due although the local clock
    // alone would see no need.
    app().state.process().clock_offset = 300;
    test->clock.set_unix(signed_in.expires_at - 400);
    ASSERT_TRUE(session::ensure_fresh_session(app(), never));
    EXPECT_EQ(refresh_requests(), 1u);

    auto renewed = held_session();
    ASSERT_TRUE(renewed);
    // Local time is 421 seconds before the new expiry, which is 121 in service time: one second
    // outside the margin, so the count stays at 1.
    test->clock.set_unix(renewed->expires_at - 300 - 121);
    ASSERT_TRUE(session::ensure_fresh_session(app(), never));
    EXPECT_EQ(refresh_requests(), 1u) << "121 seconds left in service time";
}

struct KeptCase {
    const char* name;
    devservice::Fault fault;
    api::ServiceError error;
};

std::vector<KeptCase> kept_cases()
{
    // A rate limit and a server error come back as unauthorized, the same error as a final
    // refusal. The error alone therefore does not tell a caller whether the session has ended; the
    // state left behind does.
    return {
        {"rate_limited", ServiceAppTest::scripted(429, R"({"error_code":"over_request_rate_limit"})"),
         api::ServiceError::unauthorized()},
        {"server_error", ServiceAppTest::scripted(500, R"({"msg":"db down"})"), api::ServiceError::unauthorized()},
        {"no_answer", devservice::dropped_connection(), api::ServiceError::offline()},
    };
}

class RefreshFailureKeepsTheSignIn : public Freshness, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(RefreshFailureKeepsTheSignIn, AndAnswers)
{
    fault(devservice::route::refresh_grant, GetParam().fault);
    auto refreshed = session::refresh_session(app(), never);
    ASSERT_FALSE(refreshed);
    EXPECT_EQ(refreshed.error(), GetParam().error);
    // The refresh token from before must still be saved, so that a later try can use it.
    EXPECT_EQ(test->credentials.token(), signed_in.refresh_token);
    EXPECT_EQ(held_session(), signed_in);
    EXPECT_EQ(app().state.handle().snapshot().screen, state::Screen::Library);
}

INSTANTIATE_TEST_SUITE_P(Table, RefreshFailureKeepsTheSignIn, ::testing::ValuesIn(kept_cases()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(Freshness, OfflineServiceLeavesEverythingAsItWas)
{
    ASSERT_TRUE(service->set_offline(true));
    // No time is left, so the call cannot settle for the held session and has to try the service.
    test->clock.set_unix(signed_in.expires_at);
    auto fresh = session::ensure_fresh_session(app(), never);
    ASSERT_FALSE(fresh);
    EXPECT_EQ(fresh.error(), api::ServiceError::offline());
    EXPECT_EQ(held_session(), signed_in);
    EXPECT_EQ(test->credentials.token(), signed_in.refresh_token);
}

TEST_F(Freshness, CallersRefusedTogetherShareOneRefresh)
{
    // Three threads report the same refused access token. One renewal has to serve them all: each
    // gets success, and the service sees a single request.
    std::vector<std::future<std::expected<void, api::ServiceError>>> callers;
    for (int i = 0; i < 3; ++i)
        callers.push_back(std::async(std::launch::async, [&] {
            return session::refresh_session_from(app(), signed_in.access_token, never);
        }));
    // get waits for each thread, so the request count below is read when all three are done.
    for (auto& caller : callers)
        EXPECT_TRUE(caller.get());
    EXPECT_EQ(refresh_requests(), 1u);
    EXPECT_NE(held_session()->access_token, signed_in.access_token);
}

} // namespace
} // namespace gx::testing
