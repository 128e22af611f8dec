#pragma once
// The player's save as one JSON document, for moving it between machines or keeping it by hand:
// {"format":"terminus-save","version":1,"game":"<version>","exported_utc":"...","records":{<class>:{...}}}
// with the ten records under their class names. Import checks every record with the readers of the
// start (ReadStoredRecord) before anything is written, and keeps the replaced save as a backup. Both
// run without a window and hold the data folder's lock like the game.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/JsonFwd.h"

namespace terminus {

inline constexpr std::string_view kSaveDocumentFormat = "terminus-save";
inline constexpr int kSaveDocumentVersion = 1;
// Larger files are refused unread.
inline constexpr uintmax_t kMaxSaveDocumentBytes = 64u * 1024 * 1024;

// Checks a document and answers the records' texts to store, in load order (each in the game's text
// form, values out of range repaired as at the start). False with the reason, naming the record.
bool ReadSaveDocument(std::string_view text, std::vector<std::pair<std::string, std::string>>& records, std::string& error);

// Writes the ten records of the save in `dataDir` (empty: the default data folder) to `file`, through a
// temporary file and a rename. A save that lacks a record or holds a damaged one is not exported.
// False with one line in `error`.
bool ExportSave(const std::string& dataDir, const std::string& file, int64_t utcTicks, std::string& error);

// Replaces the ten records of the save in `dataDir` with those of `file` in one transaction, after the
// current save was backed up (`backup`: that copy, empty when the save held nothing). A refused file
// leaves the save untouched. False with one line in `error`.
bool ImportSave(const std::string& dataDir, const std::string& file, int64_t utcTicks, std::string& backup, std::string& error);

// The command-line actions --export-save and --import-save (one of the paths is set): one line on `out`
// on success (exit 0), one on `err` on failure (exit 1).
int RunSaveTransfer(const std::string& dataDir, const std::string& exportPath, const std::string& importPath, int64_t utcTicks,
                    std::ostream& out, std::ostream& err);

} // namespace terminus
