#pragma once
// Reading helpers for the stored texts of the save records. Members are matched by name, exactly
// first and then without regard to case; a missing or null member keeps the caller's default. Each
// read returns false only when the member is present with a wrong type.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/json/Json.h"

namespace terminus::savejson {

// The member `name` of object `o`, or nullptr when absent or null.
const json::Value* Member(const json::Value& o, std::string_view name);

bool ReadValue(const json::Value& v, int& out);
bool ReadValue(const json::Value& v, int64_t& out);
bool ReadValue(const json::Value& v, float& out);
bool ReadValue(const json::Value& v, bool& out);
bool ReadValue(const json::Value& v, std::string& out);

template <class T> bool Read(const json::Value& o, std::string_view name, T& out) {
    const json::Value* v = Member(o, name);
    if (!v) return true;
    T tmp{};
    if (!ReadValue(*v, tmp)) return false;
    out = tmp;
    return true;
}

// Strict decimal text of a 64-bit integer ("-12", "7"); no blanks, signs other than '-', or overflow.
bool ParseDecimalInt64(std::string_view text, int64_t& out);
// Parses a decimal map key; false for anything else.
bool ParseKey(const std::string& key, int& out);

// Reads an int-keyed map (a JSON object with decimal keys). False on a wrong type anywhere.
template <class V> bool ReadIntMap(const json::Value& o, std::string_view name, std::map<int, V>& out) {
    const json::Value* v = Member(o, name);
    if (!v) return true;
    if (!v->is_object()) return false;
    std::map<int, V> result;
    for (auto it = v->begin(); it != v->end(); ++it) {
        int key = 0;
        if (!ParseKey(it.key(), key)) return false;
        V value{};
        if (!ReadValue(it.value(), value)) return false;
        result[key] = value;
    }
    out = std::move(result);
    return true;
}

template <class V> bool ReadList(const json::Value& o, std::string_view name, std::vector<V>& out) {
    const json::Value* v = Member(o, name);
    if (!v) return true;
    if (!v->is_array()) return false;
    std::vector<V> result;
    for (const auto& e : *v) {
        V value{};
        if (!ReadValue(e, value)) return false;
        result.push_back(value);
    }
    out = std::move(result);
    return true;
}

// A float member as a JSON number with a decimal point in the text form.
inline json::Value FloatValue(float f) { return json::Value(static_cast<double>(f)); }

template <class V> json::Value IntMapValue(const std::map<int, V>& m) {
    json::Value o = json::Value::object();
    for (const auto& [k, v] : m) {
        if constexpr (std::is_same_v<V, float>) o[std::to_string(k)] = FloatValue(v);
        else o[std::to_string(k)] = v;
    }
    return o;
}

// Prints a record's text straight into a kept buffer, with the bytes json::Dump prints for the same
// tree (commas placed by the writer), so a record that writes often allocates nothing once the buffer
// has grown to its size.
class TextWriter {
public:
    explicit TextWriter(std::string& out) : _out(out) {}
    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }
    // The member name of the value that follows.
    void Key(std::string_view name) {
        Separate();
        json::AppendQuoted(_out, name);
        Colon();
    }
    // A decimal key of an int-keyed map ("12").
    void Key(int key) {
        Separate();
        _out += '"';
        json::AppendInteger(_out, key);
        _out += '"';
        Colon();
    }
    void Int(int64_t v) {
        Separate();
        json::AppendInteger(_out, v);
    }
    // A float member, as FloatValue prints.
    void Float(float v) {
        Separate();
        json::AppendFloating(_out, static_cast<double>(v));
    }
    // A double member, as a floating JSON value holding it prints.
    void Double(double v) {
        Separate();
        json::AppendFloating(_out, v);
    }
    void Bool(bool v) {
        Separate();
        _out += v ? "true" : "false";
    }
    void String(std::string_view v) {
        Separate();
        json::AppendQuoted(_out, v);
    }
    // An int-keyed map as IntMapValue builds it.
    template <class V> void IntMap(const std::map<int, V>& m) {
        BeginObject();
        for (const auto& [k, v] : m) {
            Key(k);
            if constexpr (std::is_same_v<V, float>) Float(v);
            else if constexpr (std::is_same_v<V, bool>) Bool(v);
            else Int(v);
        }
        EndObject();
    }

private:
    // A comma before every element but a container's first and a member's value.
    void Separate() {
        if (_afterKey) _afterKey = false;
        else if (!_first) _out += ',';
        _first = false;
    }
    void Colon() {
        _out += ':';
        _afterKey = true;
    }
    void Open(char c) {
        Separate();
        _out += c;
        _first = true;
    }
    void Close(char c) {
        _out += c;
        _first = false;
    }
    std::string& _out;
    bool _first = true;
    bool _afterKey = false;
};

} // namespace terminus::savejson
