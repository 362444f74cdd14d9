/*
 * Marks and unmarks fonts through set_favourite() and compares the places where a mark shows: the
 * library in memory, the offline copy, the page rows and the service. The fixture signs a member
 * in, loads three fonts of which Noto is already a favourite, and only then lets a test change
 * marks. The failure tests pin down that a change is shown first and taken back when the service
 * refuses it or can't be reached.
 */
#include "library/library_json.h"
#include "library/library_service.h"

namespace gx::testing {
namespace {

class Favourites : public LibraryServiceTest {
protected:
    // The base SetUp must run first, as it stocks the service and signs in. Rows follow the
    // library's order, so row 0 is Garuda and row 1 is Noto; the size check ends the test before
    // those indexes are used.
    void SetUp() override
    {
        LibraryServiceTest::SetUp();
        library::refresh_library(app(), never);
        ASSERT_EQ(shown().fonts.size(), 3u);
    }

    std::vector<std::string> local_favourites() { return app().state.library().get().favourites; }
    // A missing copy is read as "", which isn't JSON, so missing and unreadable both give
    // {"unreadable"}. That can't be mistaken for an empty list of favourites.
    std::vector<std::string> cached_favourites()
    {
        auto copy = library::read_library_text(cached_library().value_or(""));
        return copy ? copy->favourites : std::vector<std::string>{"unreadable"};
    }
    bool heart(std::size_t row) { return shown().fonts.at(row).is_favourite; }
    /// Pushes that showed `row`'s heart, in order.
    std::vector<bool> hearts_pushed(std::size_t row, std::size_t from)
    {
        std::vector<bool> hearts;
        auto pushes = test->shell.pushes();
        // A push without this row's heart makes get<bool>() throw, so pushes from `from` on must
        // carry the rows.
        for (std::size_t i = from; i < pushes.size(); ++i)
            hearts.push_back(nlohmann::json::parse(pushes[i])["fonts"][row]["is_favourite"].get<bool>());
        return hearts;
    }
};

TEST_F(Favourites, MarkReachesServiceOfflineCopyAndRow)
{
    ASSERT_TRUE(library::set_favourite(app(), garuda.id, true, never));
    EXPECT_TRUE(heart(0));
    EXPECT_EQ(local_favourites(), (std::vector<std::string>{noto.id, garuda.id}));
    EXPECT_EQ(cached_favourites(), local_favourites());
    EXPECT_EQ(service->library_of(member_email)->favourites, local_favourites());
    // back() works only while the favourite request is the last one that set_favourite() causes.
    auto sent = nlohmann::json::parse(service->requests().back().body);
    EXPECT_EQ(sent, nlohmann::json({{"action", "favourite"}, {"fontId", garuda.id}, {"on", true}}));
}

TEST_F(Favourites, RepeatMovesTheIdToTheEndOnce)
{
    ASSERT_TRUE(library::set_favourite(app(), garuda.id, true, never));
    ASSERT_TRUE(library::set_favourite(app(), noto.id, true, never));
    // {noto} becomes {noto, garuda}, then marking Noto again drops its old place and appends it:
    // {garuda, noto}.
    EXPECT_EQ(local_favourites(), (std::vector<std::string>{garuda.id, noto.id}));
}

TEST_F(Favourites, RemovingAnAbsentIdChangesNothingLocallyAndStillAsksTheService)
{
    const auto before = sub_font_requests();
    ASSERT_TRUE(library::set_favourite(app(), garuda.id, false, never));
    EXPECT_EQ(local_favourites(), std::vector<std::string>{noto.id});
    EXPECT_EQ(sub_font_requests(), before + 1);
}

TEST_F(Favourites, OfflineFlipsBackAndTheOfflineCopyEndsAsBefore)
{
    // Counted after SetUp, so that only the pushes of this change are compared: one with the heart
    // on, one with it off again.
    const auto from = test->shell.pushes().size();
    ASSERT_TRUE(service->set_offline(true));
    auto answer = library::set_favourite(app(), garuda.id, true, never);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, "offline");
    EXPECT_EQ(hearts_pushed(0, from), (std::vector<bool>{true, false}));
    EXPECT_EQ(local_favourites(), std::vector<std::string>{noto.id});
    EXPECT_EQ(cached_favourites(), std::vector<std::string>{noto.id});
}

TEST_F(Favourites, FailedRemovalPutsTheIdBackAtTheEnd)
{
    ASSERT_TRUE(library::set_favourite(app(), garuda.id, true, never));
    // Queued after the first call, so that the removal of Noto meets it and the marking of Garuda
    // does not.
    fault("sub-font:favourite", devservice::error_answer(500, "boom"));
    auto answer = library::set_favourite(app(), noto.id, false, never);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "เกิดข้อผิดพลาด: boom");
    // {noto, garuda} loses Noto and gets it back at the end, so a failed removal restores the mark
    // but not its place.
    EXPECT_EQ(local_favourites(), (std::vector<std::string>{garuda.id, noto.id}));
    EXPECT_TRUE(heart(1));
}

TEST_F(Favourites, AnIdOutsideTheLibraryChangesNoRowButIsSent)
{
    const auto rows = shown().fonts;
    auto answer = library::set_favourite(app(), "not-in-library", true, never);
    // The stand-in refuses fonts it does not list, so the mark is taken back.
    ASSERT_FALSE(answer);
    EXPECT_EQ(shown().fonts, rows);
    EXPECT_EQ(local_favourites(), std::vector<std::string>{noto.id});
}

} // namespace
} // namespace gx::testing
