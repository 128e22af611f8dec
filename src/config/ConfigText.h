#pragma once
// The small text encodings of table fields: number lists ("1,2,3"), number rows ("1,2|3,4") and pair
// rows ("3,10;4,5|5,1"). Numbers use "." as the decimal point whatever the locale. Empty text and empty
// elements are malformed.
#include <string>
#include <string_view>
#include <vector>

namespace terminus::configtext {

// Each returns false and describes the first fault in *error (when given) on malformed text; out then
// holds nothing.
bool ParseInt(std::string_view text, int& out);
bool ParseFloat(std::string_view text, float& out);
bool ParseIntList(std::string_view text, std::vector<int>& out, std::string* error = nullptr);
bool ParseFloatList(std::string_view text, std::vector<float>& out, std::string* error = nullptr);
bool ParseIntRows(std::string_view text, std::vector<std::vector<int>>& out, std::string* error = nullptr);
bool ParseFloatRows(std::string_view text, std::vector<std::vector<float>>& out, std::string* error = nullptr);
// Rows of (first, second) int pairs.
bool ParsePairRows(std::string_view text, std::vector<std::vector<std::pair<int, int>>>& out, std::string* error = nullptr);

} // namespace terminus::configtext
