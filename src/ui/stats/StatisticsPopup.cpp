/*
 * Draws the play statistics as a bar chart with three tabs: coins stacked by source, passengers
 * boarded and angry, and income per second. A tab click or an opening goes through Show, which
 * stores the chart in _chart and calls Redraw; a language change while the popup is open calls
 * Redraw directly. Redraw reads the hours from PlayStatistics, sorts them into columns, picks the
 * axis top from the tallest bar and then places the bars as fractions of it. Bar objects that do
 * not exist yet are created on the way and reused later.
 */
#include "ui/stats/StatisticsPopup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "config/TextManager.h"
#include "core/Events.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/RectTransform.h"
#include "ui/stats/PlayStatistics.h"
#include "util/GlobalTools.h"

namespace terminus {

namespace {

// Tabs and captions are indexed by the number of the Chart value, so both tables must keep the
// order of that enum.
constexpr const char* kTabs[] = {"Content/Body/Tabs/TabCoins", "Content/Body/Tabs/TabPassengers", "Content/Body/Tabs/TabIncome"};
constexpr const char* kCaptions[] = {"统计_金币说明", "统计_旅客说明", "统计_收入说明"};
constexpr const char* kLegendItems[] = {"Content/Body/Legend/Item0", "Content/Body/Legend/Item1", "Content/Body/Legend/Item2",
                                        "Content/Body/Legend/Item3", "Content/Body/Legend/Item4"};
constexpr const char* kLegendTexts[] = {"Content/Body/Legend/Item0/Text", "Content/Body/Legend/Item1/Text",
                                        "Content/Body/Legend/Item2/Text", "Content/Body/Legend/Item3/Text",
                                        "Content/Body/Legend/Item4/Text"};
constexpr const char* kLegendSwatches[] = {"Content/Body/Legend/Item0/Swatch", "Content/Body/Legend/Item1/Swatch",
                                           "Content/Body/Legend/Item2/Swatch", "Content/Body/Legend/Item3/Swatch",
                                           "Content/Body/Legend/Item4/Swatch"};
// Names and colours are indexed like StatsHour::coins, so their order has to follow IncomeSource.
constexpr const char* kSourceKeys[] = {"统计_安检", "统计_超市", "统计_车票", "统计_商店", "统计_维修"};
const Color kSourceColors[] = {Color::FromHex("#5B8DEF").value(), Color::FromHex("#F2A93B").value(), Color::FromHex("#4CBB62").value(),
                               Color::FromHex("#E05AA0").value(), Color::FromHex("#8A7FA8").value()};
const Color kBoarded = Color::FromHex("#4CBB62").value(), kAngry = Color::FromHex("#E55A5A").value(),
            kIncome = Color::FromHex("#5B8DEF").value(), kTabOn = Color::FromHex("#4A8FE0").value(),
            kTabOff = Color::FromHex("#B3B9C4").value();

// The first of 1, 2, 2.5 or 5 times a power of ten at or above `v` (the axis top).
double NiceTop(double v) {
    // Zero, negative and NaN give 1, so the result can be divided by. 37 has p = 10 and gives 50;
    // 230 has p = 100 and gives 250. The tiny factor in the loop keeps a rounding error from
    // lifting an exact 200 to 250.
    if (!(v > 0)) return 1;
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (v <= m * p * 1.0000001) return m * p;
    return 10 * p;
}

// Below 1000 three significant digits are kept, so 12.5 stays 12.5; larger values take the game's
// number format.
std::string AxisText(double v) { return v >= 1000 ? GlobalTools::serializeNumber(static_cast<float>(v)) : fmt::format("{:.3g}", v); }

// A rectangle placed by anchors inside its parent: x and y from 0 to 1.
void Place(SceneObject& o, float x0, float y0, float x1, float y1) {
    // With size and offset at zero the anchors alone set the rectangle, so it follows its parent's
    // size. The object must already have a RectTransform.
    auto* rt = o.GetComponent<RectTransform>();
    rt->SetAnchors({x0, y0}, {x1, y1});
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
}

} // namespace

void UIPopup_Statistics::OnInit(int serialId, const std::string& uiFormAssetName, terminus::UIGroup& uiGroup, const UserData& userData) {
    UIPopupBase::OnInit(serialId, uiFormAssetName, uiGroup, userData);
    for (int i = 0; i < 3; ++i) BindClick(kTabs[i], [this, i] { Show(static_cast<Chart>(i)); });
    BindClick("Content/BtnClose", [this] { CloseSelf(); });
    // Added once; an opening redraws in the language of the moment.
    EventManager::Get().OnChangeLanguage.AddEventHandler(this, [this] {
        if (_open) Redraw();
    });
}

// _chart is kept between openings, so the tab chosen last comes back.
void UIPopup_Statistics::OnOpen(const UserData& userData) {
    UIPopupBase::OnOpen(userData);
    _open = true;
    Show(_chart);
}

void UIPopup_Statistics::OnClose(bool isShutdown, const UserData& userData) {
    _open = false;
    UIPopupBase::OnClose(isShutdown, userData);
}

void UIPopup_Statistics::OnDestroy() {
    if (Context* ctx = Context::TryCurrent())
        if (EventManager* events = ctx->Find<EventManager>()) events->OnChangeLanguage.RemoveEventHandler(this);
    UIPopupBase::OnDestroy();
}

// Redraws even when the tab is already shown, which brings in samples taken since.
void UIPopup_Statistics::Show(Chart chart) {
    _chart = chart;
    Redraw();
}

void UIPopup_Statistics::Redraw() {
    const TextManager& texts = TextManager::instance();
    const int shown = static_cast<int>(_chart);
    for (int i = 0; i < 3; ++i)
        if (Image* tab = Find<Image>(kTabs[i])) tab->SetColor(i == shown ? kTabOn : kTabOff);
    // The caption, axis start and legend names depend on the tab and language alone, so they are
    // written only when one of these changed.
    const bool newTexts = _shownTexts.Changed(shown, ShownLanguage());
    if (newTexts) {
        SetText("Content/Body/Caption", texts.GetText(kCaptions[shown]));
        SetText("Content/Body/XStart", texts.GetTextFormat("统计_小时前", kHours));
    }

    // The last 24 play hours, the current one at the right.
    const std::deque<StatsHour>& hours = PlayStatistics::Get().Hours();
    // Columns go by hour number, not by position in the deque. With 24 columns and last = 30, hour
    // 7 lands in column 0 and hour 30 in column 23; with last = 5, hours 0 to 5 fill columns 18 to
    // 23. Hours without a record stay null.
    const int64_t last = hours.empty() ? 0 : hours.back().hour;
    std::array<const StatsHour*, kHours> column{};
    for (const StatsHour& h : hours)
        if (h.hour > last - kHours) column[static_cast<size_t>(h.hour - (last - kHours + 1))] = &h;

    // Stacked parts of each bar: (value, colour).
    const size_t parts = _chart == Chart::Coins ? 5 : _chart == Chart::Passengers ? 2 : 1;
    std::array<std::array<double, 5>, kHours> stack{};
    double top = 0;
    for (size_t i = 0; i < kHours; ++i) {
        const StatsHour* h = column[i];
        if (!h) continue;
        if (_chart == Chart::Coins)
            for (size_t k = 0; k < 5; ++k) stack[i][k] = h->coins[k];
        else if (_chart == Chart::Passengers) stack[i][0] = h->boarded, stack[i][1] = h->angry;
        else stack[i][0] = h->IncomePerSecond();
        // Adding up five parts is right for any chart, as the unused ones are zero.
        double sum = 0;
        for (double v : stack[i]) sum += v;
        _values[i] = sum;
        top = std::max(top, sum);
    }
    // Columns without a record were skipped above and could still hold a value from an earlier
    // drawing.
    for (size_t i = 0; i < kHours; ++i)
        if (!column[i]) _values[i] = 0;
    _axisMax = NiceTop(top);
    if (_shownAxis.Changed(_axisMax)) {
        SetText("Content/Body/Chart/YMax", AxisText(_axisMax));
        SetText("Content/Body/Chart/YMid", AxisText(_axisMax / 2));
    }
    SetActive("Content/Body/Chart/Empty", top <= 0);

    auto colorOf = [&](size_t k) {
        if (_chart == Chart::Coins) return kSourceColors[k];
        if (_chart == Chart::Passengers) return k == 0 ? kBoarded : kAngry;
        return kIncome;
    };
    SceneObject* bars = FindObject("Content/Body/Chart/Plot/Bars");
    if (!bars) return;
    SceneWorld& world = SceneWorld::Current();
    for (size_t i = 0; i < kHours; ++i) {
        // A bar or part is looked up by its index and created when missing, so later redraws reuse
        // the same objects.
        SceneObject* bar = bars->Child(i);
        if (!bar) {
            bar = &world.CreateObject(fmt::format("Bar{}", i), bars);
            bar->SetLayer("UI");
            bar->AddComponent<RectTransform>();
        }
        // Leaves 15 percent of the column free on either side, so the bar takes up the middle 70
        // percent.
        const float x0 = (static_cast<float>(i) + 0.15f) / kHours, x1 = (static_cast<float>(i) + 0.85f) / kHours;
        Place(*bar, x0, 0, x1, 1);
        double base = 0;
        for (size_t k = 0; k < 5; ++k) {
            SceneObject* part = bar->Child(k);
            if (!part) {
                part = &world.CreateObject(fmt::format("Part{}", k), bar);
                part->SetLayer("UI");
                part->AddComponent<RectTransform>();
                // Keeps the bar parts from catching clicks.
                part->AddComponent<Image>().SetRaycastTarget(false);
            }
            // Parts the current chart does not use get 0 and are hidden, which clears what another
            // tab left there.
            const double v = k < parts ? stack[i][k] : 0;
            part->SetActive(v > 0);
            if (v <= 0) continue;
            // Each part starts where the last one ended: with an axis of 50, values 10 and 20 fill
            // 0 to 0.2 and 0.2 to 0.6 of the height.
            Place(*part, 0, static_cast<float>(base / _axisMax), 1, static_cast<float>((base + v) / _axisMax));
            part->GetComponent<Image>()->SetColor(colorOf(k));
            base += v;
        }
    }
    // The legend names the parts of the chart shown.
    for (size_t k = 0; k < 5; ++k) {
        // The income chart has a single colour and needs no legend.
        const bool used = k < parts && _chart != Chart::Income;
        SetActive(kLegendItems[k], used);
        if (!used) continue;
        if (newTexts) SetText(kLegendTexts[k], texts.GetText(_chart == Chart::Coins ? kSourceKeys[k] : k == 0 ? "统计_登车" : "统计_生气"));
        if (Image* swatch = Find<Image>(kLegendSwatches[k])) swatch->SetColor(colorOf(k));
    }
}

void RegisterStatisticsForms(ComponentRegistry& registry) { registry.Register<UIPopup_Statistics>(UIPopup_Statistics::kFormName); }

} // namespace terminus
