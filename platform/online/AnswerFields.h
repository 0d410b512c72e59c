#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::online::answer_fields {

using json = nlohmann::json;

// The service's answer as JSON; discarded (not an object) when it is none.
json Parse(std::string_view body);
// A member within its limits, else false with why naming it.
bool GetUnsigned(const json& object, const char* key, std::uint64_t max, std::uint64_t& out, std::string& why);
bool GetString(const json& object, const char* key, std::size_t maxLength, std::string& out, std::string& why);

} // namespace platform::online::answer_fields
