#pragma once
// The statistics popup: one of three charts of the last 24 hours of play (coins by source, passengers
// boarded and angry, income per second), as bars per hour drawn with the toolkit's images, with axes
// and labels in the player's language.
#include <array>
#include <string>

#include "ui/ShownFrom.h"
#include "ui/UIBase.h"

namespace terminus {

class ComponentRegistry;

class UIPopup_Statistics : public UIPopupBase {
public:
    static constexpr const char* kFormName = "UIPopup_Statistics";
    static constexpr int kHours = 24;
    enum class Chart { Coins = 0, Passengers = 1, Income = 2 };

    void OnInit(int serialId, const std::string& uiFormAssetName, terminus::UIGroup& uiGroup, const UserData& userData) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;
    void OnDestroy() override;

    Chart Shown() const { return _chart; }
    void Show(Chart chart);
    // The top of the value axis of the chart shown, and the value of bar `hour` (0 the oldest of the
    // 24, 23 the current hour), for tests and tools.
    double AxisMax() const { return _axisMax; }
    double BarValue(int hour) const { return _values[static_cast<size_t>(hour)]; }

private:
    void Redraw();
    std::array<double, kHours> _values{};
    double _axisMax = 0;
    Chart _chart = Chart::Coins;
    bool _open = false;
    // What the texts were written from (chart and language; the axis top), so that a redraw formats
    // only what changed.
    ShownFrom<int, int> _shownTexts;
    ShownFrom<double> _shownAxis;
};

void RegisterStatisticsForms(ComponentRegistry& registry);

} // namespace terminus
