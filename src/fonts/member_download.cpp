/*
 * Fetches a font's member files in parallel, saves them in the store and records them in the
 * database. fetch_member_files takes the session's token once, shares one MemberBatch among its
 * worker threads, joins them, writes the collected rows together and returns the first failure in
 * item order. Each worker goes through run_fetch to fetch_member_file, which sends the request,
 * saves the body and raises the progress count. Files of a versioned update go to the pending
 * folder and get no row here.
 */
#include "api/api_client.h"
#include "api/map_error_body.h"
#include "app/app.h"
#include "fonts/download.h"
#include "fonts/store_access.h"
#include "fonts/vault_files.h"
#include "state/snapshot_updates.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>

namespace gx::fonts {

namespace {

/// What the fetches of one call share.
struct MemberBatch {
    // The reference members point at the caller's arguments, so the batch must not outlive
    // fetch_member_files, which joins its workers before it returns. That function fills the first
    // eight members by position; keep both orders alike.
    App& app;
    std::string access_token;
    const std::string& font_id;
    const std::string& user_key;
    const std::optional<std::string>& version;
    FetchMode mode;
    std::atomic<std::uint64_t>& progress;
    const runtime::CancelToken& cancel;
    // Set by a failed fetch: items not yet begun are skipped, while transfers already under way go
    // on.
    std::atomic<bool> stop{false};
    /// Keeps the counts reaching the page in order: two fetches ending together must not
    /// leave the smaller count showing.
    std::mutex count_order{};
    /// Rows of the files stored so far, written together once every transfer has ended.
    std::mutex rows_mutex{};
    std::vector<FileRow> rows{};
};

bool is_success(int status)
{
    return status >= 200 && status <= 299;
}

/// The service's name for the file: visible ASCII and tabs only, else "font.ttf".
std::string sent_file_name(const http::Headers& headers)
{
    auto value = http::first_header(headers, "x-font-file");
    if (!value)
        return "font.ttf";
    // A name with Thai letters is replaced as a whole, since its UTF-8 bytes lie above 0x7E. An
    // empty value passes this loop, and fetch_member_file then uses the item's own name.
    for (unsigned char c : *value)
        if (!(c == '\t' || (c >= 0x20 && c <= 0x7E)))
            return "font.ttf";
    return *value;
}

http::Request download_request(const api::ApiClient& client, const MemberBatch& batch, std::int64_t index)
{
    auto request = client.action_request(batch.access_token, nlohmann::json::object());
    // The members in the order the service documents them.
    nlohmann::ordered_json body;
    // ordered_json keeps the order of insertion; plain json would sort the keys and put file_index
    // before font_id.
    body["action"] = "download";
    body["font_id"] = batch.font_id;
    body["file_index"] = index;
    request.body = body.dump();
    request.max_body_bytes = member_file_cap;
    return request;
}

std::expected<void, api::ServiceError> fetch_member_file(MemberBatch& batch, const FetchItem& item)
{
    const api::ApiClient& client = api::api_client(batch.app);
    auto answer = client.send(download_request(client, batch, item.index), batch.cancel);
    if (!answer) {
        // A transfer can fail after its headers arrived, so the server's date is taken from those
        // too.
        if (answer.error().head)
            client.note_server_date(answer.error().head->headers, answer.error().head->received_at_unix);
        if (answer.error().kind == http::TransportError::Kind::TooLarge)
            return std::unexpected(api::ServiceError::server_error(member_file_too_large_text));
        return std::unexpected(api::ServiceError::offline());
    }
    client.note_server_date(answer->headers, answer->received_at_unix);
    auto name = sent_file_name(answer->headers);
    if (!is_success(answer->status))
        return std::unexpected(api::map_sub_font_error(answer->status, answer->body));

    auto paths = store_paths(batch.app);
    // An update with a known version is kept apart in the pending folder, so the files in use and
    // their rows stay as they are. Without a version there is no folder to name, so even an update
    // writes to the stored path.
    if (batch.mode == FetchMode::Update && batch.version) {
        auto written =
            write_atomic(paths.pending_file(batch.user_key, batch.font_id, *batch.version, item.index), answer->body);
        if (!written)
            return std::unexpected(file_failure(written.error()));
    } else {
        auto written = write_atomic(paths.stored_file(batch.user_key, batch.font_id, item.index), answer->body);
        if (!written)
            return std::unexpected(file_failure(written.error()));
        std::scoped_lock add(batch.rows_mutex);
        batch.rows.push_back({item.index, name.empty() ? item.name : name, answer->body.size(), batch.version});
    }
    std::scoped_lock in_order(batch.count_order);
    auto done = batch.progress.fetch_add(1) + 1;
    state::updates::fetch_count(batch.app.state.handle(), batch.font_id, done);
    return {};
}

/// One fetch as a unit of the batch: skipped once the batch stopped, stopping it on failure.
std::expected<void, api::ServiceError> run_fetch(MemberBatch& batch, const FetchItem& item)
{
    if (batch.stop.load())
        return {};
    std::expected<void, api::ServiceError> outcome;
    // An exception leaving a thread's function would end the program, so it becomes this item's
    // error instead.
    try {
        outcome = fetch_member_file(batch, item);
    } catch (const std::exception& failure) {
        outcome = std::unexpected(api::ServiceError::server_error(std::string("งานดึงไฟล์ไม่จบ: ") + failure.what()));
    }
    if (!outcome)
        batch.stop.store(true);
    return outcome;
}

} // namespace

void record_file_rows(App& app, const std::string& font_id, const std::vector<FileRow>& rows)
{
    if (rows.empty())
        return;
    auto now = app.clock.now_unix();
    auto db = app.state.db().lock();
    // One commit for all of them: each commit waits for the disk.
    const bool together = db->exec_batch("begin immediate").has_value();
    // If the transaction could not begin, the loop still runs and each statement commits by
    // itself. The version is set only once its file's row has been recorded.
    for (const auto& row : rows)
        if (record_stored_file(*db, font_id, row.index, row.file_name, static_cast<std::int64_t>(row.len), now))
            (void)set_file_ver(*db, font_id, row.index, normalized_version(row.ver));
    // A failed commit can leave the transaction open on the connection, so it is rolled back.
    if (together && !db->exec_batch("commit"))
        (void)db->exec_batch("rollback");
}

void record_file_row(App& app, const std::string& font_id, std::int64_t index, const std::string& file_name,
                     std::uint64_t len, const std::optional<std::string>& ver)
{
    record_file_rows(app, font_id, {{index, file_name, len, ver}});
}

std::expected<void, api::ServiceError> fetch_member_files(App& app, const std::string& font_id,
                                                          const std::string& user_key,
                                                          const std::vector<FetchItem>& items,
                                                          const std::optional<std::string>& version, FetchMode mode,
                                                          std::atomic<std::uint64_t>& progress,
                                                          const runtime::CancelToken& cancel)
{
    auto token = app.state.auth().with([](const std::optional<auth::Session>& session) -> std::optional<std::string> {
        if (!session)
            return std::nullopt;
        return session->access_token;
    });
    if (!token)
        return std::unexpected(api::ServiceError::unauthorized());

    MemberBatch batch{app, *token, font_id, user_key, version, mode, progress, cancel};
    std::vector<std::expected<void, api::ServiceError>> outcomes(items.size());
    // Permits in the order the items come: each worker takes the next item when it is
    // free, so at most `max_parallel_fetches` transfers are ever in flight.
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // With three items the counter hands out 0, 1 and 2; the next value, 3, ends the worker
        // that draws it. Each index is drawn once, so workers write separate outcomes without a
        // lock.
        for (std::size_t i = next.fetch_add(1); i < items.size(); i = next.fetch_add(1))
            outcomes[i] = run_fetch(batch, items[i]);
    };
    std::vector<std::jthread> workers;
    std::string start_failure;
    for (std::size_t n = 0; n < std::min(items.size(), max_parallel_fetches); ++n) {
        try {
            workers.emplace_back(worker);
        } catch (const std::system_error& failure) {
            start_failure = failure.what();
            break;
        }
    }
    // Fewer threads than planned still work through the whole list, so only having none at all is
    // a failure.
    if (workers.empty() && !items.empty())
        return std::unexpected(api::ServiceError::server_error("งานดึงไฟล์ไม่จบ: " + start_failure));
    // Destroying a jthread joins it, so from here on the rows and outcomes can be read without a
    // lock.
    workers.clear();
    // Files fetched before a failure stay stored and recorded.
    record_file_rows(app, font_id, batch.rows);

    for (auto& outcome : outcomes)
        if (!outcome)
            return std::unexpected(outcome.error());
    return {};
}

} // namespace gx::fonts
