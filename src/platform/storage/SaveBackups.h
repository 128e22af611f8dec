#pragma once
// Rotating copies of the save store in one folder, "<folder>/save-<UTC stamp>.db": each copy is made
// through SQLite's online backup and passes the full integrity check before it counts; only then are
// the oldest beyond the kept number removed, so a copy that fails its check never replaces a good one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace terminus {

class KvStore;

class SaveBackups {
public:
    static constexpr size_t kKept = 7;
    explicit SaveBackups(std::string folder, size_t kept = kKept);

    const std::string& Folder() const { return _folder; }
    // Backs `store` up under the stamp of `utcTicks` (a later free stamp when that one is taken). The
    // new file's path, or empty with `error`; on failure no earlier backup is touched.
    std::string Make(KvStore& store, int64_t utcTicks, std::string& error);
    // The backup files, newest first (other files in the folder are not ours and are left alone).
    std::vector<std::string> List() const;
    // Copies the newest backup that passes its check to `target` (through a temporary file and a
    // rename). The backup used, or empty with `error` naming each one tried and its finding. Backups
    // that fail stay as they are.
    std::string RestoreNewest(const std::string& target, std::string& error) const;

    // "save-20261225T142642.123Z.db" for the instant `utcTicks`.
    static std::string FileName(int64_t utcTicks);

private:
    std::string _folder;
    size_t _kept;
};

} // namespace terminus
