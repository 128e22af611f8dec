#include "ui/manager/ManagerForms.h"

#include "agents/AgentHooks.h"
#include "core/FrameLoop.h"
#include "core/MyGameEntry.h"
#include "platform/scene/ComponentRegistry.h"
#include "ui/UiStartup.h"

namespace terminus {

namespace {
// Owner token of the task tip's frame check.
struct TaskTipRaiser {};
} // namespace

void RegisterManagerForms(ComponentRegistry& registry) {
    registry.Register<UIView_ManagerRoom>("UIView_ManagerRoom");
    registry.Register<UIView_ManagerAssign>("UIView_ManagerAssign");
    registry.Register<UIPopup_ManagerGetNew>("UIPopup_ManagerGetNew");
    registry.Register<UIPopup_ManagerInfo>("UIPopup_ManagerInfo");
    registry.Register<UIPopup_ManagerSpeedUp>("UIPopup_ManagerSpeedUp");
    registry.Register<UIPopup_Task>("UIPopup_Task");
    registry.Register<UITop_TaskTip>("UITop_TaskTip");

    // A tap on a manager character that is not ready to work opens the assignment of its room.
    AgentHooks::Get().OpenForm = [](const std::string& form, int roomId) {
        if (roomId != 0) managerui::OpenFormByName(form, roomId);
        else managerui::OpenFormByName(form);
    };
    // A task completed while nothing else shows raises the tip.
    static const TaskTipRaiser kRaiser;
    FrameHooks::Get().Add(FramePhase::UIForms, &kRaiser, [](float, float) {
        if (MyGameEntry::UI().GetUIForm("UIView_Main")) UITop_TaskTip::TryRaise();
    });
}

} // namespace terminus
