#include "persistence/SaveData.h"

#include "core/MyGameEntry.h"
#include "persistence/SaveManager.h"
#include "platform/time/Time.h"

namespace terminus {

void SaveData::SetDataChange() {
    if (_manager && _manager->IsLoaded()) {
        _nextAutoSaveTime = MyGameEntry::Time().UnscaledTime() + 1.0;
        _isDataChanged = true;
    } else {
        // A change made while the store loads (a new-day reset, a default language) is kept and
        // marked once loading ends.
        _pendingWrite = true;
    }
}

void SaveData::SetDataChangedFalse() {
    _nextAutoSaveTime = std::numeric_limits<double>::max();
    _isDataChanged = false;
}

} // namespace terminus
