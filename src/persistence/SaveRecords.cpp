// The ten record classes in load order. A record's LoadDone may read only itself and the records
// before it.
#include "persistence/BasicParaSaveData.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/ExploreSaveDate.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/GuideSaveDate.h"
#include "persistence/ManagerSaveData.h"
#include "persistence/SaveManager.h"
#include "persistence/SettingSaveDate.h"
#include "persistence/StoreSaveData.h"
#include "persistence/TaskSaveData.h"
#include "persistence/TimerSaveData.h"

namespace terminus {

namespace {
template <class T> SaveRecordType RecordType() {
    return SaveRecordType{T::kTypeName, [] { return std::unique_ptr<SaveData>(std::make_unique<T>()); }};
}
} // namespace

const std::vector<SaveRecordType>& AllSaveRecordTypes() {
    // Immutable after first use.
    static const std::vector<SaveRecordType> types{
        RecordType<BasicParaSaveData>(), RecordType<BuildingSaveData>(), RecordType<ExploreSaveDate>(), RecordType<FrequentSaveData>(),
        RecordType<GuideSaveDate>(),     RecordType<ManagerSaveData>(),  RecordType<SettingSaveDate>(), RecordType<StoreSaveData>(),
        RecordType<TaskSaveData>(),      RecordType<TimerSaveData>(),
    };
    return types;
}

} // namespace terminus
