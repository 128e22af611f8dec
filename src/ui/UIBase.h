#pragma once
// The bases of the screens. A screen's class is named after its form and lives on the root of the
// form's template; the template carries a toolkit panel (view, popup or drawer) whose four animation
// moments reach the page callbacks. Opening plays the show, closing the hide; a panel the toolkit hides
// by itself (a tap on a popup's dim or a drawer's overlay) closes its form in the form manager too.
//
// The helpers find widgets by path below the form's root and bind their handlers; a path that does
// not exist is a fault of the template and is logged once, naming the form and the path.
#include <functional>
#include <string>
#include <string_view>

#include "core/UIComponent.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Panels.h"

namespace terminus {

class UIBase : public UIForm {
public:
    void OnInit(int serialId, const std::string& uiFormAssetName, terminus::UIGroup& uiGroup, const UserData& userData) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;

    virtual void OnPageFinishShow() {}
    virtual void OnPageStartShow() {}
    // Closes the form in the form manager when it still lists it.
    virtual void OnPageFinishHide();
    virtual void OnPageStartHide() {}

    // Closes this form through the form manager (its hide animation plays).
    void CloseSelf();
    // The toolkit panel of the form (null for top-layer forms, which show and hide at once).
    UiPanel* Panel() const { return _panel.Get(); }

protected:
    SceneObject* FindObject(std::string_view path) const;
    template <class T> T* Find(std::string_view path) const {
        SceneObject* o = FindObject(path);
        if (!o) return nullptr;
        T* c = o->GetComponent<T>();
        if (!c) MissingComponent(path);
        return c;
    }
    // Binds the button at the path to `onClick` (and returns it; null when missing).
    Button* BindClick(std::string_view path, std::function<void()> onClick);
    void SetText(std::string_view path, const std::string& text) const;
    void SetText(std::string_view path, std::string&& text) const; // a made text moves into the label
    void SetTextKey(std::string_view path, const std::string& key) const;
    void SetActive(std::string_view path, bool active) const;

private:
    void MissingComponent(std::string_view path) const;
    ObjectHandle<UiPanel> _panel;
};

// Full-screen views (group "UIView"), popups (group "UIPopup") and drawers. The base names tell what
// the template's panel is; the behaviour is the shared one of UIBase.
class UIViewBase : public UIBase {};
class UIPopupBase : public UIBase {};

class UIDrawerBase : public UIBase {
public:
    // A tap on the overlay closes the drawer (and its form).
    bool IsOverlayClose = true;
    void OnInit(int serialId, const std::string& uiFormAssetName, terminus::UIGroup& uiGroup, const UserData& userData) override;

private:
    ObjectHandle<SceneObject> _overlay;
};

} // namespace terminus
