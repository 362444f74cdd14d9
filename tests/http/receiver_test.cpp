/*
 * Feeds header lines and body pieces to a Receiver by hand, without a connection, and checks the
 * head it builds, the time it gives it and the moment it stops at the body cap. A manual clock
 * makes the times exact. The last test covers percent-encoding of addresses.
 */
#include "http/receiver.h"
#include "http/url.h"
#include "runtime/manual_clock.h"

#include <gtest/gtest.h>

namespace gx::http {
namespace {

// Stops at the first line the receiver refuses, as a transfer would.
bool feed_head(Receiver& receiver, std::initializer_list<std::string_view> lines)
{
    for (auto line : lines)
        if (!receiver.take_header_line(line))
            return false;
    return true;
}

// For tests in which time does not matter; nothing here moves it, so sharing it is harmless.
runtime::ManualClock test_clock;

TEST(Receiver, KeepsTheFinalHeadInOrder)
{
    Receiver receiver(std::nullopt, test_clock);
    // The block of the interim 100 answer is dropped. The line starting with a tab continues the
    // one before it, giving "one two", and blanks around values are trimmed.
    ASSERT_TRUE(feed_head(receiver, {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 404 Not Found\r\n",
                                     "Date:  Sun, 06 Nov 1994 08:49:37 GMT \r\n", "X-Long: one\r\n", "\t two\r\n",
                                     "date: second\r\n", "\r\n"}));
    ASSERT_TRUE(receiver.head_complete());
    EXPECT_EQ(receiver.head().status, 404);
    Headers expected{{"Date", "Sun, 06 Nov 1994 08:49:37 GMT"}, {"X-Long", "one two"}, {"date", "second"}};
    EXPECT_EQ(receiver.head().headers, expected);
    // Both "Date" and "date" match without regard to case, and the first one wins.
    EXPECT_EQ(first_header(receiver.head().headers, "DATE"), "Sun, 06 Nov 1994 08:49:37 GMT");
    // Trailers after the body are not part of the head.
    ASSERT_TRUE(receiver.take_header_line("X-Trailer: t\r\n"));
    EXPECT_EQ(receiver.head().headers.size(), 3u);
}

TEST(Receiver, InterimAnswerIsNotTheHead)
{
    Receiver receiver(std::nullopt, test_clock);
    ASSERT_TRUE(feed_head(receiver, {"HTTP/1.1 100 Continue\r\n", "\r\n"}));
    EXPECT_FALSE(receiver.head_complete());
}

TEST(Receiver, DatesTheHeadWhenItIsCompleteNotWhenTheBodyEnds)
{
    // The clock starts at 1,000 seconds. The head is complete 5 seconds later, so it is dated
    // 1,005; the 7 seconds before the body must not count.
    runtime::ManualClock clock(1'000);
    Receiver receiver(std::nullopt, clock);
    ASSERT_TRUE(feed_head(receiver, {"HTTP/1.1 200 OK\r\n", "Content-Length: 2\r\n"}));
    clock.advance(runtime::Millis(5'000));
    ASSERT_TRUE(receiver.take_header_line("\r\n"));
    clock.advance(runtime::Millis(7'000));
    ASSERT_TRUE(receiver.take_body_piece("ok"));
    EXPECT_EQ(receiver.head().received_at_unix, 1'005);
}

struct CapCase {
    const char* name;
    std::optional<std::uint64_t> cap;
    // The Content-Length value as text, so that an unreadable one can be tried; empty means the
    // header is not sent.
    std::optional<std::string_view> announced;
    std::vector<std::size_t> pieces;
    bool accepted;
};

// The announced length can refuse early, but the bytes received decide: 600 + 401 = 1001 passes a
// cap of 1000 without any announcement, and 11 bytes pass a cap of 10 although 5 were announced.
// "ten" is no number, so only the count applies.
const CapCase cap_cases[] = {
    {"no_cap", std::nullopt, "1000000", {500, 500}, true},
    {"exactly_the_cap", 1000, "1000", {600, 400}, true},
    {"announced_above_the_cap", 1000, "1001", {}, false},
    {"unannounced_one_byte_over", 1000, std::nullopt, {600, 401}, false},
    {"announced_small_but_sends_more", 10, "5", {11}, false},
    {"unreadable_length_is_counted", 10, "ten", {10}, true},
};

class ReceiverCap : public ::testing::TestWithParam<CapCase> {};

TEST_P(ReceiverCap, StopsAsSoonAsTheCapIsPassed)
{
    const auto& c = GetParam();
    Receiver receiver(c.cap, test_clock);
    bool go_on = receiver.take_header_line("HTTP/1.1 200 OK\r\n");
    if (c.announced)
        go_on = go_on && receiver.take_header_line("Content-Length: " + std::string(*c.announced) + "\r\n");
    // `go_on &&` stops feeding after the first refusal, so a length of 1001 is already rejected at
    // the head.
    go_on = go_on && receiver.take_header_line("\r\n");
    for (auto size : c.pieces)
        go_on = go_on && receiver.take_body_piece(std::string(size, 'x'));
    EXPECT_EQ(go_on, c.accepted);
    EXPECT_EQ(receiver.too_large(), !c.accepted);
    if (c.cap) {
        // Even when a piece overshoots, no more than the cap may have been kept.
        EXPECT_LE(receiver.take_body().size(), *c.cap);
    }
}

// The row's name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ReceiverCap, ::testing::ValuesIn(cap_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(PercentEncode, KeepsUnreservedAndOptionallySlashes)
{
    EXPECT_EQ(percent_encode("aZ09-._~", KeepSlash::No), "aZ09-._~");
    EXPECT_EQ(percent_encode("a/b c?#%", KeepSlash::No), "a%2Fb%20c%3F%23%25");
    // The Thai letter is three bytes in UTF-8 and becomes three escapes. Slashes stay, so a whole
    // path can be encoded at once.
    EXPECT_EQ(percent_encode("v3/a b/ก.png", KeepSlash::Yes), "v3/a%20b/%E0%B8%81.png");
}

} // namespace
} // namespace gx::http
