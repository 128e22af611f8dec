#pragma once
// Rooms: the world object of one building. A room owns the items that are its direct children (in
// child order: the indices used for security machines and parking bays), reads its level from the
// economy, swaps its model with its grade, shows the construction scaffold with a countdown, re-grades
// its items on upgrade events, and opens the building's panel when tapped.
#include <memory>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "core/MonoSingleton.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/SceneTemplate.h"
#include "world/WorldSupport.h"

namespace terminus {

class ItemBase;
class ItemQueue;
class ItemNormal;
class Selectable;
class TransportBuildingDataItem;

class RoomBase : public Component {
public:
    // ---- scene fields ----
    bool isNeedReplace = false;
    EnumRoomID id = EnumRoomID::None;
    ObjectHandle<SceneObject> placePoint;
    ObjectHandle<SceneObject> replaceObj;
    ObjectHandle<SceneObject> buildMarkObj;
    RefList<SceneObject> unlockedShowObjs;
    ObjectHandle<SceneObject> buildingObj;
    std::string tempModelName;
    ObjectHandle<SceneObject> focusPoint;

    int Level = 0;
    int Grade = 0;

    EnumRoomID ID() const { return id; }
    // The economy object of a transport building (looked up each time; nullptr for other rooms).
    TransportBuildingDataItem* GetTransportBuildingDataItem() const;

    void Enter() { ++_wishEnterCount; }
    void Leave() { --_wishEnterCount; }
    int WishEnterCount() const { return _wishEnterCount; }

    const std::vector<ObjectHandle<ItemBase>>& ItemHandles() const { return _items; }
    int ItemCount() const { return static_cast<int>(_items.size()); }
    // The item at idx; nullptr with the error "没有找到该物品 : {idx}" when there is none.
    ItemBase* GetItem(int idx) const;
    ItemQueue* GetTicketOfficeQueue() const;
    bool GetIdleItemInOrder(ItemUser* agent, EnumItemID targetId, ItemBase*& item) const;
    ItemBase* GetIdleItemInRandom(ItemUser* agent, EnumItemID id) const;
    Vec3 GetCameraFocusPoint() const;
    SceneObject* GetCameraFocus() const;

    void OpenBuildingPopup();
    // Loads the room model of `grade`; only the reply to the newest request is installed.
    void LoadRoomModel(int grade);
    virtual void LoadRoomSuccessCallback(const std::string& assetName, std::shared_ptr<const SceneTemplate> asset);
    void OnUpdateUnlockedShowObjs();
    void OnBuildingLeftTime(int roomId, int itemId, int leftTime);
    bool IsInitialized() const { return _initialized; }

    virtual void InitData();
    virtual void OnSelectUp();
    virtual void OnBuildingUnlock(EnumRoomID room) {}
    virtual void OnUpgradeRoom();
    virtual void OnUpgradeItem(int itemId);

    // Collects the items, registers the room, takes its taps and subscribes its events; safe to call
    // again.
    void EnsureRegistered();
    // The tap detector (on the room's object, made when the scene gives none).
    Selectable* TapDetector() const { return _selectable.Get(); }

protected:
    void Awake() override { EnsureRegistered(); }
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;
    virtual void OnRegistered() {}
    virtual void OnUnregister() {}
    std::string RoomName() const;

    std::string _modelName;
    int _wishEnterCount = 0;
    std::vector<ObjectHandle<ItemBase>> _items;
    bool _hammerHeld = false;
    bool _hudShown = false;

private:
    bool _registered = false;
    bool _initialized = false;
    unsigned _modelGeneration = 0;
    ObjectHandle<Selectable> _selectable;
};

class RoomMultiTransport : public RoomBase {
public:
    ObjectHandle<ItemQueue> ticketQueue;
    RefList<ItemQueue> platformQueues;
    RefList<ItemNormal> transportationItems;
    ObjectHandle<SceneObject> buildingName;

    void InitData() override;
    void OnUpgradeRoom() override;
    void OnUpgradeItem(int itemId) override;
    // A built platform has a free place.
    bool IsExistEmptyPlatform() const;
    void OnUpdateAllItems(bool isNewGrade);
    void OnUpdateTexts();

protected:
    void OnRegistered() override;
    void OnUnregister() override;

private:
    void UpdateVehiclesData();
    void SetPlatformRewards();
};

class RoomLvOneByOne : public RoomBase {
public:
    ObjectHandle<ItemBase> checkerItem;
    RefList<ItemBase> canUpgradeItems;
    ObjectHandle<SceneObject> incomeMark;

    void InitData() override;
    void OnBuildingUnlock(EnumRoomID room) override;
    void OnUpgradeRoom() override;
    void OnUpgradeItem(int itemId) override;
    void OnUpdateRoomModel();
    void OnUpdateAllItems();
    void OnUpdateUnclaimedIncome(EnumRoomID room);

protected:
    void OnRegistered() override;
    void OnUnregister() override;
    void LoadRoomSuccessCallback(const std::string& assetName, std::shared_ptr<const SceneTemplate> asset) override;

private:
    void GradeSecurityItem(int machineId);
};

class RoomLvAll : public RoomBase {
public:
    int initLv = 1;
    int tempMaxLv = 1;
    void InitData() override;
    int GetGrade() const { return _lv; }
    void Upgrade();

private:
    int _lv = 0, _maxLv = 0, _grade = 0;
};

// The station's reception desk: a tap opens the administration view.
class Reception : public MonoSingletonAuto<Reception> {
public:
    ObjectHandle<SceneObject> tip;
    void OnSelectUp();
    void SetTipState(bool isShow);
    Selectable* TapDetector() const { return _selectable.Get(); }

    void Init() override;

protected:
    void OnDestroy() override;

private:
    ObjectHandle<Selectable> _selectable;
};

} // namespace terminus
