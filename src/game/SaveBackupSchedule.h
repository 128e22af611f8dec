#pragma once
// When the save is backed up while the game runs: once at the start, then after every day of play
// (real frame time while the game clock runs; paused or in the background it does not count). The
// copies rotate in the "backups" folder beside the save (platform/storage/SaveBackups.h).
#include <cstdint>
#include <string>

namespace terminus {

class KvStore;

class SaveBackupSchedule {
public:
    static constexpr double kPlaySecondsPerBackup = 86400;

    // Makes the start's backup of the open save store at `savePath` and joins the end of every frame of
    // the current context. A failed backup logs one error and the game goes on.
    static void Install(const std::string& savePath);
    // Backs the store up now; false when it failed (logged). A store that holds nothing is not copied.
    bool BackUp(KvStore& store, int64_t utcTicks);
    // The newest backup this run made (empty before the first).
    const std::string& LastBackup() const { return _lastBackup; }

private:
    void OnFrameEnd(float dt, float realDt);
    std::string _folder;
    std::string _lastBackup;
    double _playSeconds = 0;
};

} // namespace terminus
