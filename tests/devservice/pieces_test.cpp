// The small pieces with fixed answers: TOTP, time texts, weights, preview names, ids.

#include <gtest/gtest.h>

#include "clock_text.h"
#include "devservice/library.h"
#include "devservice/previews.h"
#include "devservice/totp.h"
#include "totp_check.h"

namespace devservice {
namespace {

// Pins down small functions by fixed inputs and their known results, with no service running.
// Codes and dates are computed from times given as arguments, so the results do not depend on when
// the tests run. The rest covers the naming rules: which weight a preview uses, how a preview
// object is named, and which font ids are made or accepted.
TEST(TotpTest, MatchesTheReferenceValues) {
    // RFC 6238 appendix B (SHA-1 secret "12345678901234567890"), last six digits of each value.
    const std::string secret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
    // 59 falls in step 1, as 59 / 30 rounds down. 081804 and 005924 need their leading zeros, and
    // 20000000000 does not fit in 32 bits.
    const std::pair<std::int64_t, const char*> cases[] = {
        {59, "287082"},         {1111111109, "081804"}, {1111111111, "050471"},
        {1234567890, "005924"}, {2000000000, "279037"}, {20000000000, "353130"},
    };
    for (const auto& [time, code] : cases) {
        SCOPED_TRACE(time);
        EXPECT_EQ(totp_code(secret, time).value_or(""), code);
    }
}

TEST(TotpTest, AcceptsOnlyTheNeighbouringSteps) {
    const std::string key = *decode_base32("JBSWY3DPEHPK3PXP");
    // 20 s into a step: 1700000000 = 56666666 * 30 + 20. Moving by 30 s lands at the same point of
    // the next or the previous step.
    const std::int64_t now = 1700000000;
    for (const int step : {-1, 0, 1}) {
        // totp_accepts takes the decoded key, while totp_code takes the base32 text.
        EXPECT_TRUE(detail::totp_accepts(key, *totp_code("JBSWY3DPEHPK3PXP", now + step * 30), now)) << step;
    }
    for (const int step : {-3, -2, 2, 3}) {
        const std::string code = *totp_code("JBSWY3DPEHPK3PXP", now + step * 30);
        // Codes have only six digits, so a distant step can by chance share the code of an
        // accepted one. Refusal is expected only where the codes differ.
        bool neighbour = false;
        for (const int near : {-1, 0, 1}) neighbour = neighbour || code == *totp_code("JBSWY3DPEHPK3PXP", now + near * 30);
        if (!neighbour) {
            EXPECT_FALSE(detail::totp_accepts(key, code, now)) << step;
        }
    }
    EXPECT_FALSE(detail::totp_accepts(key, "12345", now));
    EXPECT_FALSE(decode_base32("not base32!").has_value());
    // Lower case and spaces make no difference to the decoded key.
    EXPECT_EQ(*decode_base32("jbsw y3dp"), *decode_base32("JBSWY3DP"));
}

TEST(ClockTextTest, WritesAndReadsTheServiceForms) {
    EXPECT_EQ(detail::http_date(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(detail::utc_text(1700000005), "2023-11-14T22:13:25Z");
    // Seven hours ahead of UTC, so 22:13:25 becomes 05:13:25 on the next day.
    EXPECT_EQ(detail::bangkok_text(1700000005), "2023-11-15T05:13:25+07:00");
    EXPECT_EQ(detail::parse_utc_text("2023-11-14T22:13:25Z"), 1700000005);
    EXPECT_EQ(detail::parse_utc_text("2024-02-29T00:00:00Z"), 1709164800);
    // In order: a leap day in a common year, hour 24, a space for the T, no Z, a fraction of a
    // second, and nothing at all.
    for (const char* bad : {"2023-02-29T00:00:00Z", "2023-11-14T24:00:00Z", "2023-11-14 22:13:25Z",
                            "2023-11-14T22:13:25", "2023-11-14T22:13:25.5Z", ""}) {
        EXPECT_FALSE(detail::parse_utc_text(bad).has_value()) << bad;
    }
}

FontSpec font_with(std::vector<std::string> names) {
    FontSpec font;
    for (std::size_t i = 0; i < names.size(); ++i) font.files.push_back({static_cast<int>(i), names[i], {}});
    return font;
}

TEST(PreviewNameTest, WeightRule) {
    // A regular face wins even when listed second, and a name without a weight, such as
    // Garuda.ttf, counts as regular. With no regular face, as in A-Bold and A-Light, bold is
    // expected, the weight of the first file.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"Sarabun-Bold.ttf", "Sarabun-Regular.ttf"}, "regular"},
        {{"A-Bold.otf", "A-Light.otf"}, "bold"},
        {{"Kanit.ttf"}, "regular"},
        {{"A-Normal.ttf"}, "normal"},
        {{"Garuda-BoldOblique.ttf", "Garuda.ttf"}, "regular"},
        {{"Noext-Medium"}, "medium"},
    };
    for (const auto& [names, weight] : cases) EXPECT_EQ(preview_weight(font_with(names)), weight) << names[0];
    // A font without files has no weight, which is an empty string and not an error.
    EXPECT_EQ(preview_weight(font_with({})), "");
}

TEST(PreviewNameTest, ObjectName) {
    // The other arguments can be read in the name in their order, but the text "abc" appears only
    // as 40 hex digits.
    EXPECT_EQ(preview_object_name("f1", "2", "regular", 64, "abc"),
              "v3/f1/2/regular/64/ba7816bf8f01cfea414140de5dae2223b00361a3.png");
}

TEST(FontIdTest, StableUuidsAndWellFormedIds) {
    EXPECT_EQ(font_id_for("Garuda"), font_id_for("Garuda"));
    EXPECT_NE(font_id_for("Garuda"), font_id_for("Loma"));
    const std::string id = font_id_for("Garuda");
    ASSERT_EQ(id.size(), 36U);
    // Character 14 opens the third group of a UUID and holds its version. Version 5 is derived
    // from a name, which fits the same font name always giving the same id.
    EXPECT_EQ(id[14], '5');
    EXPECT_TRUE(is_well_formed_font_id(id));
    for (const char* bad : {"", "a b", "../x", "é", "x/y"}) EXPECT_FALSE(is_well_formed_font_id(bad)) << bad;
    // 65 characters are too many, even when each one is allowed.
    EXPECT_FALSE(is_well_formed_font_id(std::string(65, 'a')));
    EXPECT_TRUE(is_well_formed_font_id("font_1-A"));
}

}  // namespace
}  // namespace devservice
