#pragma once
// The save store: loads the ten records one per frame, writes a changed record one second after its
// last change, writes everything changed when the application goes to the background or shuts down.
// DefaultSaveHelper maps records to the key-value save store (MyGameEntry::Storage()).
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "persistence/SaveData.h"

namespace terminus {

class SaveManager;

// One record class: its key and a factory for an empty instance.
struct SaveRecordType {
    std::string_view name;
    std::function<std::unique_ptr<SaveData>()> create;
};

// The record classes in load order.
const std::vector<SaveRecordType>& AllSaveRecordTypes();

// The start's rule for a stored record: reads `value` (or the JSON `text`) into `record` and answers the reason it
// is damaged ("malformed JSON: ...", "not a JSON object", "it holds none of the record's members", "a
// member has the wrong type"), or empty when it reads. Values out of range are then repaired by the
// record's Validate, which sets `repaired`.
std::string ReadStoredRecord(SaveData& record, const json::Value& value, bool& repaired);
std::string ReadStoredRecordText(SaveData& record, std::string_view text, bool& repaired);

// Maps records to storage.
class ISaveHelper {
public:
    virtual ~ISaveHelper() = default;
    // Reads (or creates) the record of `type`, registers it with the manager, then calls its LoadDone.
    virtual void Load(SaveManager& saveManager, const SaveRecordType& type) = 0;
    // Writes the record; false when the write failed (nothing is lost: the caller retries).
    virtual bool Save(SaveData& saveData) = 0;
    virtual void ClearSave(SaveData& saveData) = 0;
    // The reason of the last failed write, if known, without the record's name (failures of several
    // records with one reason read the same).
    virtual std::string LastError() const { return {}; }
    // A helper whose writes complete later (on another thread): Save answers whether the write was
    // handed on, and TakeWriteOutcome tells afterwards whether any write succeeded and which records'
    // writes failed (LastError then says why). Flush waits for every write handed on.
    virtual bool WritesLater() const { return false; }
    virtual void TakeWriteOutcome(bool& anyWritten, std::vector<std::string>& failedRecords) {
        anyWritten = false;
        failedRecords.clear();
    }
    virtual void Flush() {}
};

class DefaultSaveHelper : public ISaveHelper {
public:
    // Stored text that cannot be read or is invalid is kept under "<RecordClass>.corrupt.<UTC ticks>"
    // and the record starts fresh.
    void Load(SaveManager& saveManager, const SaveRecordType& type) override;
    // Writes ToJson under the class name unless saving is switched off (debug builds only); a write
    // that is skipped that way counts as done.
    bool Save(SaveData& saveData) override;
    void ClearSave(SaveData& saveData) override;
    std::string LastError() const override { return _lastError; }
    // Writes complete later when the save store writes behind (KvStore::StartWriteBehind).
    bool WritesLater() const override;
    void TakeWriteOutcome(bool& anyWritten, std::vector<std::string>& failedRecords) override;
    void Flush() override;

private:
    std::string _lastError;
    std::string _key, _text; // the record being written, kept for their storage
    std::vector<std::pair<std::string, std::string>> _failedWrites; // kept for its storage
};

class SaveManager {
public:
    SaveManager();
    ~SaveManager();
    SaveManager(const SaveManager&) = delete;
    SaveManager& operator=(const SaveManager&) = delete;

    // Queues every record class for loading (nothing when loading or loaded).
    void LoadSave();
    // Loads one queued record, then writes every changed record whose delay (real time) or cap (game
    // time) has passed.
    void Update(double unscaledNow, double gameNow = 0);

    SaveData* FindData(std::string_view typeName) const;
    template <class T> T* FindData() const { return static_cast<T*>(FindData(T::kTypeName)); }
    // Throws std::runtime_error "Save Data Type '{0}' is not exist." when T is not registered.
    template <class T> T& GetData() const {
        if (T* p = FindData<T>()) return *p;
        ThrowMissing(T::kTypeName);
    }
    [[noreturn]] static void ThrowMissing(std::string_view typeName);

    // Registers a record (a second record of the same class replaces none: it is refused).
    bool AddSaveData(std::unique_ptr<SaveData> saveData, const SaveRecordType& type);
    void SetSaveHelper(std::unique_ptr<ISaveHelper> helper);
    ISaveHelper* Helper() const { return m_Helper.get(); }
    void SetAutoSave(bool isAutoSave) { m_IsAutoSave = isAutoSave; }

    // Every record's SaveWhenClose, then every changed record written at once (the changed flag stays).
    void SaveWhenClose();
    void ReOpenGame();
    // Deletes every loaded record's key (the records in memory stay).
    void ClearSave();
    void SaveAll() {}
    // Writes every changed record, then forgets all records and stops. False when a record could not
    // be written (SaveFailure says why).
    bool Shutdown();

    bool IsLoaded() const { return m_IsLoaded; }
    bool IsLoading() const { return !m_LoadingQueue.empty(); }
    int SaveDataCount() const { return static_cast<int>(m_SaveDataDic.size()); }
    bool IsAutoSave() const { return m_IsAutoSave; }
    // Records in load order.
    const std::vector<std::unique_ptr<SaveData>>& Records() const { return m_SaveDataDic; }

    // Writes one record now; on success clears a change remembered from loading. A failure is logged
    // once per reason (not per record or attempt) until a write succeeds again.
    bool WriteRecord(SaveData& record);

    // Why saving fails now (empty while writes succeed): what a window shows until a save works.
    const std::string& SaveFailure() const { return _failure; }
    // Content a record starts from that cannot be used (a damaged starting wallet): the start stops
    // with this message. Empty while all is well; the first fault is kept.
    const std::string& StartFault() const { return _startFault; }
    void SetStartFault(std::string message) {
        if (_startFault.empty()) _startFault = std::move(message);
    }
    // Seconds before failed records are tried again: 1, doubling after every failed round up to 30.
    double RetryDelay() const { return _retryDelay; }
    static constexpr double kMaxRetryDelay = 30.0;

private:
    void FinishLoading();
    // Reads what a helper that writes later did: failed records are written again after the retry
    // delay, and a success clears the failure.
    void TakeWriteOutcome(double unscaledNow);
    void NoteFailure(const SaveData& record);
    std::vector<std::string> _failedRecords; // kept for its storage
    std::string _failure;
    std::string _startFault;
    double _retryDelay = 1.0;

    std::unique_ptr<ISaveHelper> m_Helper;
    std::vector<std::unique_ptr<SaveData>> m_SaveDataDic;
    std::deque<const SaveRecordType*> m_LoadingQueue;
    // Records of earlier runs of the store, kept alive so references held elsewhere stay valid.
    std::vector<std::unique_ptr<SaveData>> _retired;
    bool m_IsAutoSave = false;
    bool m_IsLoaded = false;
};

} // namespace terminus
