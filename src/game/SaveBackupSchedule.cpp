/*
 * Copies the save once at Install and again whenever _playSeconds has gathered a full interval.
 * Install puts the schedule, which lives in the current context, on the frame-end hook; OnFrameEnd
 * counts and calls BackUp, whose result decides how far the counter goes back.
 */
#include "game/SaveBackupSchedule.h"

#include "core/FrameLoop.h"
#include "core/MyGameEntry.h"
#include "game/DataFolder.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"
#include "platform/storage/KvStore.h"
#include "platform/storage/SaveBackups.h"
#include "platform/time/Time.h"

namespace terminus {

void SaveBackupSchedule::Install(const std::string& savePath) {
    SaveBackupSchedule& schedule = Context::Current().Get<SaveBackupSchedule>();
    schedule._folder = BackupFolderFor(savePath);
    schedule._playSeconds = 0;
    schedule.BackUp(MyGameEntry::Storage(), MyGameEntry::Wall().UtcNowTicks());
    // Removing first keeps a repeated Install from counting frames twice.
    FrameHooks::Get().Remove(&schedule);
    FrameHooks::Get().Add(FramePhase::FrameEnd, &schedule, [&schedule](float dt, float realDt) { schedule.OnFrameEnd(dt, realDt); });
}

bool SaveBackupSchedule::BackUp(KvStore& store, int64_t utcTicks) {
    // Nothing to copy counts as success, so OnFrameEnd waits a full interval again.
    if (!store.IsOpen() || store.Keys().empty()) return true;
    std::string error;
    const std::string path = SaveBackups(_folder).Make(store, utcTicks, error);
    if (path.empty()) {
        log::Error("The save could not be backed up: " + error);
        return false;
    }
    _lastBackup = path;
    log::Info("The save was backed up to '" + path + "'");
    return true;
}

// After a failure the counter stands at 86400 - 3600 = 82800, so 3600 more seconds reach the
// limit.
void SaveBackupSchedule::OnFrameEnd(float dt, float realDt) {
    // Real time counts while the game clock runs (not paused, not in the background).
    if (dt > 0 && realDt > 0) _playSeconds += realDt;
    if (_playSeconds < kPlaySecondsPerBackup) return;
    // A failed copy is tried again after an hour of play.
    _playSeconds = BackUp(MyGameEntry::Storage(), MyGameEntry::Wall().UtcNowTicks()) ? 0 : kPlaySecondsPerBackup - 3600;
}

} // namespace terminus
