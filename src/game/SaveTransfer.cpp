/*
 * Moves a whole save between the data folder's store and a JSON document, in both directions.
 * RunSaveTransfer picks the direction and turns the result into an exit code and one message.
 * ExportSave locks the folder, checks the store and its records and only then writes the file;
 * ImportSave reads and checks the document completely before it touches the folder, then locks,
 * backs up and stores. Both read records inside a temporary Context, and failures travel up as a
 * false return with the reason in an error string.
 */
#include "game/SaveTransfer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "game/DataFolder.h"
#include "game/Game.h"
#include "persistence/SaveManager.h"
#include "platform/context/Context.h"
#include "platform/json/Json.h"
#include "platform/storage/KvStore.h"
#include "platform/storage/SaveBackups.h"
#include "platform/time/Time.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

// The member `key` of an object, or null.
const json::Value* MemberOf(const json::Value& o, const char* key) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
}

std::string SavePathIn(const std::string& dir) { return (fs::path(dir) / "save.db").string(); }

std::string UtcText(int64_t utcTicks) {
    const CivilTime t = TicksToCivil(utcTicks);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// Type and size are checked before the file is opened, because opening a pipe could block and a
// device could deliver bytes without end.
bool ReadDocumentFile(const std::string& path, std::string& text, std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        error = "cannot read '" + path + "': " + (ec ? ec.message() : "no such file");
        return false;
    }
    if (!fs::is_regular_file(status)) {
        error = "'" + path + "' is not a regular file";
        return false;
    }
    const uintmax_t size = fs::file_size(path, ec);
    // Exactly 64 MiB, 67108864 bytes, still passes; one byte more is refused.
    if (ec || size > kMaxSaveDocumentBytes) {
        error = "'" + path + "' is larger than " + std::to_string(kMaxSaveDocumentBytes / (1024 * 1024)) + " MiB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read '" + path + "'";
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read '" + path + "'";
        return false;
    }
    return true;
}

// Writes `text` to `path` through "<path>.partial", flushed to the disk before the rename.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        error = "'" + path + "' is a folder";
        return false;
    }
    const std::string partial = path + ".partial";
    FILE* f = std::fopen(partial.c_str(), "wb");
    if (!f) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    // fflush hands the buffered bytes to the system and fsync waits until they are on the disk.
    // Without both, the rename below could survive a power cut while the contents did not. The
    // chain stops at the first step that fails.
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
    // errno is kept now because fclose may overwrite it.
    const int reason = errno;
    // fclose stands first in the condition so that the file is closed even when the writing
    // failed.
    if (std::fclose(f) != 0 || !written) {
        fs::remove(partial, ec);
        error = "cannot write '" + path + "': " + std::strerror(written ? errno : reason);
        return false;
    }
    // The rename replaces an existing file in one step, so a reader finds either the old document
    // or the complete new one.
    fs::rename(partial, path, ec);
    if (ec) {
        // A second error code, so that the removal does not overwrite the rename's error, which
        // the message needs.
        std::error_code ignored;
        fs::remove(partial, ignored);
        error = "cannot write '" + path + "': " + ec.message();
        return false;
    }
    return true;
}

} // namespace

// Checks run from the outside in: JSON, format, version, then the records. After a false return
// records may already hold the entries that passed, so only a true return makes the list usable.
bool ReadSaveDocument(std::string_view text, std::vector<std::pair<std::string, std::string>>& records, std::string& error) {
    records.clear();
    std::string parseError;
    const std::optional<json::Value> document = json::Parse(text, &parseError);
    if (!document) {
        error = "it is not a save export: malformed JSON (" + parseError + ")";
        return false;
    }
    const json::Value* format = MemberOf(*document, "format");
    if (!format || !format->is_string() || format->get<std::string>() != kSaveDocumentFormat) {
        error = "it is not a save export (no \"format\": \"" + std::string(kSaveDocumentFormat) + "\")";
        return false;
    }
    const json::Value* versionMember = MemberOf(*document, "version");
    if (!versionMember || !versionMember->is_number_integer()) {
        error = "it has no whole-number format \"version\"";
        return false;
    }
    const json::Value& version = *versionMember;
    if (version.get<int64_t>() != kSaveDocumentVersion) {
        error = "its format version is " + version.dump() + "; this Terminus reads version " + std::to_string(kSaveDocumentVersion);
        return false;
    }
    const json::Value* storedMember = MemberOf(*document, "records");
    if (!storedMember || !storedMember->is_object()) {
        error = "it holds no \"records\" object";
        return false;
    }
    const json::Value& stored = *storedMember;
    std::set<std::string, std::less<>> known;
    // This pass demands a record for every known type; the pass after it looks for names that no
    // type has. Together the two let through exactly the known set.
    for (const SaveRecordType& type : AllSaveRecordTypes()) {
        const std::string name(type.name);
        known.insert(name);
        const json::Value* value = MemberOf(stored, name.c_str());
        if (!value) {
            error = "record '" + name + "' is missing";
            return false;
        }
        std::unique_ptr<SaveData> record = type.create();
        bool repaired = false;
        const std::string problem = ReadStoredRecord(*record, *value, repaired);
        if (!problem.empty()) {
            error = "record '" + name + "' is damaged: " + problem;
            return false;
        }
        // The text is made from the record just read and not from the document, so values that
        // ReadStoredRecord repaired are stored in their repaired form. The repaired flag itself is
        // not looked at: a repair is no reason to refuse the file.
        records.emplace_back(name, json::Dump(record->ToJson()));
    }
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (!known.contains(it.key())) {
            error = "record '" + it.key() + "' is not one of the save's records";
            return false;
        }
    }
    return true;
}

bool ExportSave(const std::string& dataDir, const std::string& file, int64_t utcTicks, std::string& error) {
    const std::string dir = dataDir.empty() ? DefaultDataDir() : dataDir;
    const std::string savePath = SavePathIn(dir);
    std::error_code ec;
    // Asked before the lock and the store, so that a folder without a save gets this message.
    if (!fs::is_regular_file(savePath, ec)) {
        error = "there is no save in '" + dir + "' (no file '" + savePath + "')";
        return false;
    }
    DataFolderLock lock;
    if (!lock.Acquire(dir, error)) return false;
    KvStore store;
    std::string detail;
    if (!store.Open(savePath)) {
        error = "the save file cannot be read: " + store.LastError();
        return false;
    }
    if (!store.QuickCheck(detail)) {
        error = "the save file '" + savePath + "' is damaged (" + detail + "); start the game once to recover it from a backup";
        return false;
    }
    // Records are read in a fresh context, like the start reads them, so no state of a game leaks in.
    Context context;
    ContextScope scope(context);
    json::Value records = json::Value::object();
    for (const SaveRecordType& type : AllSaveRecordTypes()) {
        const std::string name(type.name);
        const std::optional<std::string> text = store.Load(name);
        if (!text) {
            // Load answers nothing both for an absent record and for a failed read; an empty
            // LastError tells that the record is simply absent.
            error = store.LastError().empty() ? "the save holds no record '" + name + "' yet (play once before exporting)"
                                              : "the save cannot be read: " + store.LastError();
            return false;
        }
        std::unique_ptr<SaveData> record = type.create();
        bool repaired = false;
        const std::string problem = ReadStoredRecordText(*record, *text, repaired);
        if (!problem.empty()) {
            error = "record '" + name + "' in the save is damaged (" + problem + "); nothing was exported";
            return false;
        }
        // The stored text itself is exported, without the repairs made to the record;
        // ReadSaveDocument makes them at the import. The result of Parse can be dereferenced
        // because ReadStoredRecordText accepted the same text above.
        records[name] = *json::Parse(*text);
    }
    json::Value document = json::Value::object();
    document["format"] = kSaveDocumentFormat;
    document["version"] = kSaveDocumentVersion;
    document["game"] = TERMINUS_VERSION;
    document["exported_utc"] = UtcText(utcTicks);
    document["records"] = std::move(records);
    return WriteFileAtomically(file, json::Dump(document) + "\n", error);
}

bool ImportSave(const std::string& dataDir, const std::string& file, int64_t utcTicks, std::string& backup, std::string& error) {
    backup.clear();
    std::string text;
    if (!ReadDocumentFile(file, text, error)) return false;
    std::vector<std::pair<std::string, std::string>> records;
    {
        // The records are checked in a Context of their own, which ends with this block before the
        // folder is touched.
        Context context;
        ContextScope scope(context);
        std::string reason;
        if (!ReadSaveDocument(text, records, reason)) {
            error = "'" + file + "' is refused: " + reason + "; the save is unchanged";
            return false;
        }
    }
    const std::string dir = dataDir.empty() ? DefaultDataDir() : dataDir;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot use the data folder '" + dir + "': " + ec.message();
        return false;
    }
    DataFolderLock lock;
    if (!lock.Acquire(dir, error)) return false;
    const std::string savePath = SavePathIn(dir);
    KvStore store;
    if (!OpenSaveFile(store, savePath, utcTicks, error)) {
        error = "cannot open the save file '" + savePath + "': " + error;
        return false;
    }
    bool holdsRecords = false;
    // Looks up the names from the document, which ReadSaveDocument has matched to the full set of
    // record types. One hit is enough for a backup, so a save with only some of the records is
    // kept too.
    for (const auto& [name, value] : records) holdsRecords = holdsRecords || store.Exists(name);
    if (holdsRecords) {
        std::string why;
        // The copy comes before SaveMany, which overwrites the old records; when it fails, the
        // import stops without having replaced them.
        backup = SaveBackups(BackupFolderFor(savePath)).Make(store, utcTicks, why);
        if (backup.empty()) {
            error = "the current save could not be backed up (" + why + "); nothing was imported";
            return false;
        }
    }
    if (!store.SaveMany(records)) {
        error = "cannot write the save: " + store.LastError() + "; the save is unchanged";
        return false;
    }
    return true;
}

int RunSaveTransfer(const std::string& dataDir, const std::string& exportPath, const std::string& importPath, int64_t utcTicks,
                    std::ostream& out, std::ostream& err) {
    // Resolved here so that the success messages can name the folder in use even when dataDir is
    // empty.
    const std::string dir = dataDir.empty() ? DefaultDataDir() : dataDir;
    std::string error;
    // An export path wins when both paths are given; without one the call is taken as an import.
    if (!exportPath.empty()) {
        if (!ExportSave(dir, exportPath, utcTicks, error)) {
            err << "terminus: " << error << "\n";
            return 1;
        }
        out << "terminus: the save of '" << dir << "' was written to '" << exportPath << "'\n";
        return 0;
    }
    std::string backup;
    if (!ImportSave(dir, importPath, utcTicks, backup, error)) {
        err << "terminus: " << error << "\n";
        return 1;
    }
    out << "terminus: '" << importPath << "' is now the save of '" << dir << "'"
        << (backup.empty() ? std::string(" (the folder held no save)") : "; the replaced save is kept as '" + backup + "'") << "\n";
    return 0;
}

} // namespace terminus
