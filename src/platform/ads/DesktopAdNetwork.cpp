/*
 * Simulates house ads from settings: most requests only change state, and Update turns that state
 * into listener events. Each ad kind has one slot that goes from loading to ready and is used up
 * by a show, while a single card is shared by both kinds. Update works in a fixed order:
 * initialisation, loads, failed shows, then the card. Close and Click report at once, from inside
 * the call.
 */
#include "platform/ads/DesktopAdNetwork.h"

#include <algorithm>
#include <cmath>

namespace terminus::ads {

// Rounds up, so 2.1 seconds left reads 3 and the label reaches 0 only when the countdown is done.
int HouseAdCard::SecondsLeft() const { return Remaining <= 0 ? 0 : static_cast<int>(std::ceil(Remaining)); }

DesktopAdNetwork::DesktopAdNetwork(DesktopAdSettings settings) : _settings(std::move(settings)) {}

// The fallback 0.5 fills at a fill rate of 1.0 (0.5 >= 1.0 is false) and does not fail a display
// at rate 0.
double DesktopAdNetwork::Draw() { return _settings.Uniform01 ? _settings.Uniform01() : 0.5; }

AdInfo DesktopAdNetwork::InfoFor(AdKind kind) const {
    return AdInfo{"House", kind == AdKind::Rewarded ? "REWARDED" : "INTER", _slots[Index(kind)].unitId, 0};
}

void DesktopAdNetwork::Initialize() {
    if (!_initialized) _initPending = true;
}

void DesktopAdNetwork::Load(AdKind kind, const std::string& unitId) {
    Slot& s = _slots[Index(kind)];
    s.unitId = unitId;
    s.ready = false;
    s.loading = true;
    s.loadLeft = std::max(0.0, _settings.LoadSeconds);
}

bool DesktopAdNetwork::IsReady(AdKind kind, const std::string&) const {
    return _initialized && _settings.Enabled && _slots[Index(kind)].ready;
}

void DesktopAdNetwork::Show(AdKind kind, const std::string&) {
    Slot& s = _slots[Index(kind)];
    if (!_settings.Enabled) {
        _displayFailures.emplace_back(kind, ErrorCode::Disabled);
        return;
    }
    if (!_initialized || !s.ready || _card) {
        _displayFailures.emplace_back(kind, ErrorCode::NotReady);
        return;
    }
    // The ad is spent before the draw, so a failed display needs a new Load too.
    s.ready = false;
    if (Draw() < _settings.DisplayFailureRate) {
        _displayFailures.emplace_back(kind, ErrorCode::Failure);
        return;
    }
    HouseAdCard card;
    card.Kind = kind;
    if (!_settings.Titles.empty()) card.Title = _settings.Titles[_titleIndex++ % _settings.Titles.size()];
    card.Duration = std::max(0.0, kind == AdKind::Rewarded ? _settings.RewardedSeconds : _settings.InterstitialSeconds);
    card.Remaining = card.Duration;
    _card = card;
    _cardAnnounced = false;
}

void DesktopAdNetwork::Update(double realDt) {
    if (_initPending) {
        _initPending = false;
        _initialized = true;
        if (_listener) _listener->OnSdkInitialized();
    }
    for (size_t i = 0; i < _slots.size(); ++i) {
        Slot& s = _slots[i];
        if (!s.loading) continue;
        s.loadLeft -= realDt;
        if (s.loadLeft > 0) continue;
        // Cleared before the callbacks, so a listener may call Load from them and start the slot
        // again.
        s.loading = false;
        AdKind kind = i == 0 ? AdKind::Rewarded : AdKind::Interstitial;
        AdError error;
        if (!_settings.Enabled) error = {ErrorCode::Disabled, "ads are switched off"};
        else if (!_initialized) error = {ErrorCode::NotInitialized, "not initialised"};
        else if (Draw() >= _settings.FillRate) error = {ErrorCode::NoFill, "no fill"};
        if (error.Code == 0) {
            s.ready = true;
            if (_listener) _listener->OnAdLoaded(kind, s.unitId, InfoFor(kind));
        } else if (_listener) {
            _listener->OnAdLoadFailed(kind, s.unitId, error);
        }
    }
    // Taken out first: a Show that fails inside a callback is queued for the next Update instead
    // of growing the list being walked.
    auto failures = std::move(_displayFailures);
    _displayFailures.clear();
    for (auto& [kind, code] : failures)
        if (_listener) _listener->OnAdDisplayFailed(kind, _slots[Index(kind)].unitId, AdError{code, "display failed"});
    if (_card) {
        AdKind kind = _card->Kind;
        if (!_cardAnnounced) {
            // The card counts down from the frame after it appeared.
            _cardAnnounced = true;
            if (_listener) _listener->OnAdDisplayed(kind, _slots[Index(kind)].unitId, InfoFor(kind));
            // The listener may have closed the card in the callback, so it is not touched again
            // here.
            return;
        }
        _card->Remaining = std::max(0.0, _card->Remaining - realDt);
        if (kind == AdKind::Rewarded && _card->CountdownDone() && !_card->RewardEarned) {
            // Set before the callback, which may close the card; it also keeps the reward to one
            // per card.
            _card->RewardEarned = true;
            if (_listener) _listener->OnAdReceivedReward(_slots[0].unitId, InfoFor(kind));
        }
    }
}

bool DesktopAdNetwork::Close() {
    if (!_card) return false;
    AdKind kind = _card->Kind;
    bool announced = _cardAnnounced;
    _card.reset();
    // A card closed before its first Update still reports displayed, so the listener gets that
    // event before hidden.
    if (!announced && _listener) _listener->OnAdDisplayed(kind, _slots[Index(kind)].unitId, InfoFor(kind));
    if (_listener) _listener->OnAdHidden(kind, _slots[Index(kind)].unitId, InfoFor(kind));
    return true;
}

bool DesktopAdNetwork::Click() {
    if (!_card) return false;
    if (_listener) _listener->OnAdClicked(_card->Kind, _slots[Index(_card->Kind)].unitId, InfoFor(_card->Kind));
    return true;
}

} // namespace terminus::ads
