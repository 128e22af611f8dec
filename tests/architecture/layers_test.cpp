// Every #include of src/ follows the layer table of docs/architecture.md: a folder includes itself and
// the folders its row names, nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

using LayerTable = std::map<std::string, std::set<std::string>>; // folder -> folders it may include

// The rows between the "layers:begin" and "layers:end" markers: | `folder` | `a` `b` ... |
LayerTable ReadLayerTable(const fs::path& document, std::string& error) {
    std::ifstream in(document);
    if (!in) {
        // On failure the table is empty and `error` is set, so callers check `error` before they
        // look up a row.
        error = "cannot read " + document.string();
        return {};
    }
    LayerTable table;
    // The first column must be one folder name in backticks, made of lower-case letters, `_` and
    // `/`; the second is captured whole and split afterwards. The `\s*` at the end also takes the
    // carriage return of a Windows line ending. As an example, "| `game` | `core` `config` |"
    // gives `game` the set of `config` and `core`.
    const std::regex row(R"(^\| `([a-z_/]+)` \|(.*)\|\s*$)");
    const std::regex name("`([a-z_/]+)`");
    bool inside = false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("<!-- layers:begin -->") != std::string::npos) inside = true;
        if (line.find("<!-- layers:end -->") != std::string::npos) inside = false;
        std::smatch m;
        if (!inside || !std::regex_match(line, m, row)) continue;
        // Indexing creates the entry even when the second column names nothing. A folder that may
        // include no other still needs its row, or its files would be reported as having none.
        std::set<std::string>& uses = table[m[1]];
        // The iterator below refers into this string and does not copy it, so it must be a named
        // variable that outlives the loop.
        const std::string rest = m[2];
        for (auto it = std::sregex_iterator(rest.begin(), rest.end(), name); it != std::sregex_iterator(); ++it) uses.insert((*it)[1]);
    }
    if (table.empty()) error = "no layer rows in " + document.string();
    return table;
}

// The folder of the table that holds `relative` (a path under src/): the longest row that prefixes it.
std::string LayerOf(const LayerTable& table, const std::string& relative) {
    // The added "/" keeps a row `high` from claiming "higher/X.h". The longest match wins, so
    // "high/inner/D.cpp" belongs to `high/inner` although `high` fits as well. An empty result
    // means that no row holds the path.
    std::string best;
    for (const auto& [folder, uses] : table)
        if (relative.rfind(folder + "/", 0) == 0 && folder.size() > best.size()) best = folder;
    return best;
}

// "file:line: includes "x" (folder → other), which the layer table does not allow", one per violation.
std::vector<std::string> CheckIncludes(const fs::path& srcRoot, const LayerTable& table) {
    std::vector<std::string> violations;
    // Just the quoted form is matched, so system headers in angle brackets are not checked.
    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(srcRoot)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".inc")) files.push_back(entry.path());
    }
    // Directory iteration has no defined order. Sorting keeps the report the same on each machine,
    // and the test that compares the whole list depends on it.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string relative = fs::relative(file, srcRoot).generic_string();
        const std::string from = LayerOf(table, relative);
        // Such a file gives one entry and its includes are skipped, because there is no row to
        // check them against.
        if (from.empty()) {
            violations.push_back(relative + ": its folder has no row in the layer table");
            continue;
        }
        std::ifstream in(file);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string target = m[1];
            if (target.find('/') == std::string::npos) continue; // a file beside this one
            const std::string to = LayerOf(table, target);
            // `from` came out of the table, so `at` cannot throw here. A target that matches no
            // row is a violation too, not something to ignore.
            if (to == from || (!to.empty() && table.at(from).count(to))) continue;
            violations.push_back(relative + ":" + std::to_string(number) + ": includes \"" + target + "\" (" + from + " → " +
                                 (to.empty() ? "no folder of the table" : to) + "), which the layer table does not allow");
        }
    }
    return violations;
}

const fs::path kSourceRoot = fs::path(TERMINUS_SOURCE_ASSETS).parent_path();

} // namespace

TEST(ArchitectureTest, IncludesFollowTheLayerTable) {
    std::string error;
    const LayerTable table = ReadLayerTable(kSourceRoot / "docs" / "architecture.md", error);
    ASSERT_TRUE(error.empty()) << error;
    // The next check uses `at`, which throws for a missing row, so the rows are confirmed first.
    ASSERT_TRUE(table.count("platform") && table.count("game"));
    EXPECT_TRUE(table.at("platform").empty()) << "the engine includes no game folder";
    std::ostringstream report;
    // The violations are joined into one text so that a failure shows all of them at once.
    for (const std::string& v : CheckIncludes(kSourceRoot / "src", table)) report << v << "\n";
    EXPECT_EQ(report.str(), "");
}

TEST(ArchitectureTest, TableRowsNameOnlyFoldersAboveThem) {
    // Rows in build order, each naming only earlier rows: no cycle can be written.
    std::ifstream in(kSourceRoot / "docs" / "architecture.md");
    // The table is a map sorted by name and has lost the order of the rows. The raw text is read
    // as well, and the position of each row in it stands for its place in the build order.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    const LayerTable table = ReadLayerTable(kSourceRoot / "docs" / "architecture.md", error);
    ASSERT_TRUE(error.empty()) << error;
    for (const auto& [folder, uses] : table) {
        const size_t row = text.find("| `" + folder + "` |");
        for (const std::string& use : uses) {
            const size_t used = text.find("| `" + use + "` |");
            ASSERT_NE(used, std::string::npos) << folder << " uses " << use << ", which has no row";
            // The comparison is strict, so a row that names its own folder fails as well.
            EXPECT_LT(used, row) << folder << " uses " << use << ", whose row comes after it";
        }
        EXPECT_TRUE(fs::is_directory(kSourceRoot / "src" / folder)) << folder;
    }
}

TEST(ArchitectureTest, UpwardIncludeIsNamedWithFileAndLine) {
    terminus::testing::TempDir dir("terminus_layers");
    const fs::path src = dir.path / "src";
    fs::create_directories(src / "low");
    fs::create_directories(src / "high" / "inner");
    fs::create_directories(src / "stray");
    std::ofstream(src / "low" / "A.h") << "#pragma once\n#include <vector>\n#include \"low/B.h\"\n#include \"high/C.h\"\n";
    std::ofstream(src / "high" / "C.h") << "#pragma once\n#include \"low/A.h\"\n#include \"Local.inc\"\n";
    std::ofstream(src / "high" / "inner" / "D.cpp") << "#include \"high/C.h\"\n#include \"high/inner/D.h\"\n#include \"nowhere/E.h\"\n";
    std::ofstream(src / "stray" / "F.cpp") << "\n";
    const LayerTable table = {{"low", {}}, {"high", {"low"}}, {"high/inner", {"high", "low"}}};
    EXPECT_EQ(
        CheckIncludes(src, table),
        (std::vector<std::string>{
            "high/inner/D.cpp:3: includes \"nowhere/E.h\" (high/inner → no folder of the table), which the layer table does not allow",
            "low/A.h:4: includes \"high/C.h\" (low → high), which the layer table does not allow",
            "stray/F.cpp: its folder has no row in the layer table",
        }));
}
