#pragma once
// Rich text: "<color=#RRGGBB>" (or #RRGGBBAA) ... "</color>" and "<size=N>" ... "</size>", nestable.
// A tag that is not well formed, a closing tag that does not close the innermost open tag, and an
// opening tag that is never closed stay in the text as they were written.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Color.h"

namespace terminus {

// A stretch of text in one style; an unset colour or size means the text component's own.
struct TextRun {
    std::string text;
    std::optional<Color> color;
    std::optional<int> size;
    bool operator==(const TextRun& o) const = default;
};

// The runs of a text in order; adjacent stretches of the same style are merged, empty ones dropped.
std::vector<TextRun> ParseRichText(std::string_view text);
// The text without its (well-formed) tags.
std::string StripRichText(std::string_view text);
// The text up to its first `visibleChars` displayed characters (code points), with the tags before
// them kept whole and the tags still open closed: what a typing effect shows. Text that is not a tag
// counts as characters, as it does when displayed.
std::string RichTextPrefix(std::string_view text, size_t visibleChars);

} // namespace terminus
