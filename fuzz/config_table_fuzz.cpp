// A content table's text (with the field texts inside it), or the starting wallet; the first byte
// picks which.
#include <map>
#include <string>

#include "FuzzSupport.h"
#include "config/ConfigTables.h"
#include "config/StartingWallet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace terminus;
    fuzz::Services();
    if (size < 1) return 0;
    const auto& types = AllConfigTableTypes();
    const size_t pick = data[0] % (types.size() + 1);
    const std::string_view text = fuzz::Text(data + 1, size - 1);
    std::string error;
    if (pick == types.size()) {
        std::map<int, float> amounts;
        ReadStartingWallet(text, amounts, error);
        return 0;
    }
    std::unique_ptr<ConfigData> table = types[pick].create();
    table->LoadConfig(text, &error);
    return 0;
}
