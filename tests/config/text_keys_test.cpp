// Every text key that the code asks for literally is in the text table, in all three languages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as stored, so keys from the sources and from the table compare byte
// for byte. A file that cannot be opened gives an empty string, on which the JSON parser throws.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(TextKeysTest, EveryLiteralKeyInTheCodeHasAllLanguages) {
    const fs::path assets = TERMINUS_SOURCE_ASSETS;
    const fs::path src = assets.parent_path() / "src";
    auto table = nlohmann::json::parse(ReadFile(assets / "Configs" / "TextConfig.json"));
    std::map<std::string, nlohmann::json> rows;
    // If a key occurs twice the later row wins, and rows without a key gather under the empty
    // string.
    for (const auto& row : table) rows[row.value("key", "")] = row;

    // GetText("key") and GetTextFormat("key", ...): the first argument when it is a string literal.
    const std::regex call(R"re(GetText(?:Format)?\(\s*"((?:[^"\\]|\\.)+)")re");
    std::set<std::string> used;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        // The regex matches point into this string, so it has to be a named variable that outlives
        // the loop below.
        const std::string text = ReadFile(entry.path());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
            used.insert((*it)[1].str());
    }
    // Without this guard, a wrong path or a pattern that no longer matches would let the test pass
    // with nothing checked.
    ASSERT_FALSE(used.empty()) << "no text look-ups found under " << src;
    for (const std::string& key : used) {
        auto row = rows.find(key);
        if (row == rows.end()) {
            ADD_FAILURE() << "text key missing from TextConfig: " << key;
            continue;
        }
        for (const char* lang : {"en", "s_cn", "t_cn"})
            EXPECT_FALSE(row->second.value(lang, "").empty()) << key << " has no " << lang << " text";
    }
}

} // namespace
