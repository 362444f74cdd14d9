// The stand-in program started around the test (with_standin.sh), driven through its
// control interface with a client of the kind under test.

#include "test_service.h"

#include "http/http_client.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <thread>

namespace gx::http::testing {
namespace {

using Json = nlohmann::json;

// The switch has no default label, so a compiler that checks enum switches can point out an
// enumerator without a word here. The return after it covers a value outside the enumerators,
// which then reads as "no".
std::string text_of(devservice::Drop drop)
{
    switch (drop) {
    case devservice::Drop::No: return "no";
    case devservice::Drop::BeforeAnswer: return "before_answer";
    case devservice::Drop::MidBody: return "mid_body";
    }
    return "no";
}

std::string text_of(devservice::BodyLength length)
{
    switch (length) {
    case devservice::BodyLength::Actual: return "actual";
    case devservice::BodyLength::Announced: return "announced";
    case devservice::BodyLength::Endless: return "endless";
    }
    return "actual";
}

// Builds the body of one fault command. Members are written even when they hold defaults, and the
// two delays go out as raw counts in the fields' own unit, so the `_ms` names rely on those fields
// being milliseconds.
Json fault_json(std::string_view route, const devservice::Fault& fault)
{
    // Starts as an explicit object because a default Json is null: a fault without headers then
    // sends {} instead of null. If a header name occurs twice, the later value replaces the
    // earlier one.
    Json headers = Json::object();
    for (const auto& [name, value] : fault.headers)
        headers[name] = value;
    return {{"route", route},
            {"answer", fault.answer == devservice::Answer::Normal ? "normal" : "scripted"},
            {"status", fault.status},
            {"body", fault.body},
            {"content_type", fault.content_type},
            {"headers", headers},
            {"delay_ms", fault.delay.count()},
            {"body_delay_ms", fault.body_delay.count()},
            {"drop", text_of(fault.drop)},
            {"date", fault.date == devservice::DateHeader::Absent ? "absent" : "present"},
            {"length", text_of(fault.length)},
            {"announced_length", fault.announced_length}};
}

class StandinProgram final : public TestService {
public:
    // `url` must have no slash at its end, since control() appends "/__control/", and `client`
    // must not be null, since control() uses it unchecked.
    StandinProgram(std::string url, std::string key, std::unique_ptr<HttpClient> client)
        : url_(std::move(url)), key_(std::move(key)), client_(std::move(client))
    {
    }

    std::string base_url() const override { return url_; }
    std::string api_key() const override { return key_; }

    // True means the program answered 200; the reply's body is not looked at. dump() throws on
    // text that is not valid UTF-8, so the fault's strings must be UTF-8.
    bool push_fault(std::string_view route, const devservice::Fault& fault) override
    {
        return control(Method::Post, "faults", fault_json(route, fault).dump()).has_value();
    }

    // An empty list can mean that nothing was received or that the control exchange failed;
    // callers can't tell the two apart.
    std::vector<devservice::RecordedRequest> requests() const override
    {
        std::vector<devservice::RecordedRequest> list;
        auto answer = control(Method::Get, "requests", "");
        // is_array() is also false for the discarded value that control() returns when a 200
        // answer does not parse.
        if (!answer || !answer->is_array())
            return list;
        for (const auto& item : *answer) {
            devservice::RecordedRequest request;
            // value() falls back to "" only when the member is missing; a member of another type
            // throws.
            request.method = item.value("method", "");
            request.path = item.value("path", "");
            request.body = item.value("body", "");
            // Headers arrive as [name, value] pairs in an array, which keeps their order and
            // repeated names. A pair with fewer than two items makes at() throw.
            for (const auto& header : item.value("headers", Json::array()))
                request.headers.emplace_back(header.at(0).get<std::string>(), header.at(1).get<std::string>());
            list.push_back(std::move(request));
        }
        return list;
    }

    // Polls through requests(), so a failed exchange counts as zero requests and is tried again.
    // The deadline is looked at only after a count falls short: a zero timeout still asks once,
    // and the wait can overrun by one exchange and one 20 ms sleep.
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const override
    {
        auto until = std::chrono::steady_clock::now() + timeout;
        while (requests().size() < count) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    bool go_offline() override { return control(Method::Post, "offline", R"({"seconds":3600})").has_value(); }

private:
    // Gives nullopt when the exchange fails or the status is not 200. A 200 with a body that isn't
    // JSON still gives a value, a discarded one, so callers that read the answer must check its
    // type.
    std::optional<Json> control(Method method, std::string_view what, std::string body) const
    {
        Request request;
        request.method = method;
        request.url = url_ + "/__control/" + std::string(what);
        request.headers = {{"apikey", key_}, {"Content-Type", "application/json"}};
        request.body = std::move(body);
        auto answer = client_->send(request, runtime::CancelToken{});
        if (!answer || answer->status != 200)
            return std::nullopt;
        // The last argument turns parse exceptions off, which is where the discarded value comes
        // from.
        return Json::parse(answer->body, nullptr, false);
    }

    std::string url_;
    std::string key_;
    std::unique_ptr<HttpClient> client_;
};

// Lives at namespace scope because start_test_service() hands it to clients that outlast that
// call.
runtime::SystemClock control_clock;

} // namespace

// Starts no process: it attaches to the program named by the environment, so calls under the same
// environment reach the same program. A missing variable or a client that can't be created comes
// back as the error text.
std::expected<std::unique_ptr<TestService>, std::string> start_test_service()
{
    const char* url = std::getenv("GLYPHIX_TEST_SERVICE_URL");
    const char* key = std::getenv("GLYPHIX_TEST_SERVICE_KEY");
    if (!url || !key)
        return std::unexpected(std::string("GLYPHIX_TEST_SERVICE_URL and _KEY are not set: run through with_standin.sh"));
    auto client = HttpClient::create({runtime::Millis(10'000), std::nullopt}, control_clock);
    if (!client)
        return std::unexpected(client.error());
    return std::make_unique<StandinProgram>(url, key, std::move(*client));
}

} // namespace gx::http::testing
