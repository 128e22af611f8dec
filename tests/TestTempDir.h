/*
 * Ties a folder's life to an object: the constructor makes it, the destructor deletes it, and an
 * empty path marks a folder that could not be made.
 */
#pragma once
// A fresh temporary folder for one test, removed with everything in it at the end.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace terminus::testing {

struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& prefix = "terminus_test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr) path = buffer.data();
    }
    ~TempDir() {
        std::error_code ec;
        if (path.empty()) return;
        // Gives the owner access again in case the test took it away.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string str() const { return path.string(); }
};

} // namespace terminus::testing
