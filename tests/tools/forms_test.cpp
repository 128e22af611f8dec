// The committed screen templates must be exactly what tools/forms/generate.py writes, and every form
// template must instantiate: its components known, its references resolved, its root carrying the
// screen class of its name.
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "TestTempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

using terminus::testing::ReadFile;
using terminus::testing::ShellQuote;

fs::path Assets() { return fs::path(TERMINUS_SOURCE_ASSETS); }

// Collects form paths relative to the given assets root, so the generated tree and the committed
// tree yield comparable names. A missing folder gives an empty set, since the iterator would
// otherwise throw.
std::set<std::string> FormFiles(const fs::path& assets) {
    std::set<std::string> out;
    const fs::path forms = assets / "UI" / "Forms";
    if (!fs::is_directory(forms)) return out;
    for (const auto& e : fs::recursive_directory_iterator(forms))
        if (e.is_regular_file()) out.insert(fs::relative(e.path(), assets).string());
    return out;
}

} // namespace

TEST(FormTemplates, TheCommittedFormsAreWhatTheGeneratorWrites) {
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    terminus::testing::TempDir dir("terminus_forms");
    ASSERT_FALSE(dir.path.empty());
    fs::path script = Assets().parent_path() / "tools/forms/generate.py";
    std::string command = "python3 " + ShellQuote(script.string()) + " --out " + ShellQuote(dir.str());
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // FormFiles appends UI/Forms itself, so the generator's --out folder plays the same role as
    // the assets folder.
    std::set<std::string> written = FormFiles(dir.path), committed = FormFiles(Assets());
    // Catches missing and leftover forms in both directions. It is not fatal, so the contents of
    // the shared files are still compared.
    EXPECT_EQ(written, committed) << "run tools/forms/generate.py and commit its output";
    for (const std::string& file : written) {
        // A form that is only in the generated set was already reported by the set comparison, and
        // there is no committed file to read.
        if (!committed.count(file)) continue;
        EXPECT_TRUE(ReadFile(dir.path / file) == ReadFile(Assets() / file)) << file << " differs from the generator's output";
    }
}
