#pragma once
// A counter with a waiting line: one agent uses it while the others stand on fixed points, head first.
// It may wait for another item of its room (WaitForUse::Item) or for a vehicle at the platform
// (WaitForUse::Transportation).
#include <string>
#include <vector>

#include "world/ItemNormal.h"

namespace terminus {

enum class WaitForUse : int { None = 0, Item = 1, Transportation = 2 };

// What a platform asks of the vehicle serving it (implemented by the vehicles).
class IPlatformVehicle {
public:
    virtual ~IPlatformVehicle() = default;
    // Built, waiting at the platform, seats left, not broken down.
    virtual bool IsCanOnPassenger() const = 0;
    virtual void AddPassenger() = 0;
    // Re-reads capacity and interval from the economy.
    virtual void OnUpdateItemsData() {}
};

class ItemQueue : public ItemNormal {
public:
    // ---- scene fields ----
    ObjectHandle<SceneObject> queueParent;
    float queueInterval = 1;
    int queueCount = 0;
    WaitForUse waitForUse = WaitForUse::None;
    EnumItemID waitForItemID = EnumItemID::None;
    bool isTicketOffice = false;
    ObjectHandle<SceneObject> platformModel;
    bool isCanChangeMaxLength = false;

    int curMaxQueueLength = 0;

    // Standing points from line corners: the first corner, then floor(|q - p| / interval) evenly spaced
    // points on every next segment (ending on its corner).
    static std::vector<Vec3> BuildQueuePoints(const std::vector<Vec3>& corners, float interval);

    void SetGrade(int grade, bool isNewGrade) override;
    void OnUpdateMaxQueueLength();
    void SetMaxQueueLength(int maxLength);
    int GetQueueCount() const;
    bool IsQueueFull() const;
    int GetLeftEmptyQueueCount() const;
    bool IsCanQueue(ItemUser* obj) const;
    Vec3 GetLastQueuePoint() const;
    // Joins the line; returns the agent's standing point (zero when it already stands in line).
    Vec3 AddQueueRole(ItemUser* role);
    void RemoveQueueRole(ItemUser* role);
    bool IsFirstQueue(ItemUser* role) const;
    // The standing point at the agent's place in line (zero when not in line).
    Vec3 GetQueuePos(ItemUser* role) const;
    bool IsInQueue(ItemUser* role) const;
    int QueueRoleCount() const;
    // The vehicle now serving this platform; it must implement IPlatformVehicle.
    void RegisterTransportation(ItemBase* vehicle);
    ItemBase* RegisteredTransportation() const { return _itemTransportation.Get(); }
    bool IsCanUse(ItemUser* entity) override;
    void EndUseItem(ItemUser* role) override;
    float GetUseReward() override;
    bool IsHaveObjReadyUse() const;
    void PlayUpgradeEffect();
    SceneObject* GetUsePoint() const { return usedPoint.Get(); }
    bool IsWaitingUse() const { return waitForUse != WaitForUse::None; }
    bool IsWishUsed() const override;
    const std::vector<Vec3>& QueuePoints() const { return _queuePoints; }
    // Text of the counter's label: "{in line + at counter}/{capacity}".
    std::string LabelText() const;
    bool HasLabel() const { return _hasLabel; }

protected:
    void OnRegistered() override;
    void OnDestroy() override;

private:
    void RefreshLabel();
    std::vector<Vec3> _queuePoints;
    int _curQueueTailIdx = 0;
    std::vector<UserRef> _queueRoles;
    ObjectHandle<ItemBase> _itemTransportation;
    bool _hasLabel = false;
};

} // namespace terminus
