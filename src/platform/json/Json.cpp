#include "platform/json/Json.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace terminus::json {

namespace {

// Deeper nesting than any asset or record has; refusing it keeps every recursive walk of a parsed value
// (Dump, readers) far from the stack's limit.
constexpr int kMaxDepth = 512;

// A number stored as double that a float converts to exactly was a float when it was written (the JSON
// value widens floats to double), so it prints in the float's shortest form: 0.1f (0.100000001490116...)
// prints "0.1". A genuine double that happens to be exactly a float prints the same way; it reads back
// as that float's value, which is the nearest double to the text, so only such doubles whose shortest
// text is longer than the float's lose digits. The game stores floats only.
bool IsExactFloat(double v) {
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(FLT_MAX)) return false;
    return static_cast<double>(static_cast<float>(v)) == v;
}

template <class T> void AppendShortest(std::string& out, T v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// A JSON number with a decimal point: "150" becomes "150.0", "1e+20" becomes "1.0e+20".
void AppendWithDecimalPoint(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null"; // JSON has no NaN or infinity
        return;
    }
    const size_t start = out.size();
    if (IsExactFloat(v)) AppendShortest(out, static_cast<float>(v));
    else AppendShortest(out, v);
    size_t exponent = std::string::npos;
    for (size_t i = start; i < out.size(); ++i) {
        if (out[i] == '.') return;
        if (out[i] == 'e') {
            exponent = i;
            break;
        }
    }
    if (exponent == std::string::npos) out += ".0";
    else out.insert(exponent, ".0");
}

void AppendHexEscape(std::string& out, unsigned c) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[(c >> 4) & 0xF];
    out += kHex[c & 0xF];
}

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned c = b(i);
    const size_t left = s.size() - i;
    const auto cont = [&](size_t k) { return (b(k) & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !cont(i + 1) || !cont(i + 2)) return 0;
        if (c == 0xE0 && b(i + 1) < 0xA0) return 0; // overlong
        if (c == 0xED && b(i + 1) > 0x9F) return 0; // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
        if (c == 0xF0 && b(i + 1) < 0x90) return 0; // overlong
        if (c == 0xF4 && b(i + 1) > 0x8F) return 0; // above U+10FFFF
        return 4;
    }
    return 0;
}

// Quoted string; bytes that are not UTF-8 become U+FFFD so the text always parses again.
void AppendString(std::string& out, std::string_view s) {
    out += '"';
    size_t run = 0; // start of the pending run of bytes copied as they are
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (size_t n = Utf8SequenceLength(s, i)) {
                i += n;
                continue;
            }
        }
        out.append(s.data() + run, i - run);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) AppendHexEscape(out, c);
            else out += "\xEF\xBF\xBD";
        }
        run = ++i;
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

void AppendValue(std::string& out, const Value& v) {
    switch (v.type()) {
    case Value::value_t::object: {
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ',';
            first = false;
            AppendString(out, it.key());
            out += ':';
            AppendValue(out, it.value());
        }
        out += '}';
        break;
    }
    case Value::value_t::array: {
        out += '[';
        bool first = true;
        for (const Value& e : v) {
            if (!first) out += ',';
            first = false;
            AppendValue(out, e);
        }
        out += ']';
        break;
    }
    case Value::value_t::string: AppendString(out, v.get_ref<const std::string&>()); break;
    case Value::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
    case Value::value_t::number_integer: AppendShortest(out, v.get<int64_t>()); break;
    case Value::value_t::number_unsigned: AppendShortest(out, v.get<uint64_t>()); break;
    case Value::value_t::number_float: AppendWithDecimalPoint(out, v.get<double>()); break;
    case Value::value_t::binary: {
        out += '[';
        bool first = true;
        for (uint8_t byte : v.get_binary()) {
            if (!first) out += ',';
            first = false;
            AppendShortest(out, static_cast<unsigned>(byte));
        }
        out += ']';
        break;
    }
    case Value::value_t::null:
    case Value::value_t::discarded: out += "null"; break;
    }
}

// Nesting depth of the text's arrays and objects (strings skipped); stops counting past the limit.
bool DepthWithinLimit(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return false;
        } else if (c == ']' || c == '}') --depth;
    }
    return true;
}

const Value* Member(const Value& o, const char* key) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return nullptr;
    return &*it;
}

// The number as a whole integer within [lo, hi]; floats count when they hold a whole value.
template <class I> bool ReadInteger(const Value& v, I& out) {
    constexpr auto lo = std::numeric_limits<I>::min();
    constexpr auto hi = std::numeric_limits<I>::max();
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        const int64_t x = v.get<int64_t>();
        if (x < lo || x > hi) return false;
        out = static_cast<I>(x);
        return true;
    }
    if (v.is_number_unsigned()) {
        const uint64_t x = v.get<uint64_t>();
        if (x > static_cast<uint64_t>(hi)) return false;
        out = static_cast<I>(x);
        return true;
    }
    if (v.is_number_float()) {
        const double x = v.get<double>();
        // 2^63 itself is out of range for int64; the bounds below are exact doubles.
        if (!std::isfinite(x) || x != std::trunc(x) || x < static_cast<double>(lo) || x >= -static_cast<double>(lo)) return false;
        out = static_cast<I>(x);
        return true;
    }
    return false;
}

} // namespace

std::string Dump(const Value& value) {
    std::string out;
    out.reserve(256);
    AppendValue(out, value);
    return out;
}

void AppendTo(std::string& out, const Value& value) { AppendValue(out, value); }
void AppendQuoted(std::string& out, std::string_view s) { AppendString(out, s); }
void AppendInteger(std::string& out, int64_t v) { AppendShortest(out, v); }
void AppendFloating(std::string& out, double v) { AppendWithDecimalPoint(out, v); }

std::optional<Value> Parse(std::string_view text, std::string* error) {
    if (!DepthWithinLimit(text)) {
        if (error) *error = "JSON nesting deeper than " + std::to_string(kMaxDepth) + " levels";
        return std::nullopt;
    }
    try {
        return Value::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

bool Read(const Value& o, const char* key, int& out) {
    const Value* v = Member(o, key);
    if (!v) return true;
    int x = 0;
    if (!ReadInteger(*v, x)) return false;
    out = x;
    return true;
}

bool Read(const Value& o, const char* key, int64_t& out) {
    const Value* v = Member(o, key);
    if (!v) return true;
    int64_t x = 0;
    if (!ReadInteger(*v, x)) return false;
    out = x;
    return true;
}

bool Read(const Value& o, const char* key, float& out) {
    const Value* v = Member(o, key);
    if (!v) return true;
    if (!v->is_number()) return false;
    const double x = v->get<double>();
    if (!std::isfinite(x) || std::fabs(x) > static_cast<double>(FLT_MAX)) return false;
    out = static_cast<float>(x);
    return true;
}

bool Read(const Value& o, const char* key, double& out) {
    const Value* v = Member(o, key);
    if (!v) return true;
    if (!v->is_number()) return false;
    out = v->get<double>();
    return true;
}

bool Read(const Value& o, const char* key, bool& out) {
    const Value* v = Member(o, key);
    if (!v) return true;
    if (!v->is_boolean()) return false;
    out = v->get<bool>();
    return true;
}

bool Read(const Value& o, const char* key, std::string& out) {
    const Value* v = Member(o, key);
    if (!v) return true;
    if (!v->is_string()) return false;
    out = v->get_ref<const std::string&>();
    return true;
}

std::string FormatFloat(float v) {
    std::string out;
    AppendShortest(out, v);
    return out;
}

std::string FormatDouble(double v) {
    std::string out;
    AppendShortest(out, v);
    return out;
}

// Optional '+' (one sign at most); from_chars takes only '-'.
static bool StripPlus(std::string_view& text) {
    if (text.empty() || text.front() != '+') return true;
    text.remove_prefix(1);
    return !text.empty() && text.front() != '-' && text.front() != '+';
}

bool ParseInt64(std::string_view text, int64_t& out) {
    if (!StripPlus(text) || text.empty()) return false;
    int64_t x = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), x);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
    out = x;
    return true;
}

bool ParseDouble(std::string_view text, double& out) {
    if (!StripPlus(text) || text.empty()) return false;
    double x = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), x, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(x)) return false;
    out = x;
    return true;
}

} // namespace terminus::json
