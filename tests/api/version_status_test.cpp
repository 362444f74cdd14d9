// Version status against the stand-in: the update offer, dismissal per version, the
// outdated verdict and transition.

#include "api/version_status.h"
#include "commands/handlers.h"
#include "session/service_app.h"
#include "state/snapshot_updates.h"
#include "support/case_name.h"

#include <ostream>

namespace gx::testing {
namespace {

using api::Version;

// An empty version means the text must be refused.
struct VersionCase {
    const char* text;
    std::optional<Version> version;
};

// Cases are named after their text (the default prints the object's bytes, a pointer among them).
void PrintTo(const VersionCase& version, std::ostream* out)
{
    *out << case_name(version.text);
}

class ParseVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ParseVersion, ThreeUnsignedNumbers)
{
    EXPECT_EQ(api::parse_version(GetParam().text), GetParam().version) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseVersion,
    ::testing::Values(VersionCase{"0.2.6", Version{0, 2, 6}}, VersionCase{"0.2.10", Version{0, 2, 10}},
                      VersionCase{" \u00a00.3.0\n", Version{0, 3, 0}}, VersionCase{"+1.+2.+3", Version{1, 2, 3}},
                      VersionCase{"4294967295.0.007", Version{4294967295u, 0, 7}},
                      VersionCase{"4294967296.0.0", std::nullopt}, VersionCase{"v0.3.0", std::nullopt},
                      VersionCase{"0.3", std::nullopt}, VersionCase{"1.2.3.4", std::nullopt},
                      VersionCase{"1..3", std::nullopt}, VersionCase{"1.2.", std::nullopt},
                      VersionCase{"1.-2.3", std::nullopt}, VersionCase{"1.2.3-beta", std::nullopt},
                      VersionCase{"1.++2.3", std::nullopt}, VersionCase{"1.2. 3", std::nullopt},
                      VersionCase{"", std::nullopt}, VersionCase{"words", std::nullopt}));

TEST(CompareVersion, NumbersNotText)
{
    // As text "0.2.10" would sort before "0.2.9", because '1' is less than '9'; as numbers 10 is
    // above 9.
    EXPECT_LT(*api::parse_version("0.2.9"), *api::parse_version("0.2.10"));
    EXPECT_LT(*api::parse_version("0.9.9"), *api::parse_version("1.0.0"));
}

// A row pairs the minimum version the service asks for with the expected verdict; no value means
// the service named no minimum.
struct OutdatedCase {
    std::optional<std::string> min_version;
    bool outdated;
};

void PrintTo(const OutdatedCase& outdated, std::ostream* out)
{
    *out << (outdated.min_version ? case_name(*outdated.min_version) : std::string("no minimum"));
}

class IsOutdated : public ::testing::TestWithParam<OutdatedCase> {};

TEST_P(IsOutdated, OnlyAVersionAboveThisProgramStopsIt)
{
    // The first field is the version on offer. It stays empty here, so the verdict can come from
    // the minimum alone.
    EXPECT_EQ(api::is_outdated({std::nullopt, GetParam().min_version}), GetParam().outdated);
}

// The verdict flips between 0.2.6 and 0.2.7: a minimum equal to the running version still passes.
// Text that doesn't parse, such as "0.3" or "latest", counts as no minimum and so can't lock the
// user out.
INSTANTIATE_TEST_SUITE_P(Cases, IsOutdated,
                         ::testing::Values(OutdatedCase{"0.2.6", false}, OutdatedCase{"0.2.5", false},
                                           OutdatedCase{"0.2.7", true}, OutdatedCase{"1.0.0", true},
                                           OutdatedCase{"0.3", false}, OutdatedCase{"latest", false},
                                           OutdatedCase{std::nullopt, false}));

class VersionStatus : public ServiceAppTest {
protected:
    void SetUp() override
    {
        ServiceAppTest::SetUp();
        sign_in_member();
    }

    /// Answers the status request with `newest` offered; the snapshot's offer afterwards.
    std::pair<std::optional<std::string>, bool> offer_after(std::optional<std::string> newest)
    {
        // The minimum 0.2.0 is below the running version, so only the offer varies between calls.
        service->set_status({std::move(newest), "0.2.0"});
        auto status = api::request_status(app(), never);
        EXPECT_TRUE(status);
        // The offer is read from the snapshot and not from the returned status, because the
        // request is expected to update the state itself.
        auto shown = app().state.handle().snapshot();
        return {shown.update_version, shown.update_dismissed};
    }
    using Offer = std::pair<std::optional<std::string>, bool>;
};

TEST_F(VersionStatus, OffersOnlyANewerVersion)
{
    // The real offer comes first so that the next answer has something to clear: after "0.2.10",
    // the answer "0.2.6" must empty it again. Without this step an offer that was never removed
    // would go unnoticed.
    EXPECT_EQ(offer_after("0.2.10"), (Offer{"0.2.10", false}));
    for (const char* not_newer : {"0.2.6", "0.2.5", "0.3", "v0.3.0"})
        EXPECT_EQ(offer_after(not_newer), (Offer{std::nullopt, false})) << not_newer;
    EXPECT_EQ(offer_after(std::nullopt), (Offer{std::nullopt, false}));
    auto sent = nlohmann::json::parse(service->requests().back().body);
    EXPECT_EQ(sent, nlohmann::json({{"action", "status"}}));
}

TEST_F(VersionStatus, DismissalHoldsForThatVersionOnly)
{
    EXPECT_EQ(offer_after("0.2.7"), (Offer{"0.2.7", false}));
    ASSERT_TRUE(commands::handle(app(), commands::DismissUpdate{}));
    EXPECT_EQ(kv(db::keys::update_dismissed_version), "0.2.7");
    EXPECT_EQ(offer_after("0.2.7"), (Offer{"0.2.7", true}));
    EXPECT_EQ(offer_after("0.2.8"), (Offer{"0.2.8", false}));
}

TEST_F(VersionStatus, AnswerThatDoesNotReadLeavesTheOfferAlone)
{
    EXPECT_EQ(offer_after("0.2.7"), (Offer{"0.2.7", false}));
    // Counted after the first offer has been pushed, so any later difference comes from the
    // unreadable answer.
    const auto pushes = test->shell.pushes().size();
    // app_version is a number here instead of a string. The readable minimum beside it doesn't
    // rescue the answer: the request fails as a whole, and the error text names the bad field.
    fault("sub-font:status", scripted(200, R"({"app_version":27,"app_min_version":"0.2.0"})"));
    auto status = api::request_status(app(), never);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind, api::ServiceError::Kind::ServerError);
    EXPECT_NE(status.error().text.find("app_version"), std::string::npos) << status.error().text;
    EXPECT_EQ(app().state.handle().snapshot().update_version, "0.2.7");
    EXPECT_EQ(test->shell.pushes().size(), pushes);
}

TEST_F(VersionStatus, FailedRequestChangesNothing)
{
    ASSERT_TRUE(service->set_offline(true));
    const auto pushes = test->shell.pushes().size();
    auto status = api::request_status(app(), never);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), api::ServiceError::offline());
    EXPECT_EQ(test->shell.pushes().size(), pushes);
}

TEST_F(VersionStatus, OutdatedTransitionEndsTheUsageSessionAndShowsTheUpdateScreen)
{
    // The minimum 0.2.7 is just above the running version, which makes this answer outdated.
    service->set_status({"0.3.0", "0.2.7"});
    auto status = api::request_status(app(), never);
    ASSERT_TRUE(status);
    ASSERT_TRUE(api::is_outdated(*status));
    // Loading is started first so that the check of library_loading below proves the transition
    // ended it.
    state::updates::start_loading(app().state.handle());
    api::outdated_transition(app());

    auto shown = app().state.handle().snapshot();
    EXPECT_EQ(shown.screen, state::Screen::Outdated);
    EXPECT_FALSE(shown.library_loading);
    auto db = app().state.db().lock();
    auto rows = db->query("select action, body from queue");
    ASSERT_TRUE(rows);
    // A step yields true for a row and false at the end. The fallback is chosen so that a database
    // error fails the check: false here, where a row is needed, and true in the last step, where
    // none may follow. Together they prove exactly one queued entry.
    ASSERT_TRUE(rows->step().value_or(false));
    EXPECT_EQ(rows->column_text(0), "session_end");
    EXPECT_EQ(nlohmann::json::parse(rows->column_text(1)).value("reason", ""), "outdated");
    EXPECT_FALSE(rows->step().value_or(true));
}

} // namespace
} // namespace gx::testing
