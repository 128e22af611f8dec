#pragma once
// The host application around the game: identifiers, channel, analytics forwarding, the store page,
// the splash picture. A host may throw on any call; the game's bridge turns failures into stub values.
#include <cstdint>
#include <optional>
#include <string>

namespace terminus::host {

class IHost {
public:
    virtual ~IHost() = default;
    // The generic call: a function name and a text value (empty for queries), answering a text.
    virtual std::string CallNativeFunc(const std::string& funcName, const std::string& value) = 0;
    // Direct calls.
    virtual void OpenAppStore() = 0;
    virtual void FirebaseOnAdRevenuePaid(const std::string& adSource, const std::string& adFormat, const std::string& adUnitId,
                                         double revenue) = 0;
    virtual void FirebaseOnAdTimesReport() = 0;
    virtual int64_t FirebaseGetAdTimesCondition() = 0;
    virtual void FacebookReportAdEvent(int type) = 0;
    virtual void GoogleAdReportFromCumulative(std::optional<double> revenue) = 0;
};

} // namespace terminus::host
