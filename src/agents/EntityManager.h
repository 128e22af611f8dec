#pragma once
// The manager character of a transport building: stands at its room, walks its patrol loop while the
// assigned manager works (showing the work effect), shows the manager's model, and on a tap starts a
// manager that is ready to work or opens the assignment view for the room.
#include <string>
#include <vector>

#include "agents/EntityObjBase.h"
#include "core/Enums.h"

namespace terminus {

class ManagerDataItem;
class Animator;
class Selectable;

class EntityManager : public EntityRole {
public:
    static constexpr const char* IsMove = "IsMove";
    static constexpr int kNoModel = -2;
    static constexpr int kEmptyPost = -1;
    // Where a tap finds the character (local to it).
    static constexpr Vec3 kTapAreaCenter{0, 1.1f, 0};
    static constexpr Vec3 kTapAreaSize{1.6f, 2.4f, 1.6f};

    ObjectHandle<SceneObject> replaceObj;

    void OnInit(const std::any& userData) override;
    void OnRecycle() override;
    void OnUpdate(float dt) override;

    void RefreshState();
    void SetRoleModel(int modelId);
    void SetMove(bool isMove);
    bool CanMove() const { return WalkerCanMove(); }
    void OnSelectUp();

    EnumRoomID RoomId() const { return _roomId; }
    int ModelId() const { return _modelId; }
    int CurPathIdx() const { return _curPathIdx; }
    size_t PatrolPointCount() const { return _movePath.size(); }
    // The assigned manager, looked up now (the manager data may have been rebuilt since the last
    // refresh); null for an empty post.
    ManagerDataItem* GetManagerDataItem() const;
    int ManagerId() const { return _managerId; }
    bool IsWorking() const;
    bool IsEffectShown() const { return _effectShown; }
    // Asset name of the model of a manager id (-1: the empty post).
    static std::string ModelName(int modelId);

protected:
    void OnDestroy() override;

private:
    void ShowEffectChild(bool show);
    Vec3 PatrolPoint(size_t idx) const;

    EnumRoomID _roomId = EnumRoomID::None;
    std::vector<ObjectHandle<SceneObject>> _movePath;
    int _curPathIdx = 0;
    int _managerId = kEmptyPost; // the assigned manager's id, not its item: items die with a reload
    int _modelId = kNoModel;
    ObjectHandle<Selectable> _selectable;
    ObjectHandle<Animator> _roleAnimator;
    bool _hudCreated = false;
    bool _effectShown = false;
    bool _subscribed = false;
    unsigned _modelGeneration = 0;
};

} // namespace terminus
