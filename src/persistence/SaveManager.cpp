/*
 * Loads the save records one per frame, writes changed ones to the key-value store when they fall
 * due, and retries failed writes. Update hands a queued record type to the helper, which creates
 * the record, fills it from stored text or defaults, registers it through AddSaveData and then
 * calls LoadDone. Due records go through WriteRecord back to the helper, which prints them for the
 * store. When the store writes behind, a successful Save means only that the text was accepted,
 * and TakeWriteOutcome later marks failed records changed again. The helper must be set before the
 * first Update with queued types.
 */
#include "persistence/SaveManager.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>

#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/storage/KvStore.h"
#include "platform/time/Time.h"

namespace terminus {

// ---- DefaultSaveHelper -------------------------------------------------------------------------

namespace {

// A stored object that names none of the record's members ("{}", or another record's text) would
// silently give a fresh record: it is treated as damaged instead.
bool HasAnyMemberOf(const SaveData& record, const json::Value& stored) {
    const json::Value members = record.ToJson();
    // A record that prints no members gives nothing to compare with, so the stored object is
    // accepted. Otherwise one shared name is enough, which lets texts with missing or additional
    // members still load.
    if (!members.is_object() || members.empty()) return true;
    for (auto it = members.begin(); it != members.end(); ++it)
        if (stored.contains(it.key())) return true;
    return false;
}

} // namespace

// Returns an empty string on success, otherwise the reason for the log. FromJson may already have
// filled some members when it fails, so the caller must discard the record after any non-empty
// result. Validate runs only on a fully read record.
std::string ReadStoredRecord(SaveData& record, const json::Value& value, bool& repaired) {
    repaired = false;
    if (!value.is_object()) return "not a JSON object";
    if (!HasAnyMemberOf(record, value)) return "it holds none of the record's members";
    if (!record.FromJson(value)) return "a member has the wrong type";
    repaired = record.Validate();
    // One warning per record, with the count and the first repairs, not one per value.
    if (std::vector<std::string> repairs = record.TakeRepairs(); !repairs.empty()) {
        constexpr size_t kNamed = 3;
        std::string named;
        // With five repairs the text names the first three, separated by "; ", and ends with ";
        // and 2 more".
        for (size_t i = 0; i < std::min(repairs.size(), kNamed); ++i) named += (i ? "; " : "") + repairs[i];
        if (repairs.size() > kNamed) named += "; and " + std::to_string(repairs.size() - kNamed) + " more";
        log::Warning("Save record '" + std::string(record.TypeName()) + "' held " + std::to_string(repairs.size()) +
                     (repairs.size() == 1 ? " value" : " values") + " out of range, repaired: " + named);
    }
    return {};
}

std::string ReadStoredRecordText(SaveData& record, std::string_view text, bool& repaired) {
    repaired = false;
    std::string parseError;
    std::optional<json::Value> value = json::Parse(text, &parseError);
    if (!value) return "malformed JSON: " + parseError;
    return ReadStoredRecord(record, *value, repaired);
}

// Two flags steer the load: fresh means the record takes its defaults, and writeFresh means those
// defaults may be written at once. Stored text that reads well clears fresh; text that cannot be
// read or backed up clears writeFresh, so that this step does not replace it with defaults.
void DefaultSaveHelper::Load(SaveManager& saveManager, const SaveRecordType& type) {
    const std::string key(type.name);
    KvStore& store = MyGameEntry::Storage();
    std::unique_ptr<SaveData> record = type.create();
    bool fresh = true;
    bool writeFresh = true;

    if (store.Exists(key)) {
        std::optional<std::string> text = store.Load(key);
        if (!text) {
            // The stored text is there but cannot be read now: keep it untouched and run on defaults.
            log::Error("Save record '" + key + "' could not be read (" + store.LastError() + "); it starts fresh for this run");
            writeFresh = false;
        } else {
            bool repaired = false;
            const std::string problem = ReadStoredRecordText(*record, *text, repaired);
            if (problem.empty()) {
                fresh = false;
                if (repaired) record->_pendingWrite = true; // marked once loading ends
            } else {
                // A new object drops whatever the failed read had already put into the old one, so
                // InitSaveData starts from the constructor's state.
                record = type.create();
                if (!Global::Get().MaySave()) {
                    // Writing is switched off: the stored text stays where it is, untouched.
                    log::Error("Save record '" + key + "' is invalid (" + problem +
                               "); saving is switched off, so its text stays in place and the record starts fresh for this run");
                } else {
                    // The time in ticks keeps backups made at different moments under different
                    // keys.
                    std::string backupKey = key + ".corrupt." + std::to_string(MyGameEntry::Wall().UtcNowTicks());
                    if (store.Save(backupKey, *text)) {
                        log::Error("Save record '" + key + "' is invalid (" + problem + "); its text is kept under '" + backupKey +
                                   "' and the record starts fresh");
                    } else {
                        log::Error("Save record '" + key + "' is invalid (" + problem + ") and its text could not be kept (" +
                                   store.LastError() + "); the stored text is left in place and the record starts fresh");
                        writeFresh = false;
                    }
                }
            }
        }
    }

    SaveData& ref = *record;
    if (fresh) {
        ref.InitSaveData();
        // Defaults built from unusable content are reported to the manager and not written here;
        // the record is still registered below.
        if (std::string fault = ref.StartFault(); !fault.empty()) {
            saveManager.SetStartFault(std::move(fault));
            writeFresh = false;
        }
        if (writeFresh) {
            // Calls the helper's own Save, because the record is not registered yet. A failure
            // therefore only sets the pending mark, which FinishLoading turns into a scheduled
            // write.
            if (!Save(ref)) {
                log::Error("Fresh save record '" + key + "' could not be written (" + _lastError + "); it will be retried");
                ref._pendingWrite = true;
            }
        }
    }
    // A refused record is destroyed along with the moved pointer, which leaves ref dangling, so
    // LoadDone must not be reached. Registration comes first so that LoadDone can find this record
    // and the earlier ones through the manager.
    if (!saveManager.AddSaveData(std::move(record), type)) return;
    ref.LoadDone();
}

bool DefaultSaveHelper::Save(SaveData& saveData) {
    // With saving switched off, the write counts as done; otherwise callers would treat each
    // record as failed and keep retrying it.
    if (!Global::Get().MaySave()) return true;
    KvStore& store = MyGameEntry::Storage();
    _key.assign(saveData.TypeName());
    // Both buffers are members that are refilled on each call, so repeated saves can reuse their
    // capacity.
    _text.clear();
    saveData.WriteText(_text);
    if (store.Save(_key, _text)) {
        _lastError.clear();
        return true;
    }
    _lastError = store.IsOpen() ? store.LastCause() : std::string("save store is not open");
    return false;
}

bool DefaultSaveHelper::WritesLater() const { return MyGameEntry::Storage().WritesBehind(); }

void DefaultSaveHelper::TakeWriteOutcome(bool& anyWritten, std::vector<std::string>& failedRecords) {
    size_t written = 0;
    MyGameEntry::Storage().TakeWriteOutcome(written, _failedWrites);
    anyWritten = written > 0;
    failedRecords.clear();
    for (auto& [key, cause] : _failedWrites) {
        failedRecords.push_back(key);
        // When several records fail together, the last cause is the one LastError reports for all
        // of them.
        _lastError = cause;
    }
}

void DefaultSaveHelper::Flush() { MyGameEntry::Storage().Flush(); }

void DefaultSaveHelper::ClearSave(SaveData& saveData) {
    MyGameEntry::Storage().Delete(saveData.TypeName());
    log::Debug(std::string("清除数据:") + saveData.TypeName());
}

// ---- SaveManager -------------------------------------------------------------------------------

SaveManager::SaveManager() = default;
SaveManager::~SaveManager() = default;

void SaveManager::ThrowMissing(std::string_view typeName) {
    throw std::runtime_error("Save Data Type '" + std::string(typeName) + "' is not exist.");
}

void SaveManager::LoadSave() {
    // Does nothing while loading runs or once it has finished. Shutdown resets both conditions.
    if (!m_LoadingQueue.empty() || m_IsLoaded) return;
    for (const SaveRecordType& type : AllSaveRecordTypes()) {
        // The queue keeps addresses of the list's entries, so the list must stay in place until
        // loading ends. Types already registered are left out, and if none remain loading finishes
        // at once.
        if (!FindData(type.name)) m_LoadingQueue.push_back(&type);
    }
    if (m_LoadingQueue.empty()) FinishLoading();
}

void SaveManager::Update(double unscaledNow, double gameNow) {
    if (!m_LoadingQueue.empty()) {
        const SaveRecordType* type = m_LoadingQueue.front();
        // Taken off the queue before the attempt, so a type whose load throws is logged and
        // skipped rather than tried again every frame, and loading still reaches its end.
        m_LoadingQueue.pop_front();
        if (!m_Helper) {
            log::Error("Save helper is missing; record '" + std::string(type->name) + "' cannot be loaded");
        } else {
            try {
                m_Helper->Load(*this, *type);
            } catch (const std::exception& e) {
                log::Error("Loading save record '" + std::string(type->name) + "' failed: " + e.what());
            }
        }
        if (m_LoadingQueue.empty()) FinishLoading();
    }

    if (m_Helper && m_Helper->WritesLater()) TakeWriteOutcome(unscaledNow);
    if (!m_IsAutoSave) return;
    bool failed = false;
    for (auto& record : m_SaveDataDic) {
        if (!record->IsDataChanged()) continue;
        // Either clock can make a record due. A first change at unscaled time 100 and game time
        // 500 falls due at 101 or 510, so at twenty times speed the game clock gets there after
        // half a second.
        if (unscaledNow < record->NextAutoSaveTime() && gameNow < record->GameSaveDeadline()) continue;
        if (WriteRecord(*record)) {
            record->SetDataChangedFalse();
        } else {
            failed = true;
            record->_nextAutoSaveTime = unscaledNow + _retryDelay;
            // Without this, a game deadline that has already passed would repeat the failed write
            // every frame and bypass the retry delay.
            record->_gameSaveDeadline = std::numeric_limits<double>::max();
        }
    }
    // Doubled once per pass, however many records failed. From a delay of 1 second, repeated
    // failures wait 1, 2, then 4 seconds, up to kMaxRetryDelay.
    if (failed) _retryDelay = std::min(_retryDelay * 2, kMaxRetryDelay);
}

void SaveManager::FinishLoading() {
    // Must be set before the loop: SetDataChange asks IsLoaded, and would otherwise just set the
    // pending mark again instead of scheduling the write.
    m_IsLoaded = true;
    for (auto& record : m_SaveDataDic) {
        if (!record->_pendingWrite) continue;
        record->_pendingWrite = false;
        record->SetDataChange();
    }
}

SaveData* SaveManager::FindData(std::string_view typeName) const {
    for (const auto& record : m_SaveDataDic) {
        if (typeName == record->TypeName()) return record.get();
    }
    return nullptr;
}

bool SaveManager::AddSaveData(std::unique_ptr<SaveData> saveData, const SaveRecordType& type) {
    if (!saveData) {
        log::Error("Can not add null save data");
        return false;
    }
    // The check uses type.name while FindData compares TypeName(), and Load reads under the former
    // while Save writes under the latter. Both must be the same text for each record class.
    if (FindData(type.name)) {
        log::Error("Save Data Type '" + std::string(type.name) + "' is already registered.");
        return false;
    }
    saveData->_manager = this;
    m_SaveDataDic.push_back(std::move(saveData));
    return true;
}

void SaveManager::SetSaveHelper(std::unique_ptr<ISaveHelper> helper) { m_Helper = std::move(helper); }

// True means stored, or merely accepted when the helper writes later. The changed mark is left
// alone; Update and Shutdown clear it after a true result.
bool SaveManager::WriteRecord(SaveData& record) {
    if (!m_Helper) {
        log::Error(std::string("Save helper is missing; record '") + record.TypeName() + "' cannot be written");
        return false;
    }
    if (m_Helper->Save(record)) {
        record._pendingWrite = false;
        if (m_Helper->WritesLater()) return true; // its outcome comes with TakeWriteOutcome
        if (!_failure.empty()) log::Info("Saving works again (after: " + _failure + ")");
        _failure.clear();
        _retryDelay = 1.0;
        return true;
    }
    NoteFailure(record);
    return false;
}

void SaveManager::NoteFailure(const SaveData& record) {
    std::string reason = m_Helper->LastError();
    if (reason.empty()) reason = "the write failed";
    // Logs only when the reason differs from the last one, so three records failing because the
    // store is not open give a single error line.
    if (reason != _failure) {
        log::Error("Saving failed: " + reason + " (first for record '" + record.TypeName() +
                   "'); progress stays in memory and saving is retried");
        _failure = reason;
    }
}

void SaveManager::TakeWriteOutcome(double unscaledNow) {
    bool anyWritten = false;
    m_Helper->TakeWriteOutcome(anyWritten, _failedRecords);
    // The failure text and the retry delay are reset only when something was written and nothing
    // failed in the same batch.
    if (_failedRecords.empty()) {
        if (anyWritten && !_failure.empty()) {
            log::Info("Saving works again (after: " + _failure + ")");
            _failure.clear();
            _retryDelay = 1.0;
        }
        return;
    }
    for (const std::string& name : _failedRecords) {
        SaveData* record = FindData(name);
        if (!record) continue;
        NoteFailure(*record);
        // Set directly rather than through SetDataChange, which would schedule the retry by its
        // one-second rule, or only set the pending mark while loading.
        record->_isDataChanged = true;
        record->_nextAutoSaveTime = unscaledNow + _retryDelay;
        record->_gameSaveDeadline = std::numeric_limits<double>::max();
    }
    _retryDelay = std::min(_retryDelay * 2, kMaxRetryDelay);
}

void SaveManager::SaveWhenClose() {
    for (auto& record : m_SaveDataDic) {
        // The hook runs before the check so that changes it makes are written in this same pass.
        record->SaveWhenClose();
        if (record->IsDataChanged() || record->HasPendingWrite()) WriteRecord(*record);
    }
    // Going to the background may be the last chance: the writes are on disk before this returns.
    if (m_Helper && m_Helper->WritesLater()) {
        m_Helper->Flush();
        TakeWriteOutcome(MyGameEntry::Time().UnscaledTime());
    }
}

void SaveManager::ReOpenGame() {
    for (auto& record : m_SaveDataDic) record->ReOpenGame();
}

void SaveManager::ClearSave() {
    if (!m_Helper) return;
    for (auto& record : m_SaveDataDic) m_Helper->ClearSave(*record);
}

// Writes first, then waits for late outcomes, and only then detaches the records, because
// TakeWriteOutcome finds failed ones by name in the list. Returns false if a write was refused or
// its later outcome was a failure.
bool SaveManager::Shutdown() {
    bool allWritten = true;
    for (auto& record : m_SaveDataDic) {
        if (record->IsDataChanged() || record->HasPendingWrite()) {
            if (WriteRecord(*record)) record->SetDataChangedFalse();
            else allWritten = false;
        }
    }
    if (m_Helper && m_Helper->WritesLater()) {
        m_Helper->Flush();
        // The time does not matter here: the records leave the list below and automatic saving is
        // turned off.
        TakeWriteOutcome(0);
        if (!_failedRecords.empty()) allWritten = false;
    }
    for (auto& record : m_SaveDataDic) {
        record->OnShutdown();
        record->_manager = nullptr;
        // Retired records stay alive so that references handed out earlier remain valid. With no
        // manager, a later SetDataChange on one only sets its pending mark.
        _retired.push_back(std::move(record));
    }
    m_SaveDataDic.clear();
    m_LoadingQueue.clear();
    m_IsAutoSave = false;
    m_IsLoaded = false;
    return allWritten;
}

} // namespace terminus
