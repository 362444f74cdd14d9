/*
 * Checks how a state snapshot is cut down to the rows the page does not have yet. The rows are
 * located in the JSON text, split into elements and compared with those sent before; the page then
 * gets either the whole snapshot or one with null for its rows plus a list of changes. SentRows
 * remembers the last rows between calls, so the order of calls within a test matters. PageDocument
 * adds the rule that nothing is sent until the page has asked for its state.
 */
#include "platform/page_document.h"
#include "platform/row_changes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gx::platform {
namespace {

TEST(RowChanges, TheRowsOfASnapshotAreFoundByTheirKeysOnly)
{
    struct Case {
        std::string text;
        std::optional<std::string> rows;
    };
    // The second case hides both keys inside the notice string and one inside a row, so a plain
    // text search would cut in the wrong place. The last two lack one or both keys and give no
    // span.
    for (const auto& [text, rows] :
         {Case{R"({"screen":"x","fonts":[],"library_loading":false})", "[]"},
          Case{R"({"notice":"\"fonts\":[1],\"library_loading\":","fonts":[{"n":"a,\"library_loading\":"}],"library_loading":true})",
               R"([{"n":"a,\"library_loading\":"}])"},
          Case{R"({"screen":"login","rows":[1,2]})", std::nullopt}, Case{R"({"fonts":[1]})", std::nullopt}}) {
        auto span = rows_span(text);
        ASSERT_EQ(span.has_value(), rows.has_value()) << text;
        if (span) {
            EXPECT_EQ(text.substr(span->offset, span->length), *rows) << text;
        }
    }
}

TEST(RowChanges, TheElementsOfTheRowsAreFoundWhateverTheirStringsHold)
{
    struct Case {
        std::string_view text;
        std::optional<std::vector<std::string_view>> elements;
    };
    // Spans leave out surrounding spaces, so \" 3 \" gives \"3\". Brackets, commas and escaped
    // quotes inside strings do not split an element, and in \"\\\\\" the second backslash is
    // itself escaped, so the quote after it ends the string. Malformed arrays give nullopt rather
    // than the elements found so far.
    for (const auto& [text, elements] : std::vector<Case>{
             {"[]", std::vector<std::string_view>{}},
             {" [ ] ", std::vector<std::string_view>{}},
             {R"([{"a":1}])", std::vector<std::string_view>{R"({"a":1})"}},
             {R"([{"a":"},{\"]"},{"b":[1,{"c":2}]}, 3 ,"x"])",
              std::vector<std::string_view>{R"({"a":"},{\"]"})", R"({"b":[1,{"c":2}]})", "3", R"("x")"}},
             {R"([{"a":"\\"},{"b":2}])", std::vector<std::string_view>{R"({"a":"\\"})", R"({"b":2})"}},
             {"null", std::nullopt},
             {"[1,]", std::nullopt},
             {"[,1]", std::nullopt},
             {R"([{"a":1}])" "x", std::nullopt},
             {R"([{"a":"unended])", std::nullopt},
             {R"([{"a":1])", std::nullopt}}) {
        auto spans = element_spans(text);
        // Both must agree on having a value before either is dereferenced.
        ASSERT_EQ(spans.has_value(), elements.has_value()) << text;
        if (!spans)
            continue;
        std::vector<std::string_view> found;
        for (auto span : *spans)
            found.push_back(text.substr(span.offset, span.length));
        EXPECT_EQ(found, *elements) << text;
    }
}

// Each call compares with the rows of the call before. nullopt means send everything, \"[]\" means
// nothing changed, and otherwise each change is a pair of index and new row.
TEST(RowChanges, OnlyTheRowsThatChangedAreSentAgain)
{
    SentRows sent;
    EXPECT_EQ(sent.changes_to(R"([{"id":"a"},{"id":"b"},{"id":"c"}])"), std::nullopt) << "nothing sent yet";
    EXPECT_EQ(sent.changes_to(R"([{"id":"a"},{"id":"b"},{"id":"c"}])"), "[]");
    EXPECT_EQ(sent.changes_to(R"([{"id":"a"},{"id":"b","on":true},{"id":"c"}])"), R"([[1,{"id":"b","on":true}]])");
    EXPECT_EQ(sent.changes_to(R"([{"id":"a"},{"id":"b"}])"), std::nullopt) << "another count";
    // Both of the two rows differ here, against one of three in the call that got a change list.
    // The rows are remembered even when the answer is to send them whole, so the repeat after this
    // gives \"[]\".
    EXPECT_EQ(sent.changes_to(R"([{"id":"x"},{"id":"y"}])"), std::nullopt) << "most changed";
    EXPECT_EQ(sent.changes_to(R"([{"id":"x"},{"id":"y"}])"), "[]");
    EXPECT_EQ(sent.changes_to("not rows"), std::nullopt);
    EXPECT_EQ(sent.changes_to("not rows"), std::nullopt) << "what is not an array always goes whole";
    EXPECT_EQ(sent.changes_to("[]"), std::nullopt);
    sent.forget();
    EXPECT_EQ(sent.changes_to("[]"), std::nullopt) << "a new document has no rows";
}

TEST(RowChanges, ASnapshotGoesWholeFirstThenWithOnlyItsChangedRows)
{
    auto snapshot = [](const std::string& rows) {
        return R"({"screen":"library","fonts":)" + rows + R"(,"library_loading":false})";
    };
    SentRows sent;
    auto first = snapshot_to_send(sent, snapshot(R"([{"id":"a"},{"id":"b"},{"id":"c"}])"));
    EXPECT_EQ(first.snapshot, snapshot(R"([{"id":"a"},{"id":"b"},{"id":"c"}])"));
    EXPECT_EQ(first.row_changes, "");

    auto next = snapshot_to_send(sent, snapshot(R"([{"id":"a"},{"id":"b","on":true},{"id":"c"}])"));
    // The rows are replaced by null and the changes travel beside the snapshot. Unchanged rows
    // also give null, but with \"[]\", whereas an empty row_changes goes with a snapshot sent as
    // it is.
    EXPECT_EQ(next.snapshot, snapshot("null"));
    EXPECT_EQ(next.row_changes, R"([[1,{"id":"b","on":true}]])");

    auto same = snapshot_to_send(sent, snapshot(R"([{"id":"a"},{"id":"b","on":true},{"id":"c"}])"));
    EXPECT_EQ(same.snapshot, snapshot("null"));
    EXPECT_EQ(same.row_changes, "[]");

    auto signed_out = snapshot_to_send(sent, R"({"screen":"login"})");
    EXPECT_EQ(signed_out.snapshot, R"({"screen":"login"})") << "a snapshot without rows goes as it is";
    EXPECT_EQ(signed_out.row_changes, "");
}

TEST(RowChanges, ADocumentGetsSnapshotsOnlyOnceItAskedForTheStateAndItsRowsWholeFirst)
{
    const std::string snapshot = R"({"screen":"library","fonts":[{"id":"a"},{"id":"b"}],"library_loading":false})";
    PageDocument document;
    EXPECT_FALSE(document.to_send(snapshot)) << "a page still loading is not listening";
    // Commands other than get_state do not open the way for snapshots.
    document.on_command("list");
    EXPECT_FALSE(document.to_send(snapshot));

    document.on_command("get_state");
    auto first = document.to_send(snapshot);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->snapshot, snapshot) << "what was held back never counted as sent";
    auto again = document.to_send(snapshot);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->row_changes, "[]");

    // Starting over resets both things: the page must ask again, and the remembered rows are
    // dropped. Otherwise the same snapshot would go out with null rows to a page that has none.
    document.start_over();
    EXPECT_FALSE(document.to_send(snapshot)) << "a new document has not asked yet";
    document.on_command("get_state");
    auto whole = document.to_send(snapshot);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->snapshot, snapshot) << "a new document has none of the rows";
}

} // namespace
} // namespace gx::platform
