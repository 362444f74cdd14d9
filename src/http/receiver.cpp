/*
 * Builds one answer out of the pieces libcurl delivers. Header lines reach take_header_line
 * through header_callback and fill the head until an empty line closes the block; body bytes reach
 * take_body_piece through body_callback. The body cap is applied twice, first to the announced
 * length and then to the bytes counted, and either check sets the too-large mark and stops the
 * transfer.
 */
#include "http/receiver.h"

#include <charconv>

namespace gx::http {

namespace {
std::string_view trim_space(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::optional<std::uint64_t> parse_length(std::string_view text)
{
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number that fits 64 bits, so "12a" and "" give none.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}
} // namespace

bool Receiver::take_header_line(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (head_complete_) {
        // Trailers after a chunked body are not part of the head.
        if (!line.starts_with("HTTP/"))
            return true;
    }
    // Starting from an empty head keeps the headers of an interim block out of the final one. In
    // "HTTP/1.1 200 OK" the first space is at 8, so the code is read from 9 to 11; without a space
    // the status stays 0 and end_of_block never completes the head.
    if (line.starts_with("HTTP/")) {
        head_ = {};
        head_complete_ = false;
        auto space = line.find(' ');
        int status = 0;
        if (space != std::string_view::npos) {
            auto code = line.substr(space + 1, 3);
            std::from_chars(code.data(), code.data() + code.size(), status);
        }
        head_.status = status;
        return true;
    }
    if (line.empty()) {
        end_of_block();
        return !too_large_;
    }
    // A line that begins with white space continues the previous value and is joined to it by one
    // space.
    if ((line.front() == ' ' || line.front() == '\t') && !head_.headers.empty()) {
        head_.headers.back().second += ' ';
        head_.headers.back().second += trim_space(line);
        return true;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return true;
    head_.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim_space(line.substr(colon + 1))));
    return true;
}

void Receiver::end_of_block()
{
    // 1xx answers are interim; the final answer follows with its own block.
    if (head_.status < 200)
        return;
    head_complete_ = true;
    head_.received_at_unix = clock_.now_unix();
    if (!max_body_bytes_)
        return;
    auto announced = first_header(head_.headers, "Content-Length");
    if (!announced)
        return;
    // A length that cannot be read is no failure here, because take_body_piece still counts the
    // bytes.
    auto length = parse_length(*announced);
    if (length && *length > *max_body_bytes_)
        too_large_ = true;
}

bool Receiver::take_body_piece(std::string_view piece)
{
    // Tested before appending, so the stored body never passes the cap: with a cap of 10 and 6
    // bytes held, a piece of 4 is kept and one of 5 is refused.
    if (max_body_bytes_ && body_.size() + piece.size() > *max_body_bytes_) {
        too_large_ = true;
        return false;
    }
    body_.append(piece);
    return true;
}

TransportError Receiver::failure(TransportError::Kind kind, std::string detail) const
{
    TransportError error{kind, std::move(detail), std::nullopt};
    if (head_complete_)
        error.head = head_;
    return error;
}

std::size_t Receiver::header_callback(char* data, std::size_t size, std::size_t count, void* self)
{
    std::size_t length = size * count;
    bool go_on = static_cast<Receiver*>(self)->take_header_line(std::string_view(data, length));
    // libcurl aborts the transfer when a callback returns a count other than the one it was given.
    return go_on ? length : 0;
}

std::size_t Receiver::body_callback(char* data, std::size_t size, std::size_t count, void* self)
{
    std::size_t length = size * count;
    if (length == 0)
        return 0;
    bool go_on = static_cast<Receiver*>(self)->take_body_piece(std::string_view(data, length));
    return go_on ? length : 0;
}

} // namespace gx::http
