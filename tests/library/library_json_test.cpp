/*
 * Checks the reading of library JSON into a Library and the writing of it back to text. A table of
 * named cases feeds one parametrised test, which expects either an equal library or a refusal
 * whose description names the trouble. The writer is compared with its exact text, and that text
 * is then read again and must give the library it came from.
 */
#include "library/library_json.h"

#include <gtest/gtest.h>

namespace gx::library {
namespace {

// `expected` decides which half of the test runs, and `description` counts only for a refusal.
// Left at "", it would match any error text, so a refusal case needs words of its own.
struct ReadCase {
    const char* name;
    const char* text;
    /// The library read, or none when it must be refused.
    std::optional<Library> expected;
    /// For a refusal: words the description must contain.
    const char* description = "";
};

// The name is derived from the id, so "a" gives "Name a" and the JSON of a case must say the same.
// Members not set here keep Font's defaults, which cases with absent members rely on.
Font font(std::string id, std::vector<FontFile> files = {})
{
    Font f;
    f.id = id;
    f.name = "Name " + id;
    f.files = std::move(files);
    return f;
}

std::vector<ReadCase> read_cases()
{
    // `billable` and `free` are set to the opposite of their defaults and the optional texts are
    // filled, so a member the reader skipped would make the comparison fail. One file has a url
    // and the other none, to cover both.
    Font full = font("a", {{0, "A-Regular.ttf", std::nullopt}, {1, "A-Bold.ttf", "https://x/A-Bold.ttf"}});
    full.name_th = "เอ";
    full.designer_name = "ผู้ออกแบบ";
    full.source = FontSource::Free;
    full.billable = false;
    full.free = true;
    full.ver = "1.002";
    // `recent` may be left out, while `fonts` and `favourites` may not. A null is taken as absent
    // for `name_th`, `designer_name` and `ver`, but a null `source` is refused, although a missing
    // one falls back to the default. Refusals for a wrong or missing member give its path with
    // zero-based positions, such as fonts[0].files[0].index. Line breaks inside the raw strings
    // fall between JSON tokens and so don't matter.
    return {
        {"WithoutRecent", R"({"fonts":[],"favourites":[]})", Library{}},
        {"DefaultsAndNulls",
         R"({"fonts":[{"id":"a","name":"Name a","name_th":null,"designer_name":null,"ver":null,"files":[]}],
             "favourites":["a"],"recent":[]})",
         Library{{font("a")}, {"a"}, {}}},
        {"EveryMember",
         R"({"fonts":[{"id":"a","name":"Name a","name_th":"เอ","designer_name":"ผู้ออกแบบ","source":"free",
                       "billable":false,"free":true,"ver":"1.002",
                       "files":[{"index":0,"name":"A-Regular.ttf"},{"index":1,"name":"A-Bold.ttf","url":"https://x/A-Bold.ttf"}]}],
             "favourites":[],"recent":[{"font_id":"a","last_used_at":"2026-01-01T00:00:00Z"}]})",
         Library{{full}, {}, {{"a", "2026-01-01T00:00:00Z"}}}},
        {"UnknownMembersIgnored",
         R"({"fonts":[{"id":"a","name":"Name a","files":[{"index":0,"name":"A.ttf","size":9}],"tags":["x"]}],
             "favourites":[],"recent":[],"page":2})",
         Library{{font("a", {{0, "A.ttf", std::nullopt}})}, {}, {}}},
        {"MissingFonts", R"({"favourites":[]})", std::nullopt, "fonts"},
        {"MissingFavourites", R"({"fonts":[]})", std::nullopt, "favourites"},
        {"UnknownSource", R"({"fonts":[{"id":"a","name":"n","source":"paid","files":[]}],"favourites":[]})",
         std::nullopt, "paid"},
        {"SourceNull", R"({"fonts":[{"id":"a","name":"n","source":null,"files":[]}],"favourites":[]})", std::nullopt,
         "fonts[0].source"},
        {"MissingFiles", R"({"fonts":[{"id":"a","name":"n"}],"favourites":[]})", std::nullopt, "fonts[0].files"},
        {"MissingFontName", R"({"fonts":[{"id":"a","files":[]}],"favourites":[]})", std::nullopt, "fonts[0].name"},
        {"IdNotText", R"({"fonts":[{"id":7,"name":"n","files":[]}],"favourites":[]})", std::nullopt, "fonts[0].id"},
        {"FileIndexNotInteger", R"({"fonts":[{"id":"a","name":"n","files":[{"index":1.5,"name":"x"}]}],"favourites":[]})",
         std::nullopt, "fonts[0].files[0].index"},
        {"FileWithoutName", R"({"fonts":[{"id":"a","name":"n","files":[{"index":0}]}],"favourites":[]})",
         std::nullopt, "fonts[0].files[0].name"},
        {"BillableNotBoolean", R"({"fonts":[{"id":"a","name":"n","billable":"yes","files":[]}],"favourites":[]})",
         std::nullopt, "billable"},
        {"FavouriteNotText", R"({"fonts":[],"favourites":[1]})", std::nullopt, "favourites[0]"},
        {"RecentWithoutTime", R"({"fonts":[],"favourites":[],"recent":[{"font_id":"a"}]})", std::nullopt,
         "recent[0].last_used_at"},
        {"RecentNotArray", R"({"fonts":[],"favourites":[],"recent":{}})", std::nullopt, "recent"},
        {"NotAnObject", R"([])", std::nullopt, "object"},
        {"NotJson", R"({"fonts":)", std::nullopt, "parse error"},
    };
}

class ReadLibrary : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadLibrary, AcceptsOrRefusesWithADescription)
{
    const ReadCase& c = GetParam();
    auto read = read_library_text(c.text);
    if (c.expected) {
        // The streamed text is evaluated only if the assertion fails, so error() is not called on
        // a result that holds a library.
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(*read, *c.expected);
    } else {
        ASSERT_FALSE(read);
        // Looks for the words anywhere in the description, so the rest of its wording can change
        // without breaking the case.
        EXPECT_NE(read.error().find(c.description), std::string::npos) << read.error();
    }
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, ReadLibrary, ::testing::ValuesIn(read_cases()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(WriteLibrary, WritesEveryMemberWithNullsAndReadsBackTheSame)
{
    // Fonts run b, a and favourites a, b, so sorting either list would show. The only file has
    // index 3, which must be written as given and not replaced by its position 0.
    Library library{{font("b", {{3, "B.otf", std::nullopt}}), font("a")}, {"a", "b"}, {{"a", "2026-01-01T00:00:00Z"}}};
    // Only `source` changes: the expected text has "source":"free" next to "free":false, so the
    // writer must not derive one from the other.
    library.fonts[1].source = FontSource::Free;
    library.fonts[1].ver = "2";
    const std::string text = library_to_json_text(library);
    // Compares character by character, so member order, the lack of spaces and the nulls for
    // absent values are all fixed here.
    EXPECT_EQ(text,
              R"({"fonts":[{"id":"b","name":"Name b","name_th":null,"designer_name":null,"source":"sub","billable":true,)"
              R"("free":false,"ver":null,"files":[{"index":3,"name":"B.otf","url":null}]},)"
              R"({"id":"a","name":"Name a","name_th":null,"designer_name":null,"source":"free","billable":true,)"
              R"("free":false,"ver":"2","files":[]}],"favourites":["a","b"],)"
              R"("recent":[{"font_id":"a","last_used_at":"2026-01-01T00:00:00Z"}]})");
    // Reading the text again also shows that the reader accepts the nulls the writer puts out,
    // including the one for a file's `url`.
    auto again = read_library_text(text);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, library);
}

} // namespace
} // namespace gx::library
