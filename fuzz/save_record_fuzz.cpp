// A stored save record's text, read by the start's rule for each record class; the first byte picks
// the class. What reads is written again as the game would.
#include "FuzzSupport.h"
#include "persistence/SaveData.h"
#include "persistence/SaveManager.h"
#include "platform/json/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace terminus;
    fuzz::Services();
    if (size < 1) return 0;
    const auto& types = AllSaveRecordTypes();
    const SaveRecordType& type = types[data[0] % types.size()];
    std::unique_ptr<SaveData> record = type.create();
    bool repaired = false;
    if (ReadStoredRecordText(*record, fuzz::Text(data + 1, size - 1), repaired).empty()) (void)json::Dump(record->ToJson());
    return 0;
}
