#pragma once
// The JSON value type without the parser and printer, for headers that only pass values around.
// Code that builds, reads or prints values includes platform/json/Json.h.
#include <nlohmann/json_fwd.hpp>

namespace terminus::json {

using Value = nlohmann::ordered_json;

} // namespace terminus::json
