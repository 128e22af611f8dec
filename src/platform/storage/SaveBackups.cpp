/*
 * Makes, lists, prunes and restores dated copies of a KvStore file, with the file name as the sole
 * record of a copy's age. A new copy is written under a partial name, checked, and only then
 * renamed to the form that listing accepts, so listing, pruning and restoring do not see
 * unfinished work. Pruning comes last, after the new copy has its name. Nothing is cached between
 * calls: the folder is read afresh each time.
 */
#include "platform/storage/SaveBackups.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "platform/storage/KvStore.h"
#include "platform/time/Time.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

// IsBackupName spells the prefix and suffix out again in its pattern, and NameTicks relies on
// their positions, so a change here must be made in all three places.
constexpr const char* kPrefix = "save-";
constexpr const char* kSuffix = ".db";
constexpr const char* kPartial = ".partial";
constexpr int64_t kTicksPerMilli = kTicksPerSecond / 1000;

// "save-YYYYMMDDTHHMMSS.mmmZ.db": fixed width, so the names sort in time order.
bool IsBackupName(const std::string& name) {
    static constexpr std::string_view pattern = "save-DDDDDDDDTDDDDDD.DDDZ.db";
    if (name.size() != pattern.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        // A 'D' in the pattern accepts any digit, and every other character must match exactly.
        // Only the shape is checked: month 13 passes, and CivilToTicks would roll it into the next
        // year.
        if (pattern[i] == 'D' ? (name[i] < '0' || name[i] > '9') : name[i] != pattern[i]) return false;
    }
    return true;
}

// The instant a backup name stands for (the name is known to match the pattern).
int64_t NameTicks(const std::string& name) {
    auto number = [&](size_t at, size_t digits) {
        int value = 0;
        for (size_t i = at; i < at + digits; ++i) value = value * 10 + (name[i] - '0');
        return value;
    };
    // Offsets count from the start of the name: year at 5, month 9, day 11, the 'T' at 13, hour
    // 14, minute 16, second 18, the dot at 20 and milliseconds at 21.
    return CivilToTicks(number(5, 4), number(9, 2), number(11, 2), number(14, 2), number(16, 2), number(18, 2)) +
        number(21, 3) * kTicksPerMilli;
}

} // namespace

// At least one copy is kept: with 0, the pruning loop in Make would start at index 0 and delete
// the copy just made.
SaveBackups::SaveBackups(std::string folder, size_t kept) : _folder(std::move(folder)), _kept(std::max<size_t>(kept, 1)) {}

std::string SaveBackups::FileName(int64_t utcTicks) {
    const CivilTime t = TicksToCivil(utcTicks);
    // The second modulo keeps the remainder non-negative for ticks below zero, in step with
    // TicksToCivil, which rounds down: -1 tick gives 999 ms, not 0.
    const int64_t millis = ((utcTicks % kTicksPerSecond) + kTicksPerSecond) % kTicksPerSecond / kTicksPerMilli;
    return fmt::format("{}{:04}{:02}{:02}T{:02}{:02}{:02}.{:03}Z{}", kPrefix, t.year, t.month, t.day, t.hour, t.minute, t.second, millis,
                       kSuffix);
}

std::vector<std::string> SaveBackups::List() const {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that is missing or cannot be opened gives an empty list, not an error.
    for (fs::directory_iterator it(_folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsBackupName(name) && it->is_regular_file(ec)) names.push_back(name);
    }
    // Sorting through reverse iterators leaves the greatest name, the newest, first; Make and
    // RestoreNewest both depend on this order.
    std::sort(names.rbegin(), names.rend());
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) paths.push_back((fs::path(_folder) / name).string());
    return paths;
}

std::string SaveBackups::Make(KvStore& store, int64_t utcTicks, std::string& error) {
    std::error_code ec;
    fs::create_directories(_folder, ec);
    if (ec) {
        error = "cannot make the backup folder '" + _folder + "': " + ec.message();
        return {};
    }
    // Copies of earlier runs that never got their name (a crash while copying) are ours to clear.
    for (fs::directory_iterator it(_folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > std::string_view(kPartial).size() && name.ends_with(kPartial) &&
            IsBackupName(name.substr(0, name.size() - std::string_view(kPartial).size()))) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
    // A taken stamp (two backups within a millisecond, or a clock set back) becomes the one after the
    // newest, so the newest name is always the newest copy.
    std::string name = FileName(utcTicks);
    const std::vector<std::string> existing = List();
    if (!existing.empty()) {
        const std::string newest = fs::path(existing.front()).filename().string();
        // For example, when the newest ends in 42.999Z, an equal or earlier stamp becomes 43.000Z,
        // the carry coming from the tick arithmetic.
        if (name <= newest) name = FileName(NameTicks(newest) + kTicksPerMilli);
    }
    const std::string path = (fs::path(_folder) / name).string();
    const std::string partial = path + kPartial;
    fs::remove(partial, ec);
    if (!store.BackupTo(partial)) {
        error = store.LastError();
        fs::remove(partial, ec);
        return {};
    }
    std::string detail;
    if (!KvStore::CheckFile(partial, detail)) {
        error = "the backup copy failed its integrity check (" + detail + "); the earlier backups are kept";
        fs::remove(partial, ec);
        return {};
    }
    // The rename stays within one folder, so no data is copied, and it is the step that makes the
    // copy visible to List.
    fs::rename(partial, path, ec);
    if (ec) {
        error = "cannot name the backup '" + path + "': " + ec.message();
        fs::remove(partial, ec);
        return {};
    }
    const std::vector<std::string> all = List();
    // With 7 kept and 8 listed, only index 7, the oldest, goes. A failed removal is ignored, and
    // the next successful Make tries it again.
    for (size_t i = _kept; i < all.size(); ++i) fs::remove(all[i], ec);
    return path;
}

std::string SaveBackups::RestoreNewest(const std::string& target, std::string& error) const {
    std::string tried;
    for (const std::string& backup : List()) {
        std::string detail;
        if (!KvStore::CheckFile(backup, detail)) {
            tried += (tried.empty() ? "" : "; ") + fs::path(backup).filename().string() + ": " + detail;
            continue;
        }
        const std::string temporary = target + ".restoring";
        std::error_code ec;
        // Copying one file is enough because BackupTo leaves no WAL beside it. The target is
        // replaced only by the rename, so a copy that breaks off leaves it as it was.
        fs::copy_file(backup, temporary, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::rename(temporary, target, ec);
        if (ec) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            // Only a failed check moves on to an older backup; a failed copy or rename ends the
            // search here.
            error = "cannot copy the backup '" + backup + "' to '" + target + "': " + ec.message();
            return {};
        }
        return backup;
    }
    error = tried.empty() ? "there is no backup in '" + _folder + "'" : "no backup passes its check (" + tried + ")";
    return {};
}

} // namespace terminus
