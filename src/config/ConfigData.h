#pragma once
// The base of every configuration table, and the reader that fills a row from one JSON row object
// while naming the element and field of the first fault.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/JsonFwd.h"

namespace terminus {

class ConfigData {
public:
    virtual ~ConfigData() = default;
    // Parses the whole JSON text of the table and fills its rows. On a fault returns false with a
    // message naming the element and field in *error; the table is then left empty.
    virtual bool LoadConfig(std::string_view text, std::string* error) = 0;
    virtual void Clear() = 0;
    // The table's class name, e.g. "GoodsConfig"; its asset is "Configs/<name>".
    virtual const char* TypeName() const = 0;
};

// Reads typed fields of one row object. A missing key (or null) leaves the field as it is; a key of the
// wrong type, or an encoded text that does not parse, records a fault (only the first is kept).
// Keys match exactly first, then without regard to case.
class RowReader {
public:
    RowReader(const json::Value& row, size_t index) : _row(row), _index(index) {}

    // Named in fault messages once the key field is read.
    void SetKeyText(std::string keyText) { _keyText = std::move(keyText); }

    void Int(const char* field, int& out);
    void Float(const char* field, float& out);
    void String(const char* field, std::string& out);
    // Strings holding the encodings of ConfigText.h, parsed into their values; empty text is accepted
    // (it parses to nothing). On a fault `out` is left as it is.
    void IntList(const char* field, std::vector<int>& out);
    void FloatList(const char* field, std::vector<float>& out);
    void IntRows(const char* field, std::vector<std::vector<int>>& out);
    void FloatRows(const char* field, std::vector<std::vector<float>>& out);
    void PairRows(const char* field, std::vector<std::vector<std::pair<int, int>>>& out);
    // An array of strings.
    void StringArray(const char* field, std::vector<std::string>& out);
    // The member value, or nullptr when absent or null.
    const json::Value* Member(const char* field) const;
    // A field every row must have: a fault when it is absent (or null).
    bool Require(const char* field);
    // Costs, rewards and prices are never negative: a fault naming the first negative value.
    void NotNegative(const char* field, float value);
    void NotNegative(const char* field, const std::vector<int>& values);
    void NotNegative(const char* field, const std::vector<float>& values);
    void NotNegative(const char* field, const std::vector<std::vector<int>>& rows);
    void NotNegative(const char* field, const std::vector<std::vector<float>>& rows);

    void Fail(const char* field, const std::string& reason);
    bool Ok() const { return _error.empty(); }
    const std::string& Error() const { return _error; }
    // "element 2 (id 7)".
    std::string Where() const;

private:
    const json::Value& _row;
    size_t _index;
    std::string _keyText;
    std::string _error;
};

// Parses text as a JSON array of objects; on a fault returns false with the reason in *error.
bool ParseConfigRows(std::string_view text, json::Value& rows, std::string* error);

// The JSON type of a value in words ("string", "number", ...), for fault messages.
std::string JsonTypeName(const json::Value& value);

} // namespace terminus
