#pragma once
// The desktop network: house ads. A load takes a moment and then fills or not (the fill rate); showing
// puts a full-screen card over the game with a countdown. A rewarded card earns its reward when the
// countdown ends; the player may close any card at any time, and a rewarded card closed early earns
// nothing. Fill rate, display failures and durations are settings, so every failure path can be tried.
// The card is a model: the renderer draws CurrentCard() and the input calls Close().
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdNetwork.h"

namespace terminus::ads {

struct DesktopAdSettings {
    bool Enabled = true;
    double FillRate = 1.0; // share of loads that fill, 0..1
    double DisplayFailureRate = 0.0; // share of shows that fail to display, 0..1
    double LoadSeconds = 1.0;
    double RewardedSeconds = 5.0; // countdown of a rewarded card
    double InterstitialSeconds = 3.0; // countdown of an interstitial card (closable at any time)
    std::vector<std::string> Titles{"Terminus"};
    // Draws in [0, 1) for fill and failures; without one every draw is 0.5.
    std::function<double()> Uniform01;
};

struct HouseAdCard {
    AdKind Kind = AdKind::Rewarded;
    std::string Title;
    double Duration = 0;
    double Remaining = 0;
    bool RewardEarned = false;
    bool CountdownDone() const { return Remaining <= 0; }
    // Whole seconds left for the countdown label.
    int SecondsLeft() const;
};

class DesktopAdNetwork : public IAdNetwork {
public:
    explicit DesktopAdNetwork(DesktopAdSettings settings = {});

    void SetListener(IAdNetworkListener* listener) override { _listener = listener; }
    void SetUserId(const std::string&) override {}
    void SetSdkKey(const std::string&) override {}
    void Initialize() override;
    void Load(AdKind kind, const std::string& unitId) override;
    bool IsReady(AdKind kind, const std::string& unitId) const override;
    void Show(AdKind kind, const std::string& unitId) override;
    void Update(double realDt) override;

    // The card on screen, or null.
    const HouseAdCard* CurrentCard() const { return _card ? &*_card : nullptr; }
    // The player's close button; false when no card shows.
    bool Close();
    bool Click();
    const DesktopAdSettings& Settings() const { return _settings; }

private:
    struct Slot {
        std::string unitId;
        bool loading = false;
        double loadLeft = 0;
        bool ready = false;
    };
    static size_t Index(AdKind kind) { return kind == AdKind::Rewarded ? 0 : 1; }
    double Draw();
    AdInfo InfoFor(AdKind kind) const;

    DesktopAdSettings _settings;
    IAdNetworkListener* _listener = nullptr;
    bool _initPending = false;
    bool _initialized = false;
    std::array<Slot, 2> _slots;
    std::optional<HouseAdCard> _card;
    bool _cardAnnounced = false;
    std::vector<std::pair<AdKind, int>> _displayFailures; // delivered at the next Update
    size_t _titleIndex = 0;
};

} // namespace terminus::ads
