#pragma once

#include "runtime/cancel.h"
#include "session/bootstrap_steps.h"

namespace gx {
struct App;
}

namespace gx::lifecycle {

/// Shown on the sign-in screen when the saved sign-in could not be checked for lack
/// of a connection and no font was on to open the library offline with.
inline constexpr const char* offline_sign_in_notice = "ตอนนี้เชื่อมต่ออินเทอร์เน็ตไม่ได้ จึงยังตรวจสอบการเข้าสู่ระบบไม่ได้";

/// Signs the member in again from the saved refresh token, through the same ending as
/// every sign-in. Without a connection the library opens from the local copies when
/// fonts were on; otherwise the sign-in screen shows, plain or with the reason.
void restore_saved_sign_in(App& app, const session::BootstrapSteps& steps, const runtime::CancelToken& cancel);

} // namespace gx::lifecycle
