#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devservice {

/// Route keys for faults. A key may name one case of a route after a colon:
/// "auth/token:password", "auth/token:refresh_token", "sub-font:<action>" (for example "sub-font:heartbeat"),
/// "storage:<bucket>" (for example "storage:tester-cache"). A fault queued for the narrow key is used
/// before one queued for the whole route.
namespace route {
inline constexpr std::string_view token = "auth/token";
inline constexpr std::string_view password_grant = "auth/token:password";
inline constexpr std::string_view refresh_grant = "auth/token:refresh_token";
inline constexpr std::string_view challenge = "auth/challenge";
inline constexpr std::string_view verify = "auth/verify";
inline constexpr std::string_view logout = "auth/logout";
inline constexpr std::string_view user = "auth/user";
inline constexpr std::string_view sub_font = "sub-font";
inline constexpr std::string_view render = "render-tester";
inline constexpr std::string_view storage = "storage";
}  // namespace route

/// What a fault answers: its own scripted answer, or the service's normal one (with the fault's delay,
/// extra headers and drop applied).
enum class Answer { Scripted, Normal };

/// How the connection ends: normally, closed before any byte of the answer, or closed halfway through
/// the body (after the status line and headers announced the full length).
enum class Drop { No, BeforeAnswer, MidBody };

/// What the head says of the body's length: the truth; a stated length whatever the body holds (the
/// body follows and the connection closes, so a client must not trust the figure); or nothing, the
/// body sent again and again in chunks without end, until the client hangs up or the service goes
/// offline or stops.
enum class BodyLength { Actual, Announced, Endless };

/// Whether the answer carries the service's "Date" header (a fault header "Date" replaces it).
enum class DateHeader { Present, Absent };

/// One queued fault; each is used by exactly one request of its route, first in first out.
struct Fault {
    Answer answer = Answer::Scripted;
    int status = 500;
    std::string body = R"({"error":"internal"})";
    std::string content_type = "application/json";
    /// Extra answer headers; each replaces a header of the same name.
    std::vector<std::pair<std::string, std::string>> headers{};
    /// Wait before answering; going offline cuts the wait short and drops the connection.
    std::chrono::milliseconds delay{0};
    /// Wait between the status line and headers and the body (a slow body); going offline
    /// cuts the wait short and drops the connection.
    std::chrono::milliseconds body_delay{0};
    Drop drop = Drop::No;
    DateHeader date = DateHeader::Present;
    BodyLength length = BodyLength::Actual;
    /// The length the head states with `BodyLength::Announced`.
    std::uint64_t announced_length = 0;
};

/// A scripted answer with any status and body.
[[nodiscard]] Fault scripted_answer(int status, std::string body, std::string content_type = "application/json");

/// A scripted answer with the JSON body {"error": code}.
[[nodiscard]] Fault error_answer(int status, std::string_view code);

/// A connection closed before any answer.
[[nodiscard]] Fault dropped_connection();

/// A 200 answer whose head announces `announced` body bytes, of which only `body` is sent.
[[nodiscard]] Fault lying_length(std::uint64_t announced, std::string body = "{");

/// A 200 answer without a length whose body repeats `piece` for ever.
[[nodiscard]] Fault endless_body(std::string piece = std::string(64 * 1024, ' '),
                                 std::string content_type = "application/json");

/// The normal answer, sent after a delay.
[[nodiscard]] Fault delayed_answer(std::chrono::milliseconds delay);

/// The answers of the hosted service that the stand-in does not give by itself, with their real
/// status and body, by name:
/// - refusals of a refresh token by the authentication server: "session_expired" (time-boxed or
///   inactive session), "session_revoked" (session_expired: revoked by a newer sign-in),
///   "session_not_found", "user_banned", "validation_failed" (a token the server never issued);
/// - the functions gateway's own 401 for a user token it refuses before the function runs:
///   "gateway_invalid_jwt" ({"code":401,"message":"Invalid JWT"}) and "gateway_invalid_jwt_format"
///   ({"code":"UNAUTHORIZED_INVALID_JWT_FORMAT",…}).
/// None for another name.
[[nodiscard]] std::optional<Fault> real_answer(std::string_view name);

}  // namespace devservice
