/*
 * Fixes the code and the Thai message that each service, sign-in or command error shows to the
 * user. The two to_app_error overloads are driven by tables of pairs, and the remaining errors are
 * built directly from their helper functions. Codes and messages are compared together, so
 * changing a single word of a message fails here.
 */
#include "commands/app_error.h"

#include <gtest/gtest.h>

namespace gx::commands {
namespace {

using api::ServiceError;
using auth::AuthError;

// Errors that carry data put it into the message: a count of 3 appears inside the sentence, and
// the server's text follows a fixed prefix.
TEST(AppError, ServiceErrorsMapToTheirCodesAndMessages)
{
    const std::vector<std::pair<ServiceError, AppError>> cases = {
        {ServiceError::offline(), {"offline", "เชื่อมต่ออินเทอร์เน็ตไม่ได้ กรุณาตรวจการเชื่อมต่อแล้วลองใหม่"}},
        {ServiceError::unauthorized(), {"unauthorized", "เซสชันหมดอายุ กรุณาเข้าสู่ระบบอีกครั้ง"}},
        {ServiceError::busy(), {"busy", "กำลังเปิดฟอนต์อีกตัวอยู่ รอให้เสร็จก่อน"}},
        {ServiceError::deactivate_failed(3), {"deactivate_failed", "ปิดฟอนต์ไม่สำเร็จ 3 ตัว"}},
        {ServiceError::rate_limited(), {"rate_limited", "ส่งคำขอถี่เกินไป รอสักครู่แล้วลองใหม่"}},
        {ServiceError::server_error("HTTP 502"), {"server_error", "เกิดข้อผิดพลาด: HTTP 502"}},
    };
    // A mismatch does not stop the loop, so one run reports every wrong pair.
    for (const auto& [error, expected] : cases)
        EXPECT_EQ(to_app_error(error), expected);
}

// The code rate_limited is shared with the service errors, but its message here speaks of signing
// in. An expired session reads the same in both tables while the codes differ: session_expired
// here, unauthorized there.
TEST(AppError, AuthErrorsMapToTheirCodesAndMessages)
{
    const std::vector<std::pair<AuthError, AppError>> cases = {
        {AuthError::invalid_credentials(), {"invalid_credentials", "อีเมลหรือรหัสผ่านไม่ถูกต้อง"}},
        {AuthError::email_not_confirmed(),
         {"email_not_confirmed", "บัญชีนี้ยังไม่ได้ยืนยันอีเมล — เปิดลิงก์ที่ส่งไปในกล่องจดหมายก่อนเข้าสู่ระบบ"}},
        {AuthError::rate_limited(), {"rate_limited", "ลองเข้าสู่ระบบถี่เกินไป กรุณารอสักครู่แล้วลองใหม่"}},
        {AuthError::offline(), {"offline", "เชื่อมต่ออินเทอร์เน็ตไม่ได้ กรุณาตรวจการเชื่อมต่อแล้วลองใหม่"}},
        {AuthError::session_expired(), {"session_expired", "เซสชันหมดอายุ กรุณาเข้าสู่ระบบอีกครั้ง"}},
        {AuthError::invalid_mfa_code(),
         {"invalid_mfa_code", "รหัสไม่ถูกต้องหรือหมดเวลาแล้ว ลองรหัสล่าสุดในแอปยืนยันตัวตนอีกครั้ง"}},
        {AuthError::user_banned(), {"user_banned", "บัญชีนี้ถูกระงับการใช้งาน"}},
        {AuthError::server_error("boom"), {"server_error", "เกิดข้อผิดพลาด: boom"}},
    };
    for (const auto& [error, expected] : cases)
        EXPECT_EQ(to_app_error(error), expected);
}

// These errors come from the commands themselves and have no ServiceError or AuthError behind
// them. The JSON is compared as text, which fixes the two member names and their order.
TEST(AppError, CommandMadeErrorsAndJsonShape)
{
    EXPECT_EQ(invalid_font_id_error(), (AppError{"invalid_font_id", "ไม่พบฟอนต์ตัวนี้"}));
    EXPECT_EQ(open_failed_error("no browser"), (AppError{"open_failed", "เปิดเบราว์เซอร์ไม่สำเร็จ: no browser"}));
    EXPECT_EQ(keyring_error("locked"), (AppError{"keyring_error", "ใช้พวงกุญแจของเครื่องไม่ได้: locked"}));
    EXPECT_EQ(to_json(AppError{"busy", "m"}).dump(), R"({"code":"busy","message":"m"})");
}

} // namespace
} // namespace gx::commands
