/*
 * Declares the conversions between control JSON and the scripting types: readers that can fail,
 * and writers that return the JSON directly.
 */
#pragma once

// The JSON forms of the scripting types, for the control interface.

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "devservice/accounts.h"
#include "devservice/dev_service.h"
#include "devservice/faults.h"
#include "devservice/library.h"
#include "devservice/records.h"

namespace devservice::detail {

// For all five readers the error is a message for people, and no partial value comes with it.
[[nodiscard]] std::expected<AccountSpec, std::string> account_from_json(const nlohmann::json& value);
[[nodiscard]] std::expected<LibrarySpec, std::string> library_from_json(const nlohmann::json& value);
[[nodiscard]] std::expected<Fault, std::string> fault_from_json(const nlohmann::json& value);
[[nodiscard]] std::expected<Status, std::string> status_from_json(const nlohmann::json& value);
[[nodiscard]] std::expected<Limit, std::string> limit_from_json(const nlohmann::json& value);

// The overloads are chosen by argument type and return ordered_json, which keeps members in the
// order written.
[[nodiscard]] nlohmann::ordered_json to_json(const AccountInfo& account);
[[nodiscard]] nlohmann::ordered_json to_json(const LibrarySpec& library);
[[nodiscard]] nlohmann::ordered_json to_json(const RecordedRequest& request);
[[nodiscard]] nlohmann::ordered_json to_json(const UsageEvent& event);

}  // namespace devservice::detail
