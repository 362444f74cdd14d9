#include "devservice/faults.h"

#include <nlohmann/json.hpp>

#include "devservice/records.h"
#include "ids.h"

namespace devservice {

Fault scripted_answer(int status, std::string body, std::string content_type) {
    Fault fault;
    fault.status = status;
    fault.body = std::move(body);
    fault.content_type = std::move(content_type);
    return fault;
}

Fault error_answer(int status, std::string_view code) {
    Fault fault;
    fault.status = status;
    fault.body = nlohmann::json{{"error", code}}.dump();
    return fault;
}

Fault dropped_connection() {
    Fault fault;
    fault.drop = Drop::BeforeAnswer;
    return fault;
}

Fault lying_length(std::uint64_t announced, std::string body) {
    Fault fault = scripted_answer(200, std::move(body));
    fault.length = BodyLength::Announced;
    fault.announced_length = announced;
    return fault;
}

Fault endless_body(std::string piece, std::string content_type) {
    Fault fault = scripted_answer(200, std::move(piece), std::move(content_type));
    fault.length = BodyLength::Endless;
    return fault;
}

Fault delayed_answer(std::chrono::milliseconds delay) {
    Fault fault;
    fault.answer = Answer::Normal;
    fault.delay = delay;
    return fault;
}

namespace detail {

// Here rather than beside the library, so the fault scripts build without the rest of
// the stand-in (the Windows build's HTTP tests use them).
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace detail

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    const std::string wanted = detail::lower_ascii(name);
    for (const auto& [key, value] : headers) {
        if (detail::lower_ascii(key) == wanted) return value;
    }
    return std::nullopt;
}

}  // namespace devservice
