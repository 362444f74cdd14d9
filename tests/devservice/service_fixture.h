#pragma once

// A stand-in service on a free port with one member and a small library of TLWG and Noto fonts, and a
// plain HTTP client that talks to it as the program does.

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "devservice/dev_service.h"

namespace devservice::testing {

/// One answer, or none when the connection failed or broke.
struct Reply {
    bool answered = false;
    httplib::Error error = httplib::Error::Success;
    int status = 0;
    std::string body;
    httplib::Headers headers;

    [[nodiscard]] nlohmann::json json() const;
    [[nodiscard]] std::string header(const std::string& name) const;
    /// The "error" member of a JSON body, or "" when there is none.
    [[nodiscard]] std::string error_code() const;
};

class Client {
public:
    explicit Client(std::uint16_t port, std::string api_key) : port_(port), api_key_(std::move(api_key)) {}

    /// A POST with "apikey" (unless `with_key` is false), "Content-Type: application/json" and, when given,
    /// "Authorization: Bearer …".
    Reply post(const std::string& path, const std::string& body, const std::string& bearer = "",
               bool with_key = true) const;
    Reply get(const std::string& path, const httplib::Headers& headers = {}) const;
    Reply password_grant(const std::string& email, const std::string& password) const;
    Reply refresh_grant(const std::string& refresh_token) const;
    Reply sub_font(const std::string& access_token, const nlohmann::json& body) const;
    Reply render(const nlohmann::json& body) const;

private:
    std::uint16_t port_;
    std::string api_key_;
};

inline constexpr const char* member_email = "member@glyphix.test";
inline constexpr const char* member_password = "correct horse";

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override;

    [[nodiscard]] Client client() const { return Client(service->port(), service->api_key()); }
    /// An access token of the member from a password grant.
    [[nodiscard]] std::string sign_in(const std::string& email = member_email,
                                      const std::string& password = member_password) const;

    std::unique_ptr<DevService> service;
    FontSpec garuda;
    FontSpec noto;
    /// A member font without files.
    FontSpec empty;
};

/// Reads a whole file.
[[nodiscard]] std::string file_bytes(const std::filesystem::path& path);

}  // namespace devservice::testing
