// Every request the program makes, met by every way the network and the service fail:
// the failure reaches the member as the program states it, nothing stays loading or busy,
// nothing is lost, and the program still answers. One program run serves all the faults of
// one request; each fault gets fonts of its own, so no cell finds what an earlier one stored.

#include "headless/fault_matrix_fixture.h"
#include "support/data_url.h"

#include <array>

namespace gx::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// ---- The faults (columns) ----

enum class Kind { Refused, Unauthorized, TooMany, ServerJson, GatewayHtml, Slow, CutMidBody, WrongShape };

struct Column {
    Kind kind;
    const char* name;
};

constexpr std::array<Column, fault_kinds> columns{{
    {Kind::Refused, "refused"},
    {Kind::Unauthorized, "401"},
    {Kind::TooMany, "429"},
    {Kind::ServerJson, "500 JSON"},
    {Kind::GatewayHtml, "502 HTML"},
    {Kind::Slow, "slower than the limit"},
    {Kind::CutMidBody, "cut mid-body"},
    {Kind::WrongShape, "wrong shape"},
}};

/// The fault of a column; none for a refused connection, which is the service going offline.
/// Slow and cut answers are the service's real ones: it did the work, the answer did not arrive.
std::optional<devservice::Fault> fault_of(Kind kind, std::chrono::seconds time_limit)
{
    switch (kind) {
    case Kind::Refused:
        return std::nullopt;
    case Kind::Unauthorized:
        return devservice::error_answer(401, "unauthorized");
    case Kind::TooMany:
        return devservice::error_answer(429, "rate_limited");
    case Kind::ServerJson:
        return devservice::error_answer(500, "internal");
    case Kind::GatewayHtml:
        return devservice::scripted_answer(502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html");
    case Kind::Slow:
        return devservice::delayed_answer(time_limit + 3s);
    case Kind::CutMidBody: {
        devservice::Fault fault;
        fault.answer = devservice::Answer::Normal;
        fault.drop = devservice::Drop::MidBody;
        return fault;
    }
    case Kind::WrongShape:
        return devservice::scripted_answer(200, R"({"unexpected":true})");
    }
    return std::nullopt;
}

// ---- What the member sees (cells) ----

struct Outcome {
    /// Empty when the request succeeds; "kept" when a usage event stays queued.
    std::string code;
    std::string message;
    /// Usage events: how often the service received the event in the end.
    int received = 1;
};

Outcome fine(int received = 1)
{
    return {"", "", received};
}
Outcome offline()
{
    return {"offline", "เชื่อมต่ออินเทอร์เน็ตไม่ได้ กรุณาตรวจการเชื่อมต่อแล้วลองใหม่"};
}
Outcome unauthorized()
{
    return {"unauthorized", "เซสชันหมดอายุ กรุณาเข้าสู่ระบบอีกครั้ง"};
}
Outcome session_expired()
{
    return {"session_expired", "เซสชันหมดอายุ กรุณาเข้าสู่ระบบอีกครั้ง"};
}
Outcome rate_limited()
{
    return {"rate_limited", "ส่งคำขอถี่เกินไป รอสักครู่แล้วลองใหม่"};
}
Outcome preview_rate_limited()
{
    return {"rate_limited", "ดูตัวอย่างถี่เกินไป รอสักครู่แล้วลองใหม่"};
}
Outcome sign_in_rate_limited()
{
    return {"rate_limited", "ลองเข้าสู่ระบบถี่เกินไป กรุณารอสักครู่แล้วลองใหม่"};
}
Outcome server(const std::string& text)
{
    return {"server_error", "เกิดข้อผิดพลาด: " + text};
}
/// The library shown from the local copies because the service did not answer.
Outcome offline_library()
{
    return {"offline_library", "ตอนนี้ออฟไลน์อยู่ ฟอนต์ที่เปิดไว้ยังใช้งานได้"};
}
/// A usage event left in the queue and delivered at the next sign-in.
Outcome kept(int received = 1)
{
    return {"kept", "", received};
}

const std::string unknown_answer = "รูปแบบคำตอบจากเซิร์ฟเวอร์ไม่ตรงกับที่แอปรู้จัก";
const std::string not_a_font =
    "เปิดใช้ฟอนต์ไม่สำเร็จ: fontconfig ไม่รับไฟล์ฟอนต์นี้ — ไฟล์อาจเสียหรือถูกโปรแกรมอื่นถืออยู่ (1 ไฟล์ · ล้ม 1)";

std::string free_refused(int status)
{
    return "ดาวน์โหลดฟอนต์ฟรีไม่สำเร็จ (HTTP " + std::to_string(status) + ")";
}

struct Cell;
class FaultMatrix;
using Provoke = void (*)(FaultMatrix&, const Cell&);

// ---- The requests (rows) ----

struct Row {
    const char* name;
    std::string_view route;
    /// The time limit the request runs under; the slow fault answers 3 seconds after it.
    std::chrono::seconds time_limit;
    Provoke provoke;
    /// In the order of `columns`.
    std::array<Outcome, fault_kinds> outcomes;
};

/// The row's name in test names and messages.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

struct Cell {
    const Row& row;
    int kind_index;
    const Outcome& expected;

    [[nodiscard]] Kind kind() const { return columns[static_cast<std::size_t>(kind_index)].kind; }
    [[nodiscard]] bool fails() const { return !expected.code.empty(); }
};

class FaultMatrix : public FaultMatrixFixture, public ::testing::WithParamInterface<Row> {
public:
    /// Makes the next request of the row's route fail as the cell says.
    void inject(const Cell& cell)
    {
        if (auto fault = fault_of(cell.kind(), cell.row.time_limit))
            ASSERT_TRUE(service->push_fault(cell.row.route, std::move(*fault)));
        else
            ASSERT_TRUE(service->set_offline(true));
    }

    void lift() { ASSERT_TRUE(service->set_offline(false)); }

    /// The command's answer is the cell's error, or success.
    static void expect_answer(const json& answer, const Cell& cell, const json& success = nullptr)
    {
        if (cell.fails())
            EXPECT_EQ(answer.value("error", json()),
                      json({{"code", cell.expected.code}, {"message", cell.expected.message}}))
                << answer.dump();
        else
            EXPECT_EQ(answer.value("ok", json("no answer")), success) << answer.dump();
    }

    /// Background work: what the member sees is the notice. The library may be shown (and
    /// the program idle) while a late answer is still awaited, so a failure is waited for.
    void expect_notice(const Cell& cell)
    {
        const auto give_up = std::chrono::steady_clock::now() + 45s;
        while (cell.fails() && state()["notice"] != cell.expected.message && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(settle());
        const json notice = state()["notice"];
        if (cell.fails())
            EXPECT_EQ(notice, cell.expected.message);
        else
            EXPECT_TRUE(notice.is_null()) << notice;
    }

    /// What holds after every cell.
    void expect_whole(const Cell& cell, const std::set<std::string>& files_before)
    {
        EXPECT_TRUE(settle()) << "the program never became idle";
        const json now = program->call("get_state");
        ASSERT_TRUE(now.contains("ok")) << "the program no longer answers";
        EXPECT_FALSE(now["ok"]["library_loading"].get<bool>());
        EXPECT_TRUE(now["ok"]["busy_font"].is_null());
        if (cell.kind() != Kind::Refused) {
            EXPECT_EQ(service->pending_faults(), 0u) << "the cell never made its request";
        }
        for (const auto& file : files_before)
            EXPECT_TRUE(stored_files().contains(file)) << "lost " << file;
        EXPECT_FALSE(offline_copy().empty()) << "the offline copy is gone";
    }

    json set_favourite(const std::string& font_id, bool on)
    {
        return program->call("set_favourite", {{"fontId", font_id}, {"on", on}});
    }
    json activate(const std::string& font_id) { return program->call("activate", {{"fontId", font_id}}); }
    json preview(const std::string& font_id, json text)
    {
        return program->call("preview", {{"fontId", font_id}, {"text", std::move(text)}});
    }
};

void expect_png(const json& answer)
{
    auto png = png_of_data_url(answer.value("ok", ""));
    ASSERT_TRUE(png) << answer.dump().substr(0, 200);
    EXPECT_TRUE(png->starts_with("\x89PNG\r\n\x1a\n"));
}

// Sign-in requests.

void password_grant(FaultMatrix& m, const Cell& cell)
{
    m.sign_out();
    m.inject(cell);
    auto answer = m.login(devservice::demo_email);
    m.lift();
    FaultMatrix::expect_answer(answer, cell, {{"mfa_required", false}});
    EXPECT_EQ(saved_sign_in().empty(), cell.fails());
    if (cell.fails())
        m.sign_in_demo();
}

void refresh_grant(FaultMatrix& m, const Cell& cell)
{
    // Tokens of this run live 60 seconds, so every member call renews the session first.
    const auto font = FaultMatrix::member_font(cell.kind_index);
    m.inject(cell);
    auto answer = m.set_favourite(font, true);
    m.lift();
    FaultMatrix::expect_answer(answer, cell);
    EXPECT_TRUE(m.settle());
    // A late or cut answer was given after the program gave up, spending the token it sent; the
    // service's reuse interval lets the next call renew the session with that token all the same.
    EXPECT_NE(saved_sign_in(), "") << "a refresh that failed keeps the saved sign-in";
    EXPECT_EQ(m.set_favourite(font, true)["ok"], nullptr) << "the next call renews the session";
}

/// Starts a one-time-code sign-in, lets the request fail, and finishes it afterwards: with
/// the same waiting sign-in where the program keeps it, else from the start.
void one_time_code(FaultMatrix& m, const Cell& cell)
{
    m.sign_out();
    ASSERT_EQ(m.login(devservice::mfa_email)["ok"], json({{"mfa_required", true}}));
    m.inject(cell);
    auto answer = m.verify_code();
    m.lift();
    FaultMatrix::expect_answer(answer, cell);
    if (!cell.fails()) {
        EXPECT_TRUE(m.settle());
        EXPECT_EQ(m.state()["email"], devservice::mfa_email);
        return;
    }
    EXPECT_EQ(saved_sign_in(), "");
    const bool still_waiting = cell.expected.code == "offline" || cell.expected.code == "rate_limited";
    if (!still_waiting) {
        EXPECT_EQ(m.verify_code()["error"]["code"], "session_expired");
        ASSERT_EQ(m.login(devservice::mfa_email)["ok"], json({{"mfa_required", true}}));
    }
    EXPECT_EQ(m.verify_code()["ok"], nullptr);
    EXPECT_TRUE(m.settle());
}

void sign_out_request(FaultMatrix& m, const Cell& cell)
{
    m.inject(cell);
    auto answer = m.program->call("logout");
    m.lift();
    // The service's answer to the sign-out is never waited on by the member.
    EXPECT_EQ(answer.value("ok", json("no answer")), nullptr) << answer.dump();
    EXPECT_TRUE(m.settle());
    EXPECT_EQ(m.state()["screen"], "login");
    if (cell.expected.code == "kept") {
        // The usage event of the sign-out could not go: the sign-out is finished later, and
        // the saved sign-in stays until then.
        EXPECT_EQ(m.stored_value("signed_out"), "1");
        EXPECT_NE(saved_sign_in(), "");
    } else {
        EXPECT_EQ(saved_sign_in(), "");
    }
    m.sign_in_demo();
}

// Member operations.

void list(FaultMatrix& m, const Cell& cell)
{
    const auto copy_before = m.offline_copy();
    const json rows_before = m.state()["fonts"];
    m.inject(cell);
    auto answer = m.program->call("refresh_library");
    m.lift();
    EXPECT_EQ(answer.value("ok", json("no answer")), nullptr) << answer.dump();
    m.expect_notice(cell);
    EXPECT_EQ(m.state()["fonts"].size(), rows_before.size());
    if (cell.fails()) {
        EXPECT_EQ(m.offline_copy(), copy_before) << "a failed refresh leaves the offline copy alone";
    }
}

void favourite(FaultMatrix& m, const Cell& cell)
{
    const auto font = FaultMatrix::member_font(cell.kind_index);
    const bool before = m.row_of(font)["is_favourite"].get<bool>();
    m.inject(cell);
    auto answer = m.set_favourite(font, !before);
    m.lift();
    FaultMatrix::expect_answer(answer, cell);
    EXPECT_EQ(m.row_of(font)["is_favourite"].get<bool>(), cell.fails() ? before : !before);
}

void status(FaultMatrix& m, const Cell& cell)
{
    if (cell.kind() == Kind::Refused) {
        // A sign-in needs the service, so the refused status check is the one on focus.
        m.inject(cell);
        m.program->window("focus");
        std::this_thread::sleep_for(1s);
        m.lift();
        EXPECT_TRUE(m.settle());
        EXPECT_EQ(m.state()["screen"], "library");
        return;
    }
    m.sign_out();
    m.inject(cell);
    ASSERT_EQ(m.login(devservice::demo_email)["ok"], json({{"mfa_required", false}}));
    m.expect_notice(cell);
    EXPECT_EQ(m.state()["screen"], "library");
    EXPECT_NE(saved_sign_in(), "");
}

/// Switching on a font whose files are not stored yet; a failed one succeeds at the next try.
void switch_on(FaultMatrix& m, const Cell& cell, const std::string& font)
{
    m.inject(cell);
    auto answer = m.activate(font);
    m.lift();
    FaultMatrix::expect_answer(answer, cell);
    EXPECT_EQ(m.row_of(font)["active"].get<bool>(), !cell.fails());
    if (cell.fails()) {
        auto again = m.activate(font);
        EXPECT_EQ(again["ok"], nullptr) << "after the fault: " << again.dump();
    }
}

void download(FaultMatrix& m, const Cell& cell)
{
    switch_on(m, cell, FaultMatrix::member_font(cell.kind_index));
}

void free_file(FaultMatrix& m, const Cell& cell)
{
    switch_on(m, cell, FaultMatrix::free_font(cell.kind_index));
}

/// The usage event of a switch-on, delivered by the sign-out; when that fails it stays queued
/// (the sign-out is finished later) and the next sign-in delivers it.
void usage_event(FaultMatrix& m, const Cell& cell)
{
    const auto font = FaultMatrix::member_font(cell.kind_index);
    // Switched off again, so that the next sign-in does not switch it on (and report it) anew.
    ASSERT_EQ(m.activate(font)["ok"], nullptr);
    ASSERT_EQ(m.program->call("deactivate", {{"fontId", font}})["ok"], nullptr);
    m.inject(cell);
    auto answer = m.program->call("logout");
    m.lift();
    EXPECT_EQ(answer["ok"], nullptr);
    EXPECT_TRUE(m.settle());
    if (cell.expected.code == "kept")
        EXPECT_GT(m.queued_events(), 0) << "the event stays queued";
    else
        EXPECT_EQ(m.queued_events(), 0);
    m.sign_in_demo();
    EXPECT_EQ(m.queued_events(), 0);
    const auto received = static_cast<std::size_t>(cell.expected.received);
    for (int i = 0; i < 100 && m.events_at_service("session_start", font) < received; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(m.events_at_service("session_start", font), received);
}

// Previews.

void render(FaultMatrix& m, const Cell& cell)
{
    m.inject(cell);
    auto answer = m.preview(FaultMatrix::member_font(cell.kind_index), "ทดสอบ " + std::to_string(cell.kind_index));
    m.lift();
    if (cell.fails())
        FaultMatrix::expect_answer(answer, cell);
    else
        expect_png(answer);
}

void ready_preview(FaultMatrix& m, const Cell& cell)
{
    m.inject(cell);
    auto answer = m.preview(FaultMatrix::member_font(cell.kind_index), nullptr);
    m.lift();
    // Whatever the storage answers, the renderer draws the preview instead.
    if (cell.fails())
        FaultMatrix::expect_answer(answer, cell);
    else
        expect_png(answer);
}

namespace route = devservice::route;

// Columns: refused, 401, 429, 500 JSON, 502 HTML, slower than the limit, cut mid-body, wrong shape.
const Row rows[] = {
    {"password_grant", route::password_grant, 20s, password_grant,
     {offline(), server("HTTP 401"), sign_in_rate_limited(), server("HTTP 500"), server("HTTP 502"), offline(),
      offline(), server(unknown_answer)}},
    {"refresh_grant", route::refresh_grant, 8s, refresh_grant,
     {offline(), unauthorized(), unauthorized(), unauthorized(), unauthorized(), offline(),
      offline(), unauthorized()}},
    {"challenge", route::challenge, 20s, one_time_code,
     {offline(), session_expired(), sign_in_rate_limited(), server("HTTP 500"), server("HTTP 502"), offline(),
      offline(), server(unknown_answer)}},
    {"verify", route::verify, 20s, one_time_code,
     {offline(), session_expired(), sign_in_rate_limited(), server("HTTP 500"), server("HTTP 502"), offline(),
      offline(), server(unknown_answer)}},
    {"logout", route::logout, 20s, sign_out_request, {kept(), fine(), fine(), fine(), fine(), fine(), fine(), fine()}},
    {"list", "sub-font:list", 30s, list,
     {offline(), fine(), rate_limited(), server("internal"), server("HTTP 502"), offline(), offline(),
      server("missing field `fonts`")}},
    {"favourite", "sub-font:favourite", 30s, favourite,
     {offline(), fine(), rate_limited(), server("internal"), server("HTTP 502"), offline(), offline(), fine()}},
    {"status", "sub-font:status", 30s, status,
     {fine(), fine(), rate_limited(), server("internal"), server("HTTP 502"), offline_library(), offline_library(),
      fine()}},
    {"download", "sub-font:download", 30s, download,
     {offline(), unauthorized(), rate_limited(), server("internal"), server("HTTP 502"), offline(), offline(),
      server(not_a_font)}},
    {"free_font_file", "storage:free-fonts", 30s, free_file,
     {offline(), server(free_refused(401)), server(free_refused(429)), server(free_refused(500)),
      server(free_refused(502)), offline(), offline(), server(not_a_font)}},
    // Usage events: the sign-out delivers for at most 3 seconds. The service answering too late
    // or cut short had already taken the event, so the next sign-in sends it a second time; a
    // success answer of any shape counts as delivered.
    {"usage_event", "sub-font:session_start", 3s, usage_event,
     {kept(), fine(), kept(), kept(), kept(), kept(2), kept(2), fine(0)}},
    {"render", route::render, 30s, render,
     {offline(), unauthorized(), preview_rate_limited(), server("internal"), server("HTTP 502"), offline(), offline(),
      server(unknown_answer)}},
    {"ready_preview", "storage:tester-cache", 30s, ready_preview,
     {offline(), fine(), fine(), fine(), fine(), fine(), fine(), fine()}},
};

TEST_P(FaultMatrix, EveryFaultReachesTheMemberAndNothingIsLost)
{
    const Row& row = GetParam();
    if (row.provoke == refresh_grant)
        service->set_token_lifetime(60s);
    start_program();
    sign_in_demo();
    for (int kind = 0; kind < fault_kinds; ++kind) {
        SCOPED_TRACE(std::string(row.name) + " × " + columns[static_cast<std::size_t>(kind)].name);
        const Cell cell{row, kind, row.outcomes[static_cast<std::size_t>(kind)]};
        const auto files_before = stored_files();
        row.provoke(*this, cell);
        expect_whole(cell, files_before);
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, FaultMatrix, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& param) { return std::string(param.param.name); });

} // namespace
} // namespace gx::testing
