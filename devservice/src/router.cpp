// Every request passes here: recording, queued faults, the API key, then the route's own handler.

#include <string_view>

#include "answers.h"
#include "clock_text.h"
#include "ids.h"
#include "service_impl.h"

namespace devservice::detail {
namespace {

constexpr std::string_view control_prefix = "/__control/";
constexpr std::string_view auth_prefix = "/auth/v1/";
constexpr std::string_view factors_prefix = "/auth/v1/factors/";
constexpr std::string_view storage_prefix = "/storage/v1/object/public/";
// Set on a scripted answer that must go without "Date"; removed before sending.
constexpr std::string_view no_date_marker = "X-Devservice-No-Date";

// The query is taken from the raw target, so it keeps its percent-encoding:
// "/auth/v1/token?grant_type=password" is recorded with the query "grant_type=password". Without a
// question mark it stays empty.
RecordedRequest record_of(const httplib::Request& req, std::int64_t now) {
    RecordedRequest record;
    record.method = req.method;
    record.path = req.path;
    const std::size_t question = req.target.find('?');
    if (question != std::string::npos) record.query = req.target.substr(question + 1);
    for (const auto& [name, value] : req.headers) {
        // httplib adds these itself; they were not sent.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
        record.headers.emplace_back(name, value);
    }
    record.body = req.body;
    record.received_at = now;
    return record;
}

// Names the route by path alone; methods are checked later. The first part is the general route
// and the second, where there is one, a narrower key such as the route with its grant type, action
// or bucket. An empty first part means that no route matched.
RouteKey route_of(const httplib::Request& req) {
    const std::string_view path = req.path;
    if (path == "/auth/v1/token") {
        const std::string grant = req.get_param_value("grant_type");
        return {std::string(route::token), grant.empty() ? "" : std::string(route::token) + ":" + grant};
    }
    if (path == "/auth/v1/logout") return {std::string(route::logout), {}};
    if (path == "/auth/v1/user") return {std::string(route::user), {}};
    if (path.starts_with(factors_prefix)) {
        if (path.ends_with("/challenge")) return {std::string(route::challenge), {}};
        if (path.ends_with("/verify")) return {std::string(route::verify), {}};
    }
    if (path == "/functions/v1/sub-font") {
        std::string specific;
        // A body that does not parse or has no action still belongs to the route; it just gets no
        // narrower key. Refusing it is left to the handler.
        if (const auto body = parse_json(req.body)) {
            if (const auto action = string_member(*body, "action")) specific = std::string(route::sub_font) + ":" + *action;
        }
        return {std::string(route::sub_font), specific};
    }
    if (path == "/functions/v1/render-tester") return {std::string(route::render), {}};
    if (path.starts_with(storage_prefix)) {
        const std::string_view rest = path.substr(storage_prefix.size());
        // For "fonts/a.ttf" the bucket is "fonts"; without a slash `find` gives npos and the whole
        // rest is taken.
        const std::string_view bucket = rest.substr(0, rest.find('/'));
        return {std::string(route::storage), std::string(route::storage) + ":" + std::string(bucket)};
    }
    return {};
}

// On failure the answer is already written, so the caller must return without touching it.
bool api_key_ok(DevService::Impl& service, const httplib::Request& req, httplib::Response& res) {
    if (!req.has_header("apikey")) {
        gateway_error(res, 401, "No API key found in request");
        return false;
    }
    if (req.get_header_value("apikey") != service.api_key) {
        gateway_error(res, 401, "Invalid API key");
        return false;
    }
    return true;
}

void method_not_allowed(httplib::Response& res) { gateway_error(res, 405, "Method Not Allowed"); }

constexpr std::string_view api_version_header = "X-Supabase-Api-Version";
constexpr std::string_view newer_error_shape_version = "2024-01-01";

// A client that names API version 2024-01-01 or later gets the authentication server's newer failure
// body, {"code": <error code>, "message": <text>}, and the version it was answered in.
void apply_api_version(const httplib::Request& req, httplib::Response& res) {
    const std::string asked = req.get_header_value(std::string(api_version_header));
    // Dates of the form YYYY-MM-DD compare as text.
    if (asked.size() != newer_error_shape_version.size() || asked < newer_error_shape_version) return;
    res.set_header(std::string(api_version_header), std::string(newer_error_shape_version));
    // The version header is set on successes as well, but only failures have their body rewritten.
    if (res.status < 400) return;
    const auto body = parse_json(res.body);
    const auto code = body ? string_member(*body, "error_code") : std::nullopt;
    const auto text = body ? string_member(*body, "msg") : std::nullopt;
    // A failure body without both members is left as it is.
    if (!code || !text) return;
    json_answer(res, res.status, nlohmann::ordered_json{{"code", *code}, {"message", *text}});
}

// Expects one of the authentication routes in `key`. User is read with GET, and the others take
// POST.
void serve_auth_route(DevService::Impl& service, const RouteKey& key, const httplib::Request& req,
                      httplib::Response& res) {
    if (key.general == route::user) {
        if (req.method != "GET") return method_not_allowed(res);
        return handle_user(service, req, res);
    }
    if (req.method != "POST") return method_not_allowed(res);
    if (key.general == route::token) return handle_token(service, req, res);
    if (key.general == route::logout) return handle_logout(service, req, res);
    // Only challenge and verify get this far, and `route_of` matched both by the factors prefix,
    // so cutting off that prefix is within the path.
    const std::string_view rest = std::string_view(req.path).substr(factors_prefix.size());
    const std::string_view factor_id = rest.substr(0, rest.find('/'));
    // `route_of` looked only at the start and end of the path, so the middle is checked here.
    // "abc/verify" splits into "abc" and "/verify" and passes; "abc/x/verify" leaves "/x/verify"
    // and gets 404. So does a path with no id, where "verify" itself is taken for the id and
    // nothing is left.
    if (rest.substr(factor_id.size()) != (key.general == route::challenge ? "/challenge" : "/verify")) {
        gateway_error(res, 404, "no Route matched with those values");
        return;
    }
    if (key.general == route::challenge) return handle_challenge(service, req, res, factor_id);
    handle_verify(service, req, res, factor_id);
}

// The authentication server behind the gateway's API key check.
void serve_auth(DevService::Impl& service, const RouteKey& key, const httplib::Request& req, httplib::Response& res) {
    if (!api_key_ok(service, req, res)) return;
    serve_auth_route(service, key, req, res);
    // Runs after the handler because it rewrites the finished answer. A request refused for its
    // API key returns before this and keeps the gateway's body.
    apply_api_version(req, res);
}

// The service's own answer for a route.
void serve(DevService::Impl& service, const RouteKey& key, const httplib::Request& req, httplib::Response& res) {
    const std::string_view path = req.path;
    if (key.general.empty()) {
        gateway_error(res, 404, "no Route matched with those values");
        return;
    }
    // Storage is served before any key check, so public objects can be read without an API key.
    if (key.general == route::storage) {
        if (req.method != "GET" && req.method != "HEAD") return method_not_allowed(res);
        handle_storage(service, req, res, path.substr(storage_prefix.size()));
        return;
    }
    // Authentication routes check the key before the method, while the function routes below check
    // the method first: a GET without a key gets 401 there and 405 here.
    if (path.starts_with(auth_prefix)) return serve_auth(service, key, req, res);
    if (req.method != "POST") return method_not_allowed(res);
    if (!api_key_ok(service, req, res)) return;
    if (key.general == route::sub_font) return handle_sub_font(service, req, res);
    if (key.general == route::render) return handle_render(service, req, res);
}

// Removes every header of that name, whatever its case, before adding the new value, so the client
// sees one value and not two. If a fault lists a name twice, the last one stays.
void replace_header(httplib::Response& res, const std::string& name, const std::string& value) {
    const std::string wanted = lower_ascii(name);
    for (auto it = res.headers.begin(); it != res.headers.end();) {
        it = lower_ascii(it->first) == wanted ? res.headers.erase(it) : std::next(it);
    }
    res.headers.emplace(name, value);
}

// Sends the head at once and the announced body after `body_delay`: all of it, or half of it
// before closing the connection when the fault cuts the body.
void stream_body(DevService::Impl& service, httplib::Response& res, std::chrono::milliseconds body_delay, Drop drop) {
    // The provider runs after this function has returned, so the body is moved to shared storage
    // that the lambda keeps alive.
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    std::string type = res.get_header_value("Content-Type");
    const bool cut = drop == Drop::MidBody;
    // The head announces the full size even when the body will be cut: of 10 bytes the client gets
    // 5 and then a closed connection, which it can tell from a complete answer.
    res.set_content_provider(body->size(), type.empty() ? "application/octet-stream" : type,
                             [&service, body, body_delay, cut](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 // The whole body is written in the first call, at offset 0; a
                                 // later call has nothing to add and ends the transfer.
                                 if (offset != 0) return false;
                                 // The wait happens inside the provider, so only the body is
                                 // delayed. A false result from the gate abandons the body.
                                 if (body_delay.count() > 0 && !service.gate.wait(body_delay)) return false;
                                 if (cut) {
                                     // Half of a single byte is zero, so a body of one byte sends
                                     // nothing before the close.
                                     if (body->size() > 1) sink.write(body->data(), body->size() / 2);
                                     return false;
                                 }
                                 sink.write(body->data(), body->size());
                                 return true;
                             });
}

// The head states `announced` bytes whatever the body holds; the body follows, then the connection
// closes. Nothing of the announced size is ever held.
void announce_length(httplib::Response& res, std::uint64_t announced) {
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    const std::string type = res.get_header_value("Content-Type");
    res.set_content_provider(static_cast<std::size_t>(announced), type.empty() ? "application/octet-stream" : type,
                             [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset == 0 && !body->empty()) sink.write(body->data(), body->size());
                                 // Returning false ends the transfer short of the announced size:
                                 // with 1,000,000 announced and a body of "abc", three bytes
                                 // arrive before the close.
                                 return false;
                             });
}

// Chunks of the body, one after another, until the client stops reading or the service goes offline
// or ends.
void send_endlessly(DevService::Impl& service, httplib::Response& res) {
    auto piece = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    // In chunked encoding an empty chunk marks the end of the body, so an empty body is replaced
    // by one space to keep the stream going.
    if (piece->empty()) *piece = " ";
    const std::string type = res.get_header_value("Content-Type");
    res.set_chunked_content_provider(type.empty() ? "application/octet-stream" : type,
                                     [&service, piece](std::size_t, httplib::DataSink& sink) {
                                         // The gate is asked before every chunk without a delay,
                                         // so going offline stops a stream that the client would
                                         // read forever.
                                         return service.gate.wait(std::chrono::milliseconds(0)) &&
                                                sink.write(piece->data(), piece->size());
                                     });
}

// Applies the parts of a fault in a fixed order: delay, drop, answer, headers, and last the way
// the body is sent. The body step must be last because it moves the body out of the response.
void answer_with_fault(DevService::Impl& service, const RouteKey& key, const Fault& fault,
                       const httplib::Request& req, httplib::Response& res) {
    if (fault.delay.count() > 0 && !service.gate.wait(fault.delay)) {
        drop_connection(req);
        return;
    }
    if (fault.drop == Drop::BeforeAnswer) {
        drop_connection(req);
        return;
    }
    // A scripted answer replaces the handler, so nothing the handler would have changed happens.
    // Otherwise the real handler runs in full, even if its answer is then delayed or cut.
    if (fault.answer == Answer::Scripted) {
        res.status = fault.status;
        res.set_content(fault.body, fault.content_type);
    } else {
        serve(service, key, req, res);
    }
    if (fault.date == DateHeader::Absent) res.set_header(std::string(no_date_marker), "1");
    // Must come before the body step, which reads "Content-Type" from the response; a type set by
    // the fault is then the one sent.
    for (const auto& [name, value] : fault.headers) replace_header(res, name, value);
    // One way of sending is chosen: an announced or endless length takes precedence, and the body
    // delay and the cut apply only without either.
    if (fault.length == BodyLength::Announced) {
        announce_length(res, fault.announced_length);
    } else if (fault.length == BodyLength::Endless) {
        send_endlessly(service, res);
    } else if (fault.drop == Drop::MidBody || fault.body_delay.count() > 0) {
        stream_body(service, res, fault.body_delay, fault.drop);
    }
}

}  // namespace

void handle_request(DevService::Impl& service, const httplib::Request& req, httplib::Response& res) {
    // Control requests are neither recorded nor given faults, so scripting the service does not
    // disturb what a test counts.
    if (std::string_view(req.path).starts_with(control_prefix)) {
        handle_control(service, req, res);
    } else {
        // Recorded before any fault is applied, so a request whose connection is dropped still
        // shows up.
        service.recorder.add_request(record_of(req, service.now()));
        const RouteKey key = route_of(req);
        // Unknown paths do not ask for a fault, since they have no route to look one up by; they
        // go on to the 404.
        if (auto fault = key.general.empty() ? std::nullopt : service.faults.take(key)) {
            answer_with_fault(service, key, *fault, req, res);
        } else {
            serve(service, key, req, res);
        }
    }
}

// The marker is only an internal signal and is erased here so that it does not reach the client. A
// "Date" already set, for example by a fault's headers, is kept; otherwise the time comes from the
// service's own clock.
void finish_answer(DevService::Impl& service, const httplib::Request&, httplib::Response& res) {
    if (res.has_header(std::string(no_date_marker))) {
        res.headers.erase(std::string(no_date_marker));
    } else if (!res.has_header("Date")) {
        res.set_header("Date", http_date(service.now()));
    }
}

}  // namespace devservice::detail
