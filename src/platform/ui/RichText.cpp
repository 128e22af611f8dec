#include "platform/ui/RichText.h"

#include "platform/ui/TextLayout.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace terminus {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

enum class TagKind { Color, Size };

struct Token {
    enum Type { Text, Open, Close } type = Text;
    TagKind kind = TagKind::Color;
    std::string_view source;
    Color color;
    int size = 0;
    bool matched = false;
};

// Strips one pair of matching quotes around a tag value.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

// Reads the tag that starts at text[0] == '<'; false when it is not one of ours or is malformed.
bool ReadTag(std::string_view text, Token& out) {
    size_t end = text.find('>');
    if (end == std::string_view::npos) return false;
    std::string_view body = text.substr(1, end - 1);
    out.source = text.substr(0, end + 1);
    if (body == "/color" || body == "/size") {
        out.type = Token::Close;
        out.kind = body == "/color" ? TagKind::Color : TagKind::Size;
        return true;
    }
    constexpr std::string_view kColor = "color=", kSize = "size=";
    if (body.starts_with(kColor)) {
        auto c = Color::FromHex(Unquote(body.substr(kColor.size())));
        if (!c) return false;
        out.type = Token::Open;
        out.kind = TagKind::Color;
        out.color = *c;
        return true;
    }
    if (body.starts_with(kSize)) {
        std::string_view v = Unquote(body.substr(kSize.size()));
        int n = 0;
        auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (ec != std::errc() || ptr != v.data() + v.size() || n <= 0) return false;
        out.type = Token::Open;
        out.kind = TagKind::Size;
        out.size = n;
        return true;
    }
    return false;
}

std::vector<Token> Tokenize(std::string_view text) {
    std::vector<Token> tokens;
    size_t textStart = 0, i = 0;
    auto flushText = [&](size_t upTo) {
        if (upTo <= textStart) return;
        Token t;
        t.source = text.substr(textStart, upTo - textStart);
        tokens.push_back(t);
    };
    while (i < text.size()) {
        Token tag;
        if (text[i] == '<' && ReadTag(text.substr(i), tag)) {
            flushText(i);
            tokens.push_back(tag);
            i += tag.source.size();
            textStart = i;
        } else {
            ++i;
        }
    }
    flushText(text.size());
    // Pair closing tags with the innermost open tag; anything unpaired stays text.
    std::vector<size_t> open;
    for (size_t t = 0; t < tokens.size(); ++t) {
        if (tokens[t].type == Token::Open) {
            open.push_back(t);
        } else if (tokens[t].type == Token::Close && !open.empty() && tokens[open.back()].kind == tokens[t].kind) {
            tokens[open.back()].matched = true;
            tokens[t].matched = true;
            open.pop_back();
        }
    }
    return tokens;
}

} // namespace

std::optional<Color> Color::FromHex(std::string_view text) {
    if (text.empty() || text.front() != '#' || (text.size() != 7 && text.size() != 9)) return std::nullopt;
    float ch[4] = {1, 1, 1, 1};
    for (size_t k = 0; k * 2 + 1 < text.size(); ++k) {
        int hi = HexDigit(text[1 + k * 2]), lo = HexDigit(text[2 + k * 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        ch[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color(ch[0], ch[1], ch[2], ch[3]);
}

std::string Color::ToHex() const {
    auto byte = [](float v) {
        v = v < 0 ? 0 : (v > 1 ? 1 : v);
        return static_cast<unsigned>(std::lround(v * 255.0f));
    };
    char buf[10];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(r), byte(g), byte(b), byte(a));
    return buf;
}

std::vector<TextRun> ParseRichText(std::string_view text) {
    std::vector<TextRun> runs;
    std::vector<Token> styles; // the matched open tags in force
    auto current = [&] {
        TextRun style;
        for (auto& s : styles) {
            if (s.kind == TagKind::Color) style.color = s.color;
            else style.size = s.size;
        }
        return style;
    };
    auto append = [&](std::string_view piece) {
        if (piece.empty()) return;
        TextRun style = current();
        if (!runs.empty() && runs.back().color == style.color && runs.back().size == style.size) {
            runs.back().text.append(piece);
            return;
        }
        style.text = std::string(piece);
        runs.push_back(std::move(style));
    };
    for (const Token& t : Tokenize(text)) {
        if (t.type == Token::Text || !t.matched) append(t.source);
        else if (t.type == Token::Open) styles.push_back(t);
        else styles.pop_back();
    }
    return runs;
}

std::string RichTextPrefix(std::string_view text, size_t visibleChars) {
    std::string out;
    std::vector<const Token*> open;
    const std::vector<Token> tokens = Tokenize(text);
    size_t shown = 0;
    for (const Token& t : tokens) {
        if (t.type != Token::Text && t.matched) {
            if (shown >= visibleChars && t.type == Token::Open) break; // nothing of it would show
            out.append(t.source);
            if (t.type == Token::Open) open.push_back(&t);
            else open.pop_back();
            continue;
        }
        if (shown >= visibleChars) break;
        // Take whole UTF-8 sequences up to the count.
        std::string_view s = t.source;
        size_t i = 0;
        while (i < s.size() && shown < visibleChars) {
            NextCodePoint(s, i);
            ++shown;
        }
        out.append(s.substr(0, i));
    }
    for (auto it = open.rbegin(); it != open.rend(); ++it) out += (*it)->kind == TagKind::Color ? "</color>" : "</size>";
    return out;
}

std::string StripRichText(std::string_view text) {
    std::string out;
    for (auto& run : ParseRichText(text)) out += run.text;
    return out;
}

} // namespace terminus
