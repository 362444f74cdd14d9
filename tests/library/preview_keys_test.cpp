#include "library/preview_keys.h"

#include <devservice/previews.h>
#include <gtest/gtest.h>

namespace gx::library {
namespace {

std::vector<FontFile> files_named(std::vector<std::string> names)
{
    std::vector<FontFile> files;
    // The index is the list's size before the push, so files are numbered 0, 1, 2 in the order of
    // their names.
    for (auto& name : names)
        files.push_back({static_cast<std::int64_t>(files.size()), std::move(name), std::nullopt});
    return files;
}

struct WeightCase {
    std::vector<std::string> names;
    std::string weight;
};

class PreviewWeight : public ::testing::TestWithParam<WeightCase> {};

TEST_P(PreviewWeight, PrefersRegularOrNormalElseTheFirstFile)
{
    EXPECT_EQ(preview_weight(files_named(GetParam().names)), GetParam().weight);
}

// The weight is the lower-cased part after the last dash, without the last extension:
// "Tlwg-Typo-BoldOblique.ttf" gives "boldoblique" and "My.Font-Bold.v2.ttf" gives "bold.v2". A
// name without a dash counts as "regular", while a dash with nothing after it gives "", as does an
// empty list. Bold and Light hold neither preferred weight, so the first file decides.
INSTANTIATE_TEST_SUITE_P(Cases, PreviewWeight,
                         ::testing::Values(WeightCase{{"Sarabun-Bold.ttf", "Sarabun-Regular.ttf"}, "regular"},
                                           WeightCase{{"A-Bold.otf", "A-Light.otf"}, "bold"},
                                           WeightCase{{"Kanit.ttf"}, "regular"},
                                           WeightCase{{"A-Normal.ttf"}, "normal"},
                                           WeightCase{{"A-Bold.ttf", "A-Normal.ttf"}, "normal"},
                                           WeightCase{{"Tlwg-Typo-BoldOblique.ttf"}, "boldoblique"},
                                           WeightCase{{"Font-Bold"}, "bold"},
                                           WeightCase{{"My.Font-Bold.v2.ttf"}, "bold.v2"},
                                           WeightCase{{"Thin-.ttf"}, ""},
                                           WeightCase{{}, ""}));

TEST(PreviewText, TrimsTheTypedTextAndFallsBackToTheSample)
{
    EXPECT_EQ(preview_text(std::nullopt).text, sample_sentence);
    EXPECT_TRUE(preview_text(std::nullopt).is_sample);
    // U+3000, the ideographic space, is trimmed like the ASCII blanks, which leaves nothing and
    // brings in the sample.
    EXPECT_TRUE(preview_text("   \t\u3000").is_sample);
    auto typed = preview_text("  สวัสดี ");
    EXPECT_EQ(typed.text, "สวัสดี");
    EXPECT_FALSE(typed.is_sample);
}

TEST(PreviewText, KeepsTheFirst120Characters)
{
    // This letter takes three bytes in UTF-8, so 120 characters are 360 bytes and a cut made by
    // bytes would fail the test.
    std::string thai;
    for (int i = 0; i < 200; ++i)
        thai += "ก";
    std::string first120;
    for (int i = 0; i < 120; ++i)
        first120 += "ก";
    EXPECT_EQ(preview_text(thai).text, first120);
    // The sample sentence is itself cut to 120 characters (it has 107, so it stays whole).
    EXPECT_EQ(preview_text(std::nullopt).text, sample_sentence);
}

TEST(PreviewNames, CacheFileNameKeepsOnlySafeCharactersOfTheId)
{
    auto name = preview_cache_file_name("abc/1 x", "text", "");
    EXPECT_EQ(name.substr(0, 6), "abc1x-");
    // Compares lengths only: the eight digits stand in for the eight hash characters, whose value
    // the next test checks.
    EXPECT_EQ(name.size(), std::string("abc1x-12345678-64.png").size());
    EXPECT_TRUE(name.ends_with("-64.png"));
    // Dots and slashes are dropped, so "../.." leaves the same empty id part as "" and can't lead
    // out of a folder.
    EXPECT_EQ(preview_cache_file_name("../..", "t", "1"), preview_cache_file_name("", "t", "1"));
}

TEST(PreviewNames, CacheFileNameKeysOnTextAndVersion)
{
    // SHA-256 of "hi", NUL, "1.0", NUL, "v3" begins 9ae59218.
    EXPECT_EQ(preview_cache_file_name("Font-1", "hi", "1.0"), "Font-1-9ae59218-64.png");
    // Text and version must each change the name by themselves, or a preview of other text or of
    // an older version would be found under it.
    EXPECT_NE(preview_cache_file_name("f", "hi", "1.0"), preview_cache_file_name("f", "hi", "1.1"));
    EXPECT_NE(preview_cache_file_name("f", "hi", ""), preview_cache_file_name("f", "ho", ""));
}

TEST(PreviewNames, ObjectNameIsTheOneThePublicBucketUses)
{
    // The last part is the first 40 hex digits of the SHA-256 of "abc". Unlike in the cache name,
    // only the text is hashed here; id, version and weight stand as folders of their own.
    EXPECT_EQ(preview_object_name("id-1", "1.002", "regular", "abc"),
              "v3/id-1/1.002/regular/64/ba7816bf8f01cfea414140de5dae2223b00361a3.png");
    EXPECT_EQ(preview_object_name("id-1", "1.002", "regular", sample_sentence),
              devservice::preview_object_name("id-1", "1.002", "regular", 64, devservice::sample_sentence));
}

} // namespace
} // namespace gx::library
