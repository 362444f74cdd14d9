#include "service_fixture.h"

#include <fstream>
#include <iterator>

namespace devservice::testing {
namespace {

Reply reply_of(const httplib::Result& result) {
    Reply reply;
    reply.error = result.error();
    if (!result) return reply;
    reply.answered = true;
    reply.status = result->status;
    reply.body = result->body;
    reply.headers = result->headers;
    return reply;
}

}  // namespace

nlohmann::json Reply::json() const {
    auto value = nlohmann::json::parse(body, nullptr, false);
    return value.is_discarded() ? nlohmann::json() : value;
}

std::string Reply::header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::string Reply::error_code() const {
    const auto value = json();
    if (!value.is_object() || !value.contains("error") || !value["error"].is_string()) return {};
    return value["error"].get<std::string>();
}

Reply Client::post(const std::string& path, const std::string& body, const std::string& bearer,
                   bool with_key) const {
    httplib::Client http("127.0.0.1", port_);
    http.set_connection_timeout(5);
    http.set_read_timeout(20);
    httplib::Headers headers;
    if (with_key) headers.emplace("apikey", api_key_);
    if (!bearer.empty()) headers.emplace("Authorization", "Bearer " + bearer);
    return reply_of(http.Post(path, headers, body, "application/json"));
}

Reply Client::get(const std::string& path, const httplib::Headers& headers) const {
    httplib::Client http("127.0.0.1", port_);
    http.set_connection_timeout(5);
    http.set_read_timeout(20);
    return reply_of(http.Get(path, headers));
}

Reply Client::password_grant(const std::string& email, const std::string& password) const {
    return post("/auth/v1/token?grant_type=password", nlohmann::json{{"email", email}, {"password", password}}.dump());
}

Reply Client::refresh_grant(const std::string& refresh_token) const {
    return post("/auth/v1/token?grant_type=refresh_token", nlohmann::json{{"refresh_token", refresh_token}}.dump());
}

Reply Client::sub_font(const std::string& access_token, const nlohmann::json& body) const {
    return post("/functions/v1/sub-font", body.dump(), access_token);
}

Reply Client::render(const nlohmann::json& body) const { return post("/functions/v1/render-tester", body.dump()); }

void ServiceTest::SetUp() {
    auto made = DevService::create(Options{});
    ASSERT_TRUE(made.has_value()) << made.error();
    service = std::move(*made);
    ASSERT_TRUE(service->add_account({member_email, member_password, Confirmed::Yes, {}}).has_value());
    auto garuda_font = demo_font("Garuda", default_tlwg_folder, default_noto_folder);
    auto noto_font = demo_font("Noto Sans Thai", default_tlwg_folder, default_noto_folder);
    ASSERT_TRUE(garuda_font.has_value()) << garuda_font.error();
    ASSERT_TRUE(noto_font.has_value()) << noto_font.error();
    garuda = *garuda_font;
    noto = *noto_font;
    empty = font_from_files("Coming Soon", {});
    const auto set = service->set_library(member_email, {{garuda, noto, empty}, {garuda.id}, {}});
    ASSERT_TRUE(set.has_value()) << set.error();
}

std::string ServiceTest::sign_in(const std::string& email, const std::string& password) const {
    const Reply reply = client().password_grant(email, password);
    EXPECT_EQ(reply.status, 200) << reply.body;
    const auto json = reply.json();
    return json.is_object() && json.contains("access_token") ? json["access_token"].get<std::string>() : "";
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace devservice::testing
