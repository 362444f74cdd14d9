/*
 * Maps failures of the service, the sign-in and the machine to one AppError, pairing a fixed code
 * with a Thai message. The to_app_error overloads switch on the error's kind and share the texts
 * above them, while to_json shapes the result for the page.
 */
#include "commands/app_error.h"

namespace gx::commands {

namespace {
// Shared by both overloads, so losing the connection reads the same during sign-in and afterwards.
constexpr const char* offline_message = "เชื่อมต่ออินเทอร์เน็ตไม่ได้ กรุณาตรวจการเชื่อมต่อแล้วลองใหม่";
// One text serves two codes: "unauthorized" from the service and "session_expired" from
// authentication.
constexpr const char* session_message = "เซสชันหมดอายุ กรุณาเข้าสู่ระบบอีกครั้ง";

// The detail text is appended as it came, untranslated.
AppError server_error(const std::string& text)
{
    return {"server_error", "เกิดข้อผิดพลาด: " + text};
}
} // namespace

AppError to_app_error(const api::ServiceError& error)
{
    using Kind = api::ServiceError::Kind;
    switch (error.kind) {
    case Kind::Offline:
        return {"offline", offline_message};
    case Kind::Unauthorized:
        return {"unauthorized", session_message};
    case Kind::Busy:
        return {"busy", "กำลังเปิดฟอนต์อีกตัวอยู่ รอให้เสร็จก่อน"};
    case Kind::DeactivateFailed:
        // The count goes into the message, so a count of 3 reads "ปิดฟอนต์ไม่สำเร็จ 3 ตัว".
        return {"deactivate_failed", "ปิดฟอนต์ไม่สำเร็จ " + std::to_string(error.count) + " ตัว"};
    case Kind::RateLimited:
        return {"rate_limited", "ส่งคำขอถี่เกินไป รอสักครู่แล้วลองใหม่"};
    case Kind::ServerError:
        return server_error(error.text);
    }
    // The switch has no default, so a kind value without a case ends here and is reported like
    // ServerError.
    return server_error(error.text);
}

AppError to_preview_error(const api::ServiceError& error)
{
    // Only the message differs from to_app_error; the code stays "rate_limited", so the page can
    // branch on it alike.
    if (error.kind == api::ServiceError::Kind::RateLimited)
        return {"rate_limited", "ดูตัวอย่างถี่เกินไป รอสักครู่แล้วลองใหม่"};
    return to_app_error(error);
}

AppError to_app_error(const auth::AuthError& error)
{
    using Kind = auth::AuthError::Kind;
    switch (error.kind) {
    case Kind::InvalidCredentials:
        return {"invalid_credentials", "อีเมลหรือรหัสผ่านไม่ถูกต้อง"};
    case Kind::EmailNotConfirmed:
        return {"email_not_confirmed",
                "บัญชีนี้ยังไม่ได้ยืนยันอีเมล — เปิดลิงก์ที่ส่งไปในกล่องจดหมายก่อนเข้าสู่ระบบ"};
    case Kind::RateLimited:
        return {"rate_limited", "ลองเข้าสู่ระบบถี่เกินไป กรุณารอสักครู่แล้วลองใหม่"};
    case Kind::Offline:
        return {"offline", offline_message};
    case Kind::SessionExpired:
        return {"session_expired", session_message};
    case Kind::InvalidMfaCode:
        return {"invalid_mfa_code", "รหัสไม่ถูกต้องหรือหมดเวลาแล้ว ลองรหัสล่าสุดในแอปยืนยันตัวตนอีกครั้ง"};
    case Kind::UserBanned:
        return {"user_banned", "บัญชีนี้ถูกระงับการใช้งาน"};
    case Kind::ServerError:
        return server_error(error.text);
    }
    // As in the service overload, a value that matches no case still yields a usable error.
    return server_error(error.text);
}

AppError invalid_font_id_error()
{
    return {"invalid_font_id", "ไม่พบฟอนต์ตัวนี้"};
}

AppError open_failed_error(const std::string& system_text)
{
    return {"open_failed", "เปิดเบราว์เซอร์ไม่สำเร็จ: " + system_text};
}

AppError keyring_error(const std::string& detail)
{
    return {"keyring_error", "ใช้พวงกุญแจของเครื่องไม่ได้: " + detail};
}

nlohmann::ordered_json to_json(const AppError& error)
{
    // ordered_json keeps insertion order, so these assignments fix the order of the keys in the
    // output.
    nlohmann::ordered_json json;
    json["code"] = error.code;
    json["message"] = error.message;
    return json;
}

} // namespace gx::commands
