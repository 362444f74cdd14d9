#pragma once

// What the member reads when an answer of the service cannot be used; shared by the
// authentication and the service API clients.

namespace gx::http {

/// Shown (after the generic prefix) when a success answer is not the record the program knows.
inline constexpr const char* unknown_answer_text = "รูปแบบคำตอบจากเซิร์ฟเวอร์ไม่ตรงกับที่แอปรู้จัก";
/// Shown when an answer announces or sends more than its cap.
inline constexpr const char* answer_too_large_text = "คำตอบจากเซิร์ฟเวอร์ใหญ่เกินเพดาน";

} // namespace gx::http
