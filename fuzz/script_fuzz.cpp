// A --script file's text.
#include <string>

#include "FuzzSupport.h"
#include "game/Script.h"

// Parses each input with a fresh player and ignores the outcome; only the shared services outlive
// a call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace terminus;
    fuzz::Services();
    ScriptPlayer player;
    std::string error;
    player.Parse(std::string(fuzz::Text(data, size)), error);
    return 0;
}
