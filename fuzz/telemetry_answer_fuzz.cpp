// The telemetry server's answer bodies: the heartbeat's and the online settings'; the first byte
// picks which.
#include "FuzzSupport.h"
#include "services/NetworkManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace terminus;
    fuzz::Services();
    if (size < 1) return 0;
    NetworkManager& network = NetworkManager::GetInstance();
    const std::string_view body = fuzz::Text(data + 1, size - 1);
    if (data[0] % 2 == 0) network.HandleHeartAnswer(body);
    else network.HandleOnlineKvAnswer(body);
    return 0;
}
