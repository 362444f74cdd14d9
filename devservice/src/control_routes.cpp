// The control interface under /__control/: the scripting calls of DevService over HTTP, for the demo
// program and for tests that run it as a separate process.

#include "answers.h"
#include "totp_check.h"
#include "service_impl.h"
#include "spec_json.h"

namespace devservice::detail {
namespace {

using Json = nlohmann::json;
using Ordered = nlohmann::ordered_json;

void bad_request(httplib::Response& res, std::string_view text) { json_answer(res, 400, Ordered{{"error", text}}); }
void done(httplib::Response& res) { json_answer(res, 200, Ordered{{"ok", true}}); }

// Only local tools may script the service: the API key header keeps web pages of other origins out (they
// cannot send it without a preflight, which is never granted), the Host check keeps out pages that rebind
// a name of theirs to 127.0.0.1.
bool allowed(const DevService::Impl& service, const httplib::Request& req) {
    const std::string port = std::to_string(service.port.load());
    // A request without the header gives an empty string, which matches neither local form. The
    // port is part of the comparison, so a bare "localhost" is refused as well.
    const std::string host = req.get_header_value("Host");
    const bool local_host = host == "127.0.0.1:" + port || host == "localhost:" + port;
    return local_host && req.get_header_value("apikey") == service.api_key;
}

// Gives the body as a JSON object or answers 400 itself, in which case the caller just returns. An
// empty body counts as "{}", so that controls without arguments, such as "expire-access-tokens",
// can be called with none.
std::optional<Json> body_of(const httplib::Request& req, httplib::Response& res) {
    auto body = parse_json(req.body.empty() ? std::string_view("{}") : std::string_view(req.body));
    if (!body || !body->is_object()) {
        bad_request(res, "the body must be a JSON object");
        return std::nullopt;
    }
    return body;
}

// A missing member and one that is not a whole number, such as 5.0 or "5", both give none; callers
// choose between an error and a default.
std::optional<std::int64_t> integer_of(const Json& body, std::string_view name) {
    const Json* value = member(body, name);
    if (value == nullptr || !value->is_number_integer()) return std::nullopt;
    return value->get<std::int64_t>();
}

// A snapshot for "state", put together from separate reads of the settings, the accounts and the
// fault queue.
Ordered state_of(const DevService::Impl& service) {
    const Status status = service.settings.status();
    auto accounts = Ordered::array();
    for (const auto& account : service.accounts.all()) accounts.push_back(to_json(account));
    // Keeps a version that is not set in the answer as null, instead of leaving its key out.
    const auto text = [](const std::optional<std::string>& t) { return t ? Ordered(*t) : Ordered(nullptr); };
    return {{"base_url", service.base_url()},
            {"date_offset_seconds", service.settings.date_offset()},
            {"token_lifetime_seconds", service.settings.token_lifetime()},
            {"status", {{"app_version", text(status.app_version)}, {"app_min_version", text(status.app_min_version)}}},
            {"pending_faults", service.faults.size()},
            {"accounts", std::move(accounts)}};
}

// Runs one changing control. The body is already known to be an object. A branch reads its
// arguments, answers 400 with the reason if they do not fit, and otherwise changes the service and
// returns; a name that matches no branch falls through to the 404 at the end.
void post(DevService::Impl& service, std::string_view what, const Json& body, httplib::Response& res) {
    if (what == "accounts") {
        auto spec = account_from_json(body);
        if (!spec) return bad_request(res, spec.error());
        auto info = service.accounts.add(*spec, service.now());
        if (!info) return bad_request(res, info.error());
        return json_answer(res, 200, to_json(*info));
    }
    if (what == "accounts/confirm") {
        const auto email = string_member(body, "email");
        const Json* confirmed = member(body, "confirmed");
        // Leaving "confirmed" out means yes, so the short call confirms an account. When the
        // member is present, only JSON true confirms.
        const bool yes = confirmed == nullptr || (confirmed->is_boolean() && confirmed->get<bool>());
        // One error covers a missing "email" and an address that no account has.
        if (!email || !service.accounts.set_confirmed(*email, yes ? Confirmed::Yes : Confirmed::No)) {
            return bad_request(res, "no such account");
        }
        return done(res);
    }
    if (what == "library") {
        const auto email = string_member(body, "email");
        const Json* library = member(body, "library");
        if (!email || library == nullptr) return bad_request(res, "\"email\" and \"library\" required");
        auto spec = library_from_json(*library);
        if (!spec) return bad_request(res, spec.error());
        // The spec is moved into the call and must not be used after it.
        if (auto set = service.accounts.set_library(*email, std::move(*spec)); !set) return bad_request(res, set.error());
        return done(res);
    }
    if (what == "status") {
        auto status = status_from_json(body);
        if (!status) return bad_request(res, status.error());
        service.settings.set_status(*status);
        return done(res);
    }
    // The two controls take the same argument, so they share its parsing and part at the setter.
    if (what == "token-lifetime" || what == "date-offset") {
        const auto seconds = integer_of(body, "seconds");
        if (!seconds) return bad_request(res, "\"seconds\" required");
        if (what == "token-lifetime") {
            service.settings.set_token_lifetime(*seconds);
        } else {
            service.settings.set_date_offset(*seconds);
        }
        return done(res);
    }
    if (what == "expire-access-tokens") {
        service.sessions.expire_access_tokens();
        return done(res);
    }
    // Ends the sessions of one account, found by email; "expire-access-tokens" above takes no
    // account.
    if (what == "revoke-sessions") {
        const auto email = string_member(body, "email");
        const auto account = email ? service.accounts.find_by_email(*email) : std::nullopt;
        if (!account) return bad_request(res, "no such account");
        service.sessions.end_user(account->user_id);
        return done(res);
    }
    if (what == "faults") {
        const auto key = string_member(body, "route");
        auto fault = fault_from_json(body);
        // The order matters for the text: fault.error() may be read only when the fault failed,
        // which is certain here once the route is known to be present.
        if (!key || !fault) return bad_request(res, key ? fault.error() : "\"route\" required");
        // Queues the same fault this many times, once when "count" is missing. With "count" 3 the
        // queue gets three entries for the route.
        const auto count = integer_of(body, "count").value_or(1);
        for (std::int64_t i = 0; i < count; ++i) {
            if (auto pushed = service.faults.push(*key, *fault); !pushed) return bad_request(res, pushed.error());
        }
        return done(res);
    }
    if (what == "offline") {
        const auto seconds = integer_of(body, "seconds");
        const auto milliseconds = integer_of(body, "milliseconds");
        // Milliseconds win when both are given; "seconds" 2 becomes 2000. With neither, the span
        // is 0 and is refused below. The upper bound of 3'600'000 is one hour.
        const std::int64_t span = milliseconds ? *milliseconds : seconds.value_or(0) * 1000;
        if (span <= 0 || span > 3'600'000) return bad_request(res, "\"seconds\" (1 to 3600) or \"milliseconds\" required");
        // This request is itself in flight; the port closes on another thread once the answer is out.
        service.schedule_offline(std::chrono::milliseconds(span), true);
        return done(res);
    }
    if (what == "limits") {
        // Pairs each body member with its limiter so that one loop serves both. A limiter whose
        // name is not in the body keeps its limit.
        for (const auto& [name, limiter] : {std::pair{"sign_in", &service.sign_in_limiter},
                                            std::pair{"render", &service.render_limiter}}) {
            if (const Json* value = member(body, name)) {
                auto limit = limit_from_json(*value);
                if (!limit) return bad_request(res, limit.error());
                limiter->set_limit(*limit);
            }
        }
        return done(res);
    }
    gateway_error(res, 404, "no such control");
}

// Runs one reading control. Arguments come from the query, as "email" does; a missing one reads as
// an empty string and goes into the lookup like any other address.
void get(DevService::Impl& service, std::string_view what, const httplib::Request& req, httplib::Response& res) {
    if (what == "state") return json_answer(res, 200, state_of(service));
    if (what == "library") {
        auto library = service.accounts.library_by_email(req.get_param_value("email"));
        if (!library) return bad_request(res, "no such account");
        return json_answer(res, 200, to_json(*library));
    }
    if (what == "requests") {
        auto list = Ordered::array();
        for (const auto& r : service.recorder.requests()) list.push_back(to_json(r));
        return json_answer(res, 200, list);
    }
    if (what == "usage-events") {
        auto list = Ordered::array();
        for (const auto& e : service.recorder.events()) list.push_back(to_json(e));
        return json_answer(res, 200, list);
    }
    if (what == "totp") {
        // The current code of an account's first factor, for browser tests that cannot run oathtool.
        const auto account = service.accounts.find_by_email(req.get_param_value("email"));
        if (!account || account->factors.empty()) return bad_request(res, "no account with a factor");
        const std::string secret = account->factors.front().key;
        // Uses service.now(), the clock that handle_verify also passes to its code check, so both
        // sides work from the same time.
        return json_answer(res, 200, Ordered{{"code", hotp(secret, totp_step(service.now()))}});
    }
    gateway_error(res, 404, "no such control");
}

// The known names fall out of the chain to the shared done() at the end; only an unknown one
// returns early.
void remove(DevService::Impl& service, std::string_view what, httplib::Response& res) {
    if (what == "faults") {
        service.faults.clear();
    } else if (what == "requests") {
        service.recorder.clear_requests();
    } else if (what == "usage-events") {
        service.recorder.clear_events();
    } else {
        return gateway_error(res, 404, "no such control");
    }
    done(res);
}

}  // namespace

// Entry point of the control interface. The access check comes before the path and method are
// looked at, so a refused caller gets the same 403 for whatever it asked.
void handle_control(DevService::Impl& service, const httplib::Request& req, httplib::Response& res) {
    if (!allowed(service, req)) return gateway_error(res, 403, "control needs the API key, from 127.0.0.1");
    // "/__control/faults" becomes "faults". The path must start with the prefix: substr throws on
    // a shorter one. The view points into req.path and so lasts as long as the request.
    const std::string_view what = std::string_view(req.path).substr(std::string_view("/__control/").size());
    if (req.method == "GET") return get(service, what, req, res);
    if (req.method == "DELETE") return remove(service, what, res);
    // PUT and POST do the same. The body is parsed just for these two; GET and DELETE ignore it.
    if (req.method == "POST" || req.method == "PUT") {
        const auto body = body_of(req, res);
        if (!body) return;
        return post(service, what, *body, res);
    }
    gateway_error(res, 405, "Method Not Allowed");
}

}  // namespace devservice::detail
