#pragma once
// The player's data folder as one process holds it: an exclusive lock for the life of the game, and
// the save file opened so that a damaged or empty file is set aside (never deleted) instead of blocking
// every later start.
#include <cstdint>
#include <string>

namespace terminus {

class KvStore;

// An exclusive lock on "<folder>/terminus.lock" (flock), which also holds the holder's process id.
class DataFolderLock {
public:
    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // False with a message when another process holds the folder (naming its process id) or the lock
    // file cannot be made.
    bool Acquire(const std::string& folder, std::string& error);
    void Release();
    bool Held() const { return _fd >= 0; }

private:
    int _fd = -1;
};

// The folder of the save file's rotating backups: "backups" beside it.
std::string BackupFolderFor(const std::string& savePath);

// Opens the save file at `path`. An empty file, a file that is not a database and one that fails the
// quick check are renamed to "<path>.corrupt.<utcTicks>" (with their WAL and shared-memory files);
// then the newest backup that passes its check is copied into place, or, with none, a fresh file is
// opened. One error says which. Nothing is deleted. False with a message only when no file can be
// opened.
bool OpenSaveFile(KvStore& store, const std::string& path, int64_t utcTicks, std::string& error);

} // namespace terminus
