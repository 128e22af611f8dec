#include "platform/scene/ComponentRegistry.h"
#include "ui/UIBase.h"
#include "ui/UiStartup.h"

namespace terminus {

class UIView_Main : public UIViewBase {};
class UITop_TopCurrency : public UIForm {};
class UIPopup_OfflineTime : public UIPopupBase {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override {
        UIPopupBase::OnInit(serialId, name, group, data);
        BindClick("Content/Body/BtnCollect", [this] { CloseSelf(); });
        BindClick("Content/BtnClose", [this] { CloseSelf(); });
    }
};

void RegisterMainForms(ComponentRegistry& registry) {
    registry.Register<UIView_Main>("UIView_Main");
    registry.Register<UITop_TopCurrency>("UITop_TopCurrency");
    registry.Register<UIPopup_OfflineTime>("UIPopup_OfflineTime");
}

} // namespace terminus
