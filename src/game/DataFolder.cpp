/*
 * Guards the data folder with an flock that does not wait, and opens the save file with a way back
 * from damage. The lock lasts as long as the descriptor in _fd is open, so the lock object has to
 * live as long as the folder is in use. OpenSaveFile tries the file as it stands, moves a damaged
 * one aside, then tries the newest backup and at last a fresh file. It renames files in place, so
 * the caller should hold the folder lock first.
 */
#include "game/DataFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/log/Log.h"
#include "platform/storage/KvStore.h"
#include "platform/storage/SaveBackups.h"

namespace fs = std::filesystem;

namespace terminus {

DataFolderLock::~DataFolderLock() { Release(); }

bool DataFolderLock::Acquire(const std::string& folder, std::string& error) {
    // An flock belongs to the opened file, not to the process: a second descriptor on the same
    // path would be refused because of our own first one, so that one goes first.
    Release();
    const std::string path = (fs::path(folder) / "terminus.lock").string();
    // There is no O_TRUNC, because the file may hold the id of a running holder. O_CLOEXEC keeps a
    // program started by the game from inheriting the descriptor and holding the lock after the
    // game ends.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot make the lock file '" + path + "': " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept at once, since pread and close may overwrite errno.
        const int reason = errno;
        char buffer[32] = {};
        const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
        ::close(fd);
        if (reason != EWOULDBLOCK) {
            error = "cannot lock the data folder '" + folder + "': " + std::strerror(reason);
            return false;
        }
        std::string holder = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
        while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
        error = "the data folder '" + folder + "' is in use by another Terminus" + (holder.empty() ? "" : " (process " + holder + ")") +
            "; close it first or choose another folder with --data-dir";
        return false;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // The old id is cleared only once the lock is ours. A failed write is just a warning: the
    // flock does the guarding and the text serves the message.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
        log::Warning("Cannot write the process id into '" + path + "'");
    _fd = fd;
    return true;
}

void DataFolderLock::Release() {
    if (_fd < 0) return;
    ::flock(_fd, LOCK_UN);
    ::close(_fd);
    // Makes a second Release harmless. The lock file itself stays on disk, because removing it
    // could let two processes lock two different files of the same name.
    _fd = -1;
}

namespace {

// Renames the file and its companions aside; the new name of the main file, or empty on failure.
std::string SetAside(const std::string& path, int64_t utcTicks) {
    const std::string aside = path + ".corrupt." + std::to_string(utcTicks);
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        log::Error("Cannot set the damaged save file '" + path + "' aside: " + ec.message());
        return {};
    }
    // SQLite finds these two by the main file's name, so a stale pair left here would be taken for
    // part of the next file at this path.
    for (const char* companion : {"-wal", "-shm"}) {
        if (!fs::exists(path + companion, ec)) continue;
        fs::rename(path + companion, aside + companion, ec);
        if (ec) log::Warning("Cannot set '" + path + companion + "' aside: " + ec.message());
    }
    return aside;
}

} // namespace

std::string BackupFolderFor(const std::string& savePath) { return (fs::path(savePath).parent_path() / "backups").string(); }

bool OpenSaveFile(KvStore& store, const std::string& path, int64_t utcTicks, std::string& error) {
    std::string damage;
    std::error_code ec;
    // Tested before opening, because SQLite takes a file of zero bytes for a new database and
    // would report no damage. A missing file fails this test and goes to Open.
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec) {
        damage = "the file is empty";
    } else if (!store.Open(path)) {
        // A failure without damage, such as a refused permission, leaves the file where it is.
        if (!store.OpenFoundDamagedFile()) {
            error = store.LastError();
            return false;
        }
        damage = store.LastError();
    } else if (std::string detail; !store.QuickCheck(detail)) {
        // Closed before the rename, so the store does not keep the damaged file open under its new
        // name.
        store.Close();
        damage = "the quick check found: " + detail;
    } else {
        return true;
    }
    const std::string aside = SetAside(path, utcTicks);
    if (aside.empty()) {
        error = "the save file '" + path + "' is damaged (" + damage + ") and cannot be set aside";
        return false;
    }
    const std::string said = "The save file '" + path + "' is damaged (" + damage + "); it was kept as '" + aside + "'";
    SaveBackups backups(BackupFolderFor(path));
    if (!backups.List().empty()) {
        std::string restoreError;
        const std::string used = backups.RestoreNewest(path, restoreError);
        if (!used.empty()) {
            // A backup that was copied but does not open ends in failure, whereas a restore that
            // finds nothing usable falls through to the fresh file below.
            if (!store.Open(path)) {
                error = "the backup '" + used + "' was copied into place but does not open: " + store.LastError();
                return false;
            }
            log::Error(said + " and the game goes on from the backup '" + used + "'");
            return true;
        }
        log::Error(said + "; " + restoreError + ", so a new game starts");
    } else {
        log::Error(said + " and a new game starts");
    }
    if (!store.Open(path)) {
        error = store.LastError();
        return false;
    }
    return true;
}

} // namespace terminus
