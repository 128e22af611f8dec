/*
 * Couples a form's opening and closing to the animations of its panel. With a panel, OnClose
 * merely starts the hide, and the hide's end reaches OnPageFinishHide, which closes the form in
 * the manager if it is still listed. Forms without a panel skip all this and use the plain UIForm
 * behaviour. The widget helpers all go through FindObject, which logs a bad path and returns null.
 */
#include "ui/UIBase.h"

#include <fmt/format.h>

#include "core/MyGameEntry.h"
#include "platform/log/Log.h"

namespace terminus {

void UIBase::OnInit(int serialId, const std::string& uiFormAssetName, terminus::UIGroup& uiGroup, const UserData& userData) {
    UIForm::OnInit(serialId, uiFormAssetName, uiGroup, userData);
    UiPanel* panel = Object().GetComponent<UiPanel>();
    _panel.Reset(panel);
    if (!panel) return;
    // The lambdas call virtual methods, so a derived screen only overrides the page callback it
    // needs. An override of OnPageFinishHide must call the base one, or a panel that hides by
    // itself leaves its form listed.
    panel->OnShowFinished.Add(this, [this] { OnPageFinishShow(); });
    panel->OnShowStarted.Add(this, [this] { OnPageStartShow(); });
    panel->OnHideFinished.Add(this, [this] { OnPageFinishHide(); });
    panel->OnHideStarted.Add(this, [this] { OnPageStartHide(); });
}

void UIBase::OnOpen(const UserData& userData) {
    UIForm::OnOpen(userData);
    if (UiPanel* panel = _panel.Get()) panel->Show();
}

void UIBase::OnClose(bool isShutdown, const UserData& userData) {
    UiPanel* panel = _panel.Get();
    // With no panel there is nothing to animate, and a shutdown does not wait for an animation, so
    // both close at once.
    if (!panel || isShutdown) {
        UIForm::OnClose(isShutdown, userData);
        return;
    }
    panel->Hide();
}

void UIBase::OnPageFinishHide() {
    UIComponent& ui = MyGameEntry::UI();
    // The form may already have left the manager when the hide ends, hence the check, which goes
    // by asset name.
    if (ui.Manager().HasUIForm(UIFormAssetName())) ui.Manager().CloseUIForm(this);
}

void UIBase::CloseSelf() {
    UIComponent& ui = MyGameEntry::UI();
    if (ui.Manager().HasUIForm(UIFormAssetName())) ui.CloseUIForm(this);
}

SceneObject* UIBase::FindObject(std::string_view path) const {
    // An empty path means the form's root itself, so the helpers can also address components on
    // the root.
    SceneObject* o = path.empty() ? &Object() : Object().Find(path);
    if (!o) log::Error(fmt::format("Form '{}' has no object '{}'.", Object().Name(), path));
    return o;
}

void UIBase::MissingComponent(std::string_view path) const {
    log::Error(fmt::format("Form '{}': the object '{}' lacks the component asked for.", Object().Name(), path));
}

Button* UIBase::BindClick(std::string_view path, std::function<void()> onClick) {
    Button* b = Find<Button>(path);
    if (b) b->OnClick.Add(this, std::move(onClick));
    return b;
}

void UIBase::SetText(std::string_view path, const std::string& text) const {
    if (Text* t = Find<Text>(path)) t->SetText(text);
}

void UIBase::SetText(std::string_view path, std::string&& text) const {
    if (Text* t = Find<Text>(path)) t->SetText(std::move(text));
}

void UIBase::SetTextKey(std::string_view path, const std::string& key) const {
    if (Text* t = Find<Text>(path)) t->SetTextKey(key);
}

void UIBase::SetActive(std::string_view path, bool active) const {
    // ActiveSelf is the object's own flag, so an object under an inactive parent still gets its
    // own state set.
    if (SceneObject* o = FindObject(path); o && o->ActiveSelf() != active) o->SetActive(active);
}

void UIDrawerBase::OnInit(int serialId, const std::string& uiFormAssetName, terminus::UIGroup& uiGroup, const UserData& userData) {
    UIBase::OnInit(serialId, uiFormAssetName, uiGroup, userData);
    auto* drawer = Object().GetComponent<DrawerPanel>();
    if (!drawer) return;
    drawer->OnOverlayClicked.Add(this, [this, drawer] {
        // IsOverlayClose is read at the tap, so it may be changed while the drawer is open. Taps
        // on a drawer that is closing or closed are ignored, which keeps CloseSelf from running
        // again during the hide.
        if (IsOverlayClose && !drawer->IsClosed() && !drawer->IsClosing()) CloseSelf();
    });
}

} // namespace terminus
