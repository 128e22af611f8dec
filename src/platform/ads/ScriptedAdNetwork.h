#pragma once
// A network for tests that answers as told. Loads are answered from a per-kind script (queued answers
// delivered at the next Update) or, when the script is empty, stay pending until CompleteLoad. Shows
// play a scripted outcome at the next Update, or wait for the test to drive the events by hand.
#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ads/AdNetwork.h"

namespace terminus::ads {

class ScriptedAdNetwork : public IAdNetwork {
public:
    enum class ShowOutcome {
        Manual, // nothing happens until the test emits events
        Rewarded, // displayed, reward, hidden
        RewardAfterHide, // displayed, hidden, reward (the reward arrives late)
        ClosedEarly, // displayed, hidden, no reward
        DisplayFailed, // display failed
    };

    void SetListener(IAdNetworkListener* listener) override { _listener = listener; }
    void SetUserId(const std::string& userId) override { UserId = userId; }
    void SetSdkKey(const std::string& sdkKey) override { SdkKey = sdkKey; }
    void Initialize() override;
    void Load(AdKind kind, const std::string& unitId) override;
    bool IsReady(AdKind kind, const std::string& unitId) const override { return _ready[Index(kind)]; }
    void Show(AdKind kind, const std::string& unitId) override;
    void Update(double realDt) override;

    // Script: the next loads of `kind` answer these (true: loaded) at the following Update.
    void ScriptLoads(AdKind kind, std::vector<bool> answers);
    // The next shows of `kind` play these outcomes.
    void ScriptShows(AdKind kind, std::vector<ShowOutcome> outcomes);
    // Answers the oldest load of `kind` that has no scripted answer; false when none is pending.
    bool CompleteLoad(AdKind kind, bool loaded, int errorCode = ErrorCode::NoFill);
    int PendingLoads(AdKind kind) const { return _pendingLoads[Index(kind)]; }
    void SetReady(AdKind kind, bool ready) { _ready[Index(kind)] = ready; }

    // Events by hand, delivered at once.
    void EmitDisplayed(AdKind kind);
    void EmitDisplayFailed(AdKind kind, int errorCode = ErrorCode::Failure);
    void EmitHidden(AdKind kind);
    void EmitReward();
    void EmitClicked(AdKind kind);
    void EmitRevenuePaid(AdKind kind);

    int LoadCalls(AdKind kind) const { return _loadCalls[Index(kind)]; }
    int ShowCalls(AdKind kind) const { return _showCalls[Index(kind)]; }
    bool Initialized() const { return _initialized; }

    std::string UserId;
    std::string SdkKey;
    AdInfo Info{"Scripted", "REWARDED", "", 0.01};
    bool AutoInitialize = true; // Initialize answers at the next Update

private:
    static size_t Index(AdKind kind) { return kind == AdKind::Rewarded ? 0 : 1; }
    AdInfo InfoFor(AdKind kind) const;
    void Queue(std::function<void()> event) { _queued.push_back(std::move(event)); }
    void Play(AdKind kind, ShowOutcome outcome);

    IAdNetworkListener* _listener = nullptr;
    std::array<std::string, 2> _units;
    std::array<bool, 2> _ready{};
    std::array<int, 2> _pendingLoads{};
    std::array<int, 2> _loadCalls{};
    std::array<int, 2> _showCalls{};
    std::array<std::deque<bool>, 2> _loadScript;
    std::array<std::deque<ShowOutcome>, 2> _showScript;
    std::deque<std::function<void()>> _queued;
    bool _initialized = false;
};

} // namespace terminus::ads
