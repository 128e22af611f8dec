#pragma once
// Shared pieces of the station world: lists of scene references authored in data, the user of an
// item (an agent), and the seams through which the world reaches presentation, navigation, the guide
// and model loading without depending on those layers.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/GuideId.h"
#include "core/Enums.h"
#include "platform/json/Json.h"
#include "platform/pool/Recycler.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/SceneTemplate.h"

namespace terminus {

// Scene layers whose colliders take world taps (InputSystem's world mask): rooms, the reception and
// income marks; vehicle models; manager characters.
inline constexpr const char* kBuildingsLayer = "Buildings";
inline constexpr const char* kVehiclesLayer = "Vehicles";
inline constexpr const char* kRolesLayer = "Roles";

class Context;

// A list of references authored as [{"ref": "path"}, ...]. The paths are kept when the field is set and
// resolved from the owner's object once the tree is placed (Resolve, called from Awake), so they may
// point anywhere in the same scene or template. Elements that find nothing (or lack the wanted
// component) are logged as content errors and skipped.
template <class T> class RefList {
public:
    bool SetPaths(const json::Value& v) {
        if (!v.is_array()) return false;
        std::vector<std::string> paths;
        for (auto& e : v) {
            if (!e.is_object() || e.size() != 1 || !e.contains("ref") || !e["ref"].is_string()) return false;
            paths.push_back(e["ref"].get<std::string>());
        }
        _paths = std::move(paths);
        _resolved = false;
        return true;
    }
    void Resolve(const SceneObject& owner, const std::string& fieldName);
    // Direct assignment (code-built scenes and tests).
    void Set(std::vector<T*> items) {
        _items.clear();
        for (T* t : items) _items.emplace_back(t);
        _paths.clear();
        _resolved = true;
    }
    void Add(T* item) {
        _items.emplace_back(item);
        _resolved = true;
    }
    // Live targets in order (dead ones are left out).
    std::vector<T*> Items() const {
        std::vector<T*> out;
        out.reserve(_items.size());
        for (auto& h : _items)
            if (T* t = h.Get()) out.push_back(t);
        return out;
    }
    // The element at idx (nullptr when past the end or dead).
    T* At(size_t idx) const { return idx < _items.size() ? _items[idx].Get() : nullptr; }
    size_t Size() const { return _items.size(); }
    bool Empty() const { return _items.empty(); }

private:
    std::vector<std::string> _paths;
    std::vector<ObjectHandle<T>> _items;
    bool _resolved = true;
};

void LogContentError(const std::string& message);

template <class T> void RefList<T>::Resolve(const SceneObject& owner, const std::string& fieldName) {
    if (_resolved) return;
    _resolved = true;
    _items.clear();
    for (auto& p : _paths) {
        SceneObject* target = owner.Resolve(p);
        T* t = nullptr;
        if (target) {
            if constexpr (std::is_same_v<T, SceneObject>) t = target;
            else t = target->GetComponent<T>();
        }
        if (!t) {
            LogContentError("Reference '" + p + "' of '" + fieldName + "' on '" + owner.Path() + "' finds nothing usable.");
            continue;
        }
        _items.emplace_back(t);
    }
}

// The user of an item: an agent. Items keep users through UserRef, which turns empty when the agent
// object dies, so no item holds a dangling agent.
class ItemUser {
public:
    ItemUser() : _alive(std::allocate_shared<ItemUser*>(pool::RecyclingAllocator<ItemUser*>(), this)) {}
    ItemUser(const ItemUser&) = delete;
    ItemUser& operator=(const ItemUser&) = delete;
    virtual ~ItemUser() { *_alive = nullptr; }
    // The last position the agent was told to move to.
    virtual Vec3 Destination() const = 0;
    // Walking to an item's use point to use it (passengers).
    virtual bool IsReadyUseItem() const { return false; }
    // Coins the agent paid at an item (a ticket, a check, goods).
    virtual void AddPaid(float coins) {}
    // Shared with the references (it outlives the agent while they do), so a check is a plain read.
    std::shared_ptr<ItemUser* const> Token() const { return _alive; }

private:
    std::shared_ptr<ItemUser*> _alive;
};

class UserRef {
public:
    UserRef() = default;
    UserRef(ItemUser* u) : _raw(u), _token(u ? u->Token() : nullptr) {}
    ItemUser* Get() const { return _raw && _token && *_token ? _raw : nullptr; }
    bool Is(const ItemUser* u) const { return u && Get() == u; }
    explicit operator bool() const { return Get() != nullptr; }

private:
    ItemUser* _raw = nullptr;
    std::shared_ptr<ItemUser* const> _token;
};

class SceneObject;
class ItemBase;

// The doors from the world to the layers above it. Each is optional: an empty hook does nothing (the
// headless simulation runs without presentation). Installed by the presentation, camera, audio and
// guide layers; held by the context.
struct WorldHooks {
    static WorldHooks& Get();
    // Builds the hooks, filled with their defaults, in the context; at start-up.
    static void Build(Context& ctx);

    // Overlays (HUD): "+N" label at a point; countdown label of a scaffold (create/update/free by key).
    std::function<void(const Vec3& at, const std::string& text)> ShowAddNum;
    std::function<void(const void* key, SceneObject* anchor, int leftTime)> ShowBuildLeftTime; // leftTime <= 0 frees
    // Ticket counter label "{count}/{max}" keyed by the queue; empty text frees it.
    std::function<void(const void* key, const Vec3& at, const std::string& text)> SetQueueLabel;
    // Effects and sounds.
    std::function<void(std::string_view particle, const Vec3& at, float startDelay)> PlaySiteParticle;
    std::function<void(std::string_view sound, const Vec3& at)> PlaySound; // positional one-shot
    std::function<void(const void* key, const std::string& sound, const Vec3& at, bool play)> HoldLoopSound; // start/stop a held loop
    // Camera: move to a point, then run `then` when arrived.
    std::function<void(const Vec3& point, std::function<void()> then)> CameraFocus;
    // Animation of an object by state name (barrier gate).
    std::function<void(SceneObject& obj, const std::string& state)> PlayAnimation;
    // Text of a 3D label.
    std::function<void(SceneObject& obj, const std::string& text)> SetLabelText;
    // Guide: whether one runs, and which.
    std::function<bool()> IsGuideRunning;
    std::function<GuideId()> RunningGuide;
    // Opens a panel by form name with the room id (0: no argument).
    std::function<void(const std::string& form, int roomId)> OpenForm;
    // Asynchronous model load: `done` receives the template (nullptr on failure) on a later frame.
    std::function<void(const std::string& assetName, std::function<void(std::shared_ptr<const SceneTemplate>)> done)> LoadModel;
    // Vehicle overlays, keyed by the vehicle. The waiting ring at the anchor: progress 0..1 creates or
    // refreshes it, a negative progress frees it.
    std::function<void(const void* key, SceneObject* anchor, float progress)> ShowVehicleCountdown;
    // The boarded count "{n}/{seats}" at the anchor; empty text frees it.
    std::function<void(const void* key, SceneObject* anchor, const std::string& text)> SetGetInPeopleLabel;
    // The repair label of a broken vehicle, kept under the vehicle: runs `repairOk` when the player
    // completes the repair, then takes the vehicle off the repair list (BuildingUtils::RemoveRepairItem)
    // and frees itself. FreeRepairTip frees it when the breakdown ends otherwise (a repair that did not
    // come from the label, the vehicle gone); a label that completed frees itself as before.
    std::function<void(ItemBase& vehicle, SceneObject* anchor, std::function<void()> repairOk)> ShowRepairTip;
    std::function<void(ItemBase& vehicle)> FreeRepairTip;
    // Synchronous load of a built-in model template (train parts); nullptr when there is none.
    std::function<std::shared_ptr<const SceneTemplate>(const std::string& assetName)> LoadModelNow;
    // Asks the ad service for an interstitial ad.
    std::function<void()> ShowInterstitialAd;
    // Navigation: activate graph index, and re-apply the navigation cuts.
    std::function<void(int graphIndex)> SetNavGraph;
    std::function<void()> RefreshNavCuts;
};

} // namespace terminus
