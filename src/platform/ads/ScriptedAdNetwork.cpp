/*
 * Replays scripted ad behaviour without a clock: Load and Show take the next scripted answer when
 * called and queue its events, and Update delivers them in order. With an empty script a load only
 * raises a pending count for CompleteLoad, and a show waits for the Emit methods. State is kept
 * per ad kind, including the unit id of the latest Load, which the events report.
 */
#include "platform/ads/ScriptedAdNetwork.h"

namespace terminus::ads {

void ScriptedAdNetwork::Initialize() {
    if (!AutoInitialize) return;
    Queue([this] {
        _initialized = true;
        if (_listener) _listener->OnSdkInitialized();
    });
}

// Info is the template: network name and revenue come from it, format and unit id are overwritten
// for the kind.
AdInfo ScriptedAdNetwork::InfoFor(AdKind kind) const {
    AdInfo info = Info;
    info.AdFormat = kind == AdKind::Rewarded ? "REWARDED" : "INTER";
    info.AdUnitIdentifier = _units[Index(kind)];
    return info;
}

void ScriptedAdNetwork::Load(AdKind kind, const std::string& unitId) {
    size_t i = Index(kind);
    ++_loadCalls[i];
    _units[i] = unitId;
    _ready[i] = false;
    if (_loadScript[i].empty()) {
        ++_pendingLoads[i];
        return;
    }
    bool loaded = _loadScript[i].front();
    _loadScript[i].pop_front();
    // The answer is fixed now but the unit id is read at delivery: two loads of one kind before an
    // Update both report the second id.
    Queue([this, kind, loaded] {
        _ready[Index(kind)] = loaded;
        if (!_listener) return;
        if (loaded) _listener->OnAdLoaded(kind, _units[Index(kind)], InfoFor(kind));
        else _listener->OnAdLoadFailed(kind, _units[Index(kind)], AdError{ErrorCode::NoFill, "no fill"});
    });
}

bool ScriptedAdNetwork::CompleteLoad(AdKind kind, bool loaded, int errorCode) {
    size_t i = Index(kind);
    if (_pendingLoads[i] == 0) return false;
    // Counted down before the callback, so a listener that loads again from it leaves the right
    // count.
    --_pendingLoads[i];
    _ready[i] = loaded;
    if (_listener) {
        if (loaded) _listener->OnAdLoaded(kind, _units[i], InfoFor(kind));
        else _listener->OnAdLoadFailed(kind, _units[i], AdError{errorCode, "scripted failure"});
    }
    return true;
}

// Appends to what is left of the script; loads already pending are not answered by it.
void ScriptedAdNetwork::ScriptLoads(AdKind kind, std::vector<bool> answers) {
    for (bool a : answers) _loadScript[Index(kind)].push_back(a);
}

void ScriptedAdNetwork::ScriptShows(AdKind kind, std::vector<ShowOutcome> outcomes) {
    for (ShowOutcome o : outcomes) _showScript[Index(kind)].push_back(o);
}

// Plays its outcome whether or not an ad is ready, and ignores the unit id passed in.
void ScriptedAdNetwork::Show(AdKind kind, const std::string& unitId) {
    size_t i = Index(kind);
    ++_showCalls[i];
    _ready[i] = false;
    if (_showScript[i].empty()) return;
    ShowOutcome outcome = _showScript[i].front();
    _showScript[i].pop_front();
    Queue([this, kind, outcome] { Play(kind, outcome); });
}

void ScriptedAdNetwork::Play(AdKind kind, ShowOutcome outcome) {
    switch (outcome) {
    case ShowOutcome::Manual: break;
    case ShowOutcome::Rewarded:
        EmitDisplayed(kind);
        // Interstitials earn nothing, so for them this outcome equals ClosedEarly.
        if (kind == AdKind::Rewarded) EmitReward();
        EmitHidden(kind);
        break;
    case ShowOutcome::RewardAfterHide:
        EmitDisplayed(kind);
        EmitHidden(kind);
        if (kind == AdKind::Rewarded) EmitReward();
        break;
    case ShowOutcome::ClosedEarly:
        EmitDisplayed(kind);
        EmitHidden(kind);
        break;
    case ShowOutcome::DisplayFailed: EmitDisplayFailed(kind); break;
    }
}

void ScriptedAdNetwork::Update(double) {
    // Events queued while delivering wait for the next Update.
    std::deque<std::function<void()>> due;
    due.swap(_queued);
    for (auto& e : due) e();
}

void ScriptedAdNetwork::EmitDisplayed(AdKind kind) {
    if (_listener) _listener->OnAdDisplayed(kind, _units[Index(kind)], InfoFor(kind));
}
void ScriptedAdNetwork::EmitDisplayFailed(AdKind kind, int errorCode) {
    if (_listener) _listener->OnAdDisplayFailed(kind, _units[Index(kind)], AdError{errorCode, "scripted display failure"});
}
void ScriptedAdNetwork::EmitHidden(AdKind kind) {
    if (_listener) _listener->OnAdHidden(kind, _units[Index(kind)], InfoFor(kind));
}
void ScriptedAdNetwork::EmitReward() {
    if (_listener) _listener->OnAdReceivedReward(_units[0], InfoFor(AdKind::Rewarded));
}
void ScriptedAdNetwork::EmitClicked(AdKind kind) {
    if (_listener) _listener->OnAdClicked(kind, _units[Index(kind)], InfoFor(kind));
}
void ScriptedAdNetwork::EmitRevenuePaid(AdKind kind) {
    if (_listener) _listener->OnAdRevenuePaid(kind, _units[Index(kind)], InfoFor(kind));
}

} // namespace terminus::ads
