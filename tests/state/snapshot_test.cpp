/*
 * Pins down the exact JSON text the page receives for a StateSnapshot. Strings are compared rather
 * than parsed values, so a change in key order or in the form of a number fails too. The other
 * tests hold two ways of writing the same data against each other: to_json against to_json_text,
 * and the row text kept by RowsText against rows_json_text.
 */
#include "state/rows_text.h"
#include "state/snapshot.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace gx::state {
namespace {

TEST(Snapshot, InitialStateIsExactlyWhatThePageExpects)
{
    // The version is part of the expected text here and in the next test, so both change along
    // with it.
    EXPECT_EQ(to_json_text(StateSnapshot{}),
              R"({"screen":"loading","version":"0.2.6","email":null,"notice":null,"update_version":null,)"
              R"("update_dismissed":false,"fonts":[],"library_loading":false,"busy_font":null,"close_prompt":false})");
}

TEST(Snapshot, RowsKeepKeyOrderWriteAbsentValuesAsNullAndTimesAsNumbers)
{
    StateSnapshot snapshot;
    snapshot.screen = Screen::Library;
    snapshot.email = "a@b.test";
    // The values are positional, so they follow the field order of FontEntry. This row leaves its
    // optional fields empty and the next one fills them, which covers both the null and the
    // written form.
    snapshot.fonts.push_back(FontEntry{"id-1", "Kinnari", std::nullopt, std::nullopt, 3, true, false, false,
                                       std::nullopt, false, std::nullopt});
    // The quotes inside the problem text must come out escaped, while the Thai letters stay as
    // they are.
    snapshot.fonts.push_back(FontEntry{"id-2", "Garuda", "ครุฑ", "TLWG", 4, false, true, true, 1700000000, true,
                                       FontReadiness{3, {"ไฟล์ \"a\""}, std::nullopt}});
    snapshot.busy_font = BusyFont{"id-2", 1, 4};

    EXPECT_EQ(to_json_text(snapshot),
              R"({"screen":"library","version":"0.2.6","email":"a@b.test","notice":null,"update_version":null,)"
              R"("update_dismissed":false,"fonts":[)"
              R"({"id":"id-1","name":"Kinnari","name_th":null,"designer_name":null,"file_count":3,)"
              R"("is_favourite":true,"active":false,"recent":false,"last_used":null,"free":false,"ready":null},)"
              R"({"id":"id-2","name":"Garuda","name_th":"ครุฑ","designer_name":"TLWG","file_count":4,)"
              R"("is_favourite":false,"active":true,"recent":true,"last_used":1700000000,"free":true,)"
              R"("ready":{"styles":3,"problems":["ไฟล์ \"a\""],"clash":null}}],)"
              R"("library_loading":false,"busy_font":{"font_id":"id-2","done":1,"total":4},"close_prompt":false})");
    // The state as JSON values (the answer to get_state) is the same snapshot.
    EXPECT_EQ(to_json(snapshot).dump(), to_json_text(snapshot));
}

// A push writes again only the rows that changed; its text is always the whole rows' text.
TEST(Snapshot, RowsTextKeptBetweenPushesIsAlwaysTheWholeRowsText)
{
    // The name holds a quote, a comma, a brace and a bracket, so finding row borders by
    // punctuation alone would cut it in the wrong place.
    auto row = [](std::string id, bool favourite = false) {
        return FontEntry{id, "ชื่อ \"" + id + "\" ,{]", std::nullopt, "TLWG", 2, favourite, false, false, 1700000000, false, std::nullopt};
    };
    const std::vector<FontEntry> three{row("a"), row("b"), row("c")};
    std::vector<FontEntry> one_changed = three;
    one_changed[1].is_favourite = true;
    // The order matters, as each push is compared with what the one before it left: the same rows
    // again, one row changed, the last row dropped, all rows replaced, emptied, still empty, then
    // filled again.
    const std::vector<std::vector<FontEntry>> pushes{
        three, three, one_changed, {row("a"), row("b", true)}, {row("x"), row("y"), row("z")}, {}, {}, three};
    // One object serves all pushes; a new one for each would have no kept text that could go
    // stale.
    RowsText rows_text;
    for (std::size_t i = 0; i < pushes.size(); ++i)
        EXPECT_EQ(rows_text.of(pushes[i]), rows_json_text(pushes[i])) << "push " << i;
}

TEST(Snapshot, ScreenNames)
{
    EXPECT_EQ(screen_name(Screen::Loading), "loading");
    EXPECT_EQ(screen_name(Screen::Login), "login");
    EXPECT_EQ(screen_name(Screen::Library), "library");
    EXPECT_EQ(screen_name(Screen::Outdated), "outdated");
}

} // namespace
} // namespace gx::state
