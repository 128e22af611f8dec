/*
 * Opens, updates and closes UI forms. UIComponent turns a form name into an asset path and a group
 * name for UIManager, which reopens a pooled form at once or loads its template and finishes in
 * OnLoadSuccess. DefaultUIHelper builds the object under the master canvas and pools one form per
 * asset name, while UIGroup lists the open forms, newest first, and derives their sorting orders
 * from that. Closing deactivates a form and leaves it in the pool. It also sets a flag, which
 * UIManager::Update turns into one callback that lets UIComponent open the next waiting form.
 */
#include "core/UIComponent.h"

#include "platform/ui/UiSystem.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/FrameLoop.h"
#include "core/ResourceComponent.h"
#include "core/SceneComponent.h"
#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/ObjectArena.h"
#include "platform/scene/SceneTemplate.h"
#include "platform/scene/SceneWorld.h"
#include "platform/scene/TemplatePrototype.h"

namespace terminus {

namespace {

constexpr std::string_view kCloneSuffix = "(Clone)";
constexpr int kMainViewOrder = 10;

// Room for a form's copy twice over: its objects, and as many again made as it opens.
size_t FirstOpeningArenaBytes(const AssetPtr& asset) {
    // A null asset or an unusable template just gives 0 here; InstantiateUIForm meets the same
    // problem later and logs it.
    auto tmpl = asset ? SceneTemplate::Shared(*asset) : nullptr;
    return tmpl ? 2 * tmpl->Prototype(ComponentRegistry::Current()).ArenaBytes() : 0;
}

} // namespace

// ---- UIForm ----

void UIForm::OnInit(int serialId, const std::string& uiFormAssetName, terminus::UIGroup& uiGroup, const UserData&) {
    // Runs once per instance, not on reopening, so the serial id stays that of the opening that
    // created the form. The pool is keyed by the asset name set here, so a form class with its own
    // OnInit still has to reach this one.
    m_SerialId = serialId;
    m_UIFormAssetName = uiFormAssetName;
    m_UIGroup = &uiGroup;
    m_DepthInUIGroup = 0;
    m_canvas.Reset(Object().GetComponent<terminus::Canvas>());
}

void UIForm::OnOpen(const UserData&) { Object().SetActive(true); }

void UIForm::OnClose(bool, const UserData&) { Object().SetActive(false); }

void UIForm::SetOrderInLayer(int depth) {
    terminus::Canvas* canvas = m_canvas.Get();
    // A form without a canvas on its own object has no order to set and is left alone.
    if (!canvas) return;
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(depth);
}

// ---- UIGroup ----

UIGroup::UIGroup(std::string name, int depth, std::string mainViewPath)
    : m_Name(std::move(name)), m_Depth(depth), _mainViewPath(std::move(mainViewPath)), m_CachedNode(m_UIForms.end()) {
    if (m_Depth != 0) Refresh();
}

void UIGroup::SetDepth(int depth) {
    if (m_Depth == depth) return;
    m_Depth = depth;
    Refresh();
}

// Erases the entries whose form has been destroyed; a handle gives null once its object is gone.
void UIGroup::DropDead() {
    if (_updating) return; // the update pass skips them and keeps its cached node valid
    for (auto it = m_UIForms.begin(); it != m_UIForms.end();) it = it->Get() ? std::next(it) : m_UIForms.erase(it);
}

size_t UIGroup::UIFormCount() const {
    // Counts live handles instead of taking the list's size, because dead entries can remain while
    // an update pass is running.
    return static_cast<size_t>(std::count_if(m_UIForms.begin(), m_UIForms.end(), [](auto& h) { return h.Get() != nullptr; }));
}

// New forms go to the front, so the first live entry is the one added last.
UIForm* UIGroup::CurrentUIForm() const {
    for (auto& h : m_UIForms)
        if (UIForm* f = h.Get()) return f;
    return nullptr;
}

bool UIGroup::HasUIForm(const std::string& uiFormAssetName) const { return GetUIForm(uiFormAssetName) != nullptr; }

UIForm* UIGroup::GetUIForm(const std::string& uiFormAssetName) const {
    for (auto& h : m_UIForms)
        if (UIForm* f = h.Get(); f && f->UIFormAssetName() == uiFormAssetName) return f;
    return nullptr;
}

// The result is a snapshot of raw pointers. A caller that closes forms while going through it
// should hold them by ObjectHandle, as one form's closing may destroy another.
std::vector<UIForm*> UIGroup::GetAllUIForms() const {
    std::vector<UIForm*> out;
    for (auto& h : m_UIForms)
        if (UIForm* f = h.Get()) out.push_back(f);
    return out;
}

void UIGroup::AddUIForm(UIForm& form) {
    DropDead();
    // A form that is already listed keeps its place, so opening it again does not bring it to the
    // front.
    for (auto& h : m_UIForms)
        if (h.Get() == &form) return;
    // A node of a form closed before is used again (opening allocates nothing once warmed up).
    if (_spareNodes.empty()) {
        m_UIForms.emplace_front(&form);
        return;
    }
    // The splice relinks the node without allocating. As it lands at the front, behind the walk of
    // a running Update, the form gets its first OnUpdate in the next pass.
    m_UIForms.splice(m_UIForms.begin(), _spareNodes, _spareNodes.begin());
    m_UIForms.front().Reset(&form);
}

bool UIGroup::RemoveUIForm(UIForm& form) {
    for (auto it = m_UIForms.begin(); it != m_UIForms.end(); ++it) {
        if (it->Get() != &form) continue;
        // With forms A, B, C, if A's OnUpdate closes B, the pass has B cached as its next node.
        // Moving the cache to C keeps the walk in this list; the splice below leaves iterators
        // valid, so the pass would otherwise follow B into the spare nodes.
        if (it == m_CachedNode) m_CachedNode = std::next(it);
        // A spare node must not hold on to the form it last carried.
        it->Reset();
        _spareNodes.splice(_spareNodes.begin(), m_UIForms, it);
        return true;
    }
    return false;
}

void UIGroup::Refresh() {
    DropDead();
    // Each group has a band of 100 orders, counted down from the front. Depth 2 with three forms
    // gives 200, 199 and 198, so the newest is on top and all stay above a group of depth 1, which
    // starts at 100.
    int order = m_Depth * 100;
    for (auto& h : m_UIForms) {
        UIForm* form = h.Get();
        if (!form) continue;
        // The main view uses up no number of the band: in a group of depth 1, a form, the main
        // view and another form get 100, 10 and 99.
        if (form->UIFormAssetName() == _mainViewPath) {
            form->SetOrderInLayer(kMainViewOrder);
            continue;
        }
        form->SetOrderInLayer(order--);
    }
}

void UIGroup::Update(float elapseSeconds, float realElapseSeconds) {
    DropDead();
    _updating = true;
    auto current = m_UIForms.begin();
    while (current != m_UIForms.end()) {
        // Stored before OnUpdate runs, because the form may close itself or the next one;
        // RemoveUIForm corrects this member, which a local iterator would not allow.
        m_CachedNode = std::next(current);
        if (UIForm* form = current->Get()) {
            // Caught for each form, so one failing form neither stops the others nor leaves
            // _updating set, which would keep DropDead switched off.
            try {
                form->OnUpdate(elapseSeconds, realElapseSeconds);
            } catch (const std::exception& e) {
                log::Error(fmt::format("Update of UI form '{0}' failed: {1}", form->UIFormAssetName(), e.what()));
            }
        }
        current = m_CachedNode;
    }
    // Outside a pass the cache rests at the end, which no form's node equals, so RemoveUIForm
    // leaves it alone.
    m_CachedNode = m_UIForms.end();
    _updating = false;
}

// ---- DefaultUIHelper ----

SceneObject& DefaultUIHelper::MasterCanvas() {
    // Built on first use, and built again if the object was destroyed, since the handle is null
    // then.
    if (SceneObject* canvas = _masterCanvas.Get()) return *canvas;
    SceneWorld& world = SceneWorld::Current();
    SceneObject& canvas = world.CreateObject("MasterCanvas");
    canvas.SetLayer("UI");
    canvas.AddComponent<terminus::Canvas>();
    canvas.AddComponent<RectTransform>();
    // Forms are laid out on a canvas whose short side is 960 units at UI scale 1.
    auto& scaler = canvas.AddComponent<CanvasScaler>();
    scaler.SetMode(CanvasScaler::ScaleMode::ShortSide);
    scaler.SetReferenceShortSide(960);
    world.DontDestroyOnLoad(canvas);
    _masterCanvas.Reset(&canvas);
    return canvas;
}

void DefaultUIHelper::ReleaseUIForm(const AssetPtr&, SceneObject* uiFormInstance) {
    if (uiFormInstance) uiFormInstance->Destroy();
}

SceneObject* DefaultUIHelper::InstantiateUIForm(const AssetPtr& uiFormAsset) {
    if (!uiFormAsset) {
        log::Error("UI form asset is invalid.");
        return nullptr;
    }
    std::string error;
    auto tmpl = SceneTemplate::Shared(*uiFormAsset, &error);
    // Null tells OnLoadSuccess to give the form up and forget its name; the reason is logged here,
    // where it is known.
    if (!tmpl) {
        log::Error(fmt::format("UI form asset '{0}' is not a valid template: {1}", uiFormAsset->Path(), error));
        return nullptr;
    }
    // Named as the form is from the start (rather than "(Clone)", taken off again below).
    SceneObject& master = MasterCanvas();
    return &master.World().Instantiate(*tmpl, &master, tmpl->Name());
}

UIForm* DefaultUIHelper::CreateUIForm(SceneObject* uiFormInstance, UIGroup&, const UserData&) {
    if (!uiFormInstance) {
        log::Error("UI form instance is invalid.");
        return nullptr;
    }
    // Serves new and pooled instances alike, so each step changes only what is not yet in place.
    // For example "UIPopup_Bag(Clone)" has 18 characters and loses the last 7. The reference
    // follows the object's own name, so it is not used after the renaming.
    const std::string& name = uiFormInstance->Name();
    if (name.size() >= kCloneSuffix.size() && name.compare(name.size() - kCloneSuffix.size(), kCloneSuffix.size(), kCloneSuffix) == 0)
        uiFormInstance->SetName(name.substr(0, name.size() - kCloneSuffix.size()));
    SceneObject& master = MasterCanvas();
    if (uiFormInstance->Parent() != &master) uiFormInstance->SetParent(&master, false);
    UIForm* form = uiFormInstance->GetComponent<UIForm>();
    // A template that brings no form class of its own gets the plain UIForm.
    if (!form) form = &uiFormInstance->AddComponent<UIForm>();
    return form;
}

bool DefaultUIHelper::AddUIFormToPool(UIForm& uiForm) {
    auto it = m_UIPool.find(uiForm.UIFormAssetName());
    // Only a living form blocks the name; an entry whose form was destroyed is overwritten below.
    // When blocked, the newcomer is destroyed and false tells InternalOpenUIForm to stop, so the
    // form must not be touched afterwards.
    if (it != m_UIPool.end() && it->second) {
        uiForm.Object().Destroy();
        // The message says that this UI exists already.
        log::Error("已经有该UI");
        return false;
    }
    m_UIPool[uiForm.UIFormAssetName()] = ObjectHandle<UIForm>(uiForm);
    return true;
}

UIForm* DefaultUIHelper::GetUIFormInPool(const std::string& uiFormAssetName) const {
    auto it = m_UIPool.find(uiFormAssetName);
    // Null means never pooled or destroyed since; either way OpenUIForm goes on to load the asset.
    return it == m_UIPool.end() ? nullptr : it->second.Get();
}

// ---- UIManager ----

std::string UIManager::ShortName(std::string_view path) { return std::string(ShortNameView(path)); }

// For "a/b/UIPopup_Bag" the last slash is at 3, so the view starts at 4; without a slash it is the
// whole input. It points into the caller's string and must not outlive it.
std::string_view UIManager::ShortNameView(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// One pair of callbacks serves all loads, told apart by path and user data. They capture this, so
// the manager has to stay at its address while loads are pending.
UIManager::UIManager(std::string mainViewPath)
    : _mainViewPath(std::move(mainViewPath)),
      m_LoadAssetCallbacks(
          [this](const std::string& path, const AssetPtr& asset, float, const UserData& userData) { OnLoadSuccess(path, asset, userData); },
          [this](const std::string& path, LoadResourceStatus status, const std::string& message, const UserData&) {
              OnLoadFailure(path, status, message);
          }) {}

UIGroup* UIManager::GetUIGroup(const std::string& name) const {
    for (auto& g : m_UIGroups)
        if (g->Name() == name) return g.get();
    return nullptr;
}

std::vector<UIGroup*> UIManager::GetAllUIGroups() const {
    std::vector<UIGroup*> out;
    for (auto& g : m_UIGroups) out.push_back(g.get());
    return out;
}

bool UIManager::AddUIGroup(const std::string& name, int depth) {
    if (name.empty()) {
        log::Error("UI group name is invalid.");
        return false;
    }
    // A duplicate is refused without a log entry; callers decide whether that matters.
    if (HasUIGroup(name)) return false;
    // Held by pointer, so the UIGroup addresses kept in the forms stay valid when the vector
    // grows.
    m_UIGroups.push_back(std::make_unique<UIGroup>(name, depth, _mainViewPath));
    return true;
}

// Returns whether the name is new. The list covers forms that are still loading as well as open
// ones, which is how OpenUIForm notices a load under way.
bool UIManager::AddUINamesShow(const std::string& path) {
    const std::string_view name = ShortNameView(path);
    if (std::find(m_UINamesShow.begin(), m_UINamesShow.end(), name) != m_UINamesShow.end()) return false;
    // The string of a name that stopped showing keeps its storage for the next one.
    std::string entry;
    if (!_spareNames.empty()) {
        entry = std::move(_spareNames.back());
        _spareNames.pop_back();
    }
    entry.assign(name);
    m_UINamesShow.push_back(std::move(entry));
    return true;
}

void UIManager::RemoveUINamesShow(const std::string& path) {
    auto it = std::find(m_UINamesShow.begin(), m_UINamesShow.end(), ShortNameView(path));
    // An absent name is no error, so the closing and failure paths can call this without checking
    // first.
    if (it == m_UINamesShow.end()) return;
    _spareNames.push_back(std::move(*it));
    m_UINamesShow.erase(it);
}

int UIManager::OpenUIForm(const std::string& uiFormAssetName, const std::string& uiGroupName, UserData userData) {
    if (!m_ResourceManager) {
        log::Error("You must set resource manager first.");
        return 0;
    }
    if (!m_UIHelper) {
        log::Error("You must set UI form helper first.");
        return 0;
    }
    if (uiFormAssetName.empty()) {
        log::Error("UI form asset name is invalid.");
        return 0;
    }
    if (uiGroupName.empty()) {
        log::Error("UI group name is invalid.");
        return 0;
    }
    UIGroup* group = GetUIGroup(uiGroupName);
    if (!group) {
        log::Error(fmt::format("UI group '{0}' is not exist.", uiGroupName));
        return 0;
    }
    // Recorded before anything is opened, so a form counts as showing from the request on and a
    // second request does not start a second load.
    bool isNew = AddUINamesShow(uiFormAssetName);
    // Each accepted call gets its own number: two calls during one load may return 5 and 6, while
    // the form is initialised with 5.
    int serialId = ++m_Serial;
    // A pooled form opens before this call returns, whereas a new one opens only when its asset
    // arrives.
    if (UIForm* pooled = m_UIHelper->GetUIFormInPool(uiFormAssetName)) {
        InternalOpenUIForm(serialId, uiFormAssetName, *group, &pooled->Object(), false, userData);
        return serialId;
    }
    // Already on its way: the pending load opens it; this call's user data is not carried.
    if (!isNew) return serialId;
    // The group travels by name, not by pointer, because it may be gone when the load finishes;
    // OnLoadSuccess looks it up again.
    OpenUIFormInfo info{serialId, uiGroupName, std::move(userData)};
    if (m_ResourceManager->LoadAsset(uiFormAssetName, AssetKind::Template, 0, m_LoadAssetCallbacks, UserData(std::move(info))) == 0) {
        // Left in place, the name would make each later opening look like a load already on its
        // way, and the form would never be loaded.
        RemoveUINamesShow(uiFormAssetName);
        return 0;
    }
    return serialId;
}

void UIManager::OnLoadSuccess(const std::string& path, const AssetPtr& asset, const UserData& userData) {
    const auto* info = std::any_cast<OpenUIFormInfo>(&userData);
    if (!info) {
        log::Error("Open UI form info is invalid.");
        return;
    }
    UIGroup* group = GetUIGroup(info->uiGroupName);
    // The copy and what the form's initialisation and first opening add to it (rows, lists, charts)
    // come from blocks of the object arena.
    arena::Scope scope(FirstOpeningArenaBytes(asset));
    // A missing helper, a vanished group and a shutdown during the load all end in the same branch
    // as a failed instantiation.
    SceneObject* instance = m_UIHelper && group && !m_IsShutdown ? m_UIHelper->InstantiateUIForm(asset) : nullptr;
    if (!instance) {
        // The form cannot show: forget it so that it neither blocks waiting forms nor stays "showing".
        log::Error(fmt::format("Load UI form failure, asset name '{0}', status '{1}', error message '{2}'.", path,
                               LoadResourceStatusName(LoadResourceStatus::AssetError), "the form could not be instantiated"));
        RemoveUINamesShow(path);
        // Counts as a closing, so the next Update runs the close callback and the waiting queue
        // moves on.
        m_HasUIFormClosed = true;
        return;
    }
    // An instance exists only if the group was found, so the dereference needs no further check.
    InternalOpenUIForm(info->serialId, path, *group, instance, true, info->userData);
}

void UIManager::OnLoadFailure(const std::string& path, LoadResourceStatus status, const std::string& message) {
    log::Error(fmt::format("Load UI form failure, asset name '{0}', status '{1}', error message '{2}'.", path,
                           LoadResourceStatusName(status), message));
    // Forget the name: a later opening tries again, and waiting forms are not held back forever.
    RemoveUINamesShow(path);
    m_HasUIFormClosed = true;
}

// The common end of both ways to open a form; for a pooled one, the initialisation and pooling
// steps are skipped.
void UIManager::InternalOpenUIForm(int serialId, const std::string& path, UIGroup& group, SceneObject* instance, bool isNewInstance,
                                   const UserData& userData) {
    UIForm* form = m_UIHelper->CreateUIForm(instance, group, userData);
    if (!form) {
        log::Error("Can not create UI form in UI form helper.");
        RemoveUINamesShow(path);
        return;
    }
    if (isNewInstance) {
        // Has to come before AddUIFormToPool, which files the form under the asset name set here.
        form->OnInit(serialId, path, group, userData);
        if (!m_UIHelper->AddUIFormToPool(*form)) return;
    }
    group.AddUIForm(*form);
    form->OnOpen(userData);
    // Comes after OnOpen, so forms opened or closed from within it are already reflected in the
    // list being numbered.
    group.Refresh();
}

void UIManager::CloseUIForm(UIForm* uiForm, const UserData& userData) {
    if (!uiForm) {
        log::Error("UI form is invalid.");
        return;
    }
    UIGroup* group = uiForm->UIGroup();
    if (!group) {
        log::Error("UI group is invalid.");
        return;
    }
    // Taking the form out first also guards against closing twice: a form already closed is in no
    // list, so it ends here and OnClose does not run again. The remaining forms keep their orders,
    // since a gap does not change which is on top.
    if (!group->RemoveUIForm(*uiForm)) {
        log::Error(fmt::format("UI group '{0}' not exists specified UI form '[{1}]{2}'.", group->Name(), uiForm->SerialId(),
                               uiForm->UIFormAssetName()));
        return;
    }
    uiForm->OnClose(m_IsShutdown, userData);
    RemoveUINamesShow(uiForm->UIFormAssetName());
    // Only a flag: the callback waits until Update has gone through the groups, and several
    // closings before then lead to a single call.
    m_HasUIFormClosed = true;
}

void UIManager::CloseUIForm(const std::string& uiFormAssetName) {
    // Looks in the pool, which a form enters only after its load; one that is closed already is
    // found too, and the overload below then rejects it.
    UIForm* form = m_UIHelper ? m_UIHelper->GetUIFormInPool(uiFormAssetName) : nullptr;
    if (!form) {
        log::Error(fmt::format("Can not find UI form '{0}'.", uiFormAssetName));
        return;
    }
    CloseUIForm(form);
}

bool UIManager::HasUIForm(const std::string& uiFormAssetName) const { return GetUIForm(uiFormAssetName) != nullptr; }

// Searches the groups, so only open forms are found; a closed form is still in the pool but not
// here.
UIForm* UIManager::GetUIForm(const std::string& uiFormAssetName) const {
    for (auto& g : m_UIGroups)
        if (UIForm* f = g->GetUIForm(uiFormAssetName)) return f;
    return nullptr;
}

UIForm* UIManager::GetUIFormByShortName(const std::string& nameOrPath) const {
    // Asked every frame by some screens: nothing is copied.
    const std::string_view name = ShortNameView(nameOrPath);
    for (auto& g : m_UIGroups)
        if (UIForm* f = g->FindUIForm([name](const UIForm& form) { return ShortNameView(form.UIFormAssetName()) == name; })) return f;
    return nullptr;
}

void UIManager::Update(float elapseSeconds, float realElapseSeconds) {
    // Goes by index because a form's OnUpdate may open a form of an unknown group, which appends
    // to this vector and would invalidate iterators.
    for (size_t i = 0; i < m_UIGroups.size(); ++i) m_UIGroups[i]->Update(elapseSeconds, realElapseSeconds);
    if (m_HasUIFormClosed) {
        // Cleared before the call, so a form closed inside the callback sets it anew and is
        // reported in the next Update.
        m_HasUIFormClosed = false;
        if (m_CloseCb) m_CloseCb();
    }
}

void UIManager::Shutdown() {
    // Set first: OnClose is told about the shutdown, and a load finishing later no longer creates
    // a form.
    m_IsShutdown = true;
    // Handles, because one form's OnClose may destroy another; the loop also asks HasUIForm again,
    // as a form may have been closed by an earlier one.
    std::vector<ObjectHandle<UIForm>> forms;
    for (auto& g : m_UIGroups)
        for (UIForm* f : g->GetAllUIForms()) forms.emplace_back(f);
    for (auto& h : forms)
        if (UIForm* f = h.Get(); f && HasUIForm(f->UIFormAssetName())) CloseUIForm(f);
    // The groups go; pooled forms must not keep pointing at them.
    for (auto& h : forms)
        if (UIForm* f = h.Get()) f->m_UIGroup = nullptr;
    // Covers forms opened while the others were closing: they are missing from the list above but
    // still stand in the groups.
    if (m_UIHelper)
        for (auto& g : m_UIGroups)
            for (UIForm* f : g->GetAllUIForms()) f->m_UIGroup = nullptr;
    m_UIGroups.clear();
}

// ---- UIComponent ----

std::string UIComponent::GetUIFormAssetPath(std::string_view formName) {
    std::string path;
    WriteUIFormAssetPath(formName, path);
    return path;
}

void UIComponent::WriteUIFormAssetPath(std::string_view formName, std::string& out) {
    // "UIPopup_Bag" has its underscore at 7, so the prefix is "UIPopup" and the path ends in
    // "UIPopup/UIPopup_Bag". A name without an underscore serves as its own folder. The output is
    // cleared before the name is appended, so formName must not point into it.
    const size_t underscore = formName.find('_');
    const std::string_view prefix = underscore == std::string_view::npos ? formName : formName.substr(0, underscore);
    out.clear();
    out.append("UI/").append(kFormsFolder).append("/").append(prefix).append("/").append(formName);
}

std::string UIComponent::GetUIGroupName(std::string_view nameOrPath) {
    const std::string_view name = UIManager::ShortNameView(nameOrPath);
    // "UIPopup_Bag", with or without a path before it, belongs to "UIPopup"; a name without an
    // underscore goes to the default group.
    const size_t underscore = name.find('_');
    return std::string(underscore == std::string_view::npos ? kDefaultGroup : name.substr(0, underscore));
}

UIComponent::UIComponent()
    : m_CustomUIFormHelper(std::make_unique<DefaultUIHelper>()),
      m_UIManager(std::make_unique<UIManager>(GetUIFormAssetPath("UIView_Main"))),
      // Views draw above the main view's fixed order 10, popups above views, top forms above popups.
      m_UIGroups{{"UIView", 1}, {"UIPopup", 2}, {"UITop", 3}} {
    Context& ctx = Context::Current();
    // The ResourceComponent has to be in the context before this object is built.
    ResourceComponent& resource = ctx.Get<ResourceComponent>();
    auto& registry = ComponentRegistry::Current();
    // The registry may know the type already, for example from an earlier UIComponent, so it is
    // registered only when absent.
    if (!registry.Has("UIForm")) registry.Register<UIForm>("UIForm");

    m_UIManager->SetResourceManager(&resource);
    m_UIManager->SetUIFormHelper(m_CustomUIFormHelper.get());
    for (auto& [name, depth] : m_UIGroups)
        if (!AddUIGroup(name, depth)) log::Warning(fmt::format("Add UI group '{0}' failure.", name));
    // These forms do not count as open in HasUIOpen and so never hold back the waiting queue. They
    // are short names, like the entries of the list they are compared with.
    m_UsualUiDic = {"UIView_Main", "UITop_TopCurrency", "UITop_TaskTip", "UITop_Toast"};
    m_UIManager->SetCloseCb([this] { OnUIFormClosed(); });
}

void UIComponent::InstallFrameHook() {
    if (_hooked) return;
    _hooked = true;
    FrameHooks::Get().Add(FramePhase::UIForms, this, [this](float dt, float realDt) { Update(dt, realDt); });
}

UIComponent::~UIComponent() {
    // The frame hook captures this, so it must be withdrawn before the object goes; without a
    // context or hooks there is nothing to withdraw.
    if (auto* ctx = Context::TryCurrent())
        if (auto* hooks = ctx->Find<FrameHooks>()) hooks->Remove(this);
}

int UIComponent::OpenUIForm(const std::string& uiFormAssetName, bool isWholePath, UserData userData) {
    if (uiFormAssetName.empty()) {
        log::Error("UI form asset name is invalid.");
        return 0;
    }
    std::string groupName = GetUIGroupName(uiFormAssetName);
    // An unknown prefix gets its group on demand. At depth 0 its orders run 0, -1 and so on, below
    // the main view's 10.
    if (!m_UIManager->HasUIGroup(groupName)) AddUIGroup(groupName, 0);
    if (isWholePath) return m_UIManager->OpenUIForm(uiFormAssetName, groupName, std::move(userData));
    // The path is written into a string kept for this nesting depth (a form may open another as it
    // opens), so an opening allocates nothing once warmed up.
    if (_openPaths.size() <= _openDepth) _openPaths.resize(_openDepth + 1);
    std::string& path = _openPaths[_openDepth];
    WriteUIFormAssetPath(uiFormAssetName, path);
    // Raised before the opening, so a form opened from within takes the next string and does not
    // overwrite the path still being read at this level.
    ++_openDepth;
    // The destructor lowers the depth again even when a form throws while opening; otherwise later
    // openings would start one level too deep.
    struct Leave {
        size_t& depth;
        ~Leave() { --depth; }
    } leave{_openDepth};
    return m_UIManager->OpenUIForm(path, groupName, std::move(userData));
}

bool UIComponent::HasUIOpen() const {
    // Forms still loading count as well, so nothing from the queue slips in ahead of a form about
    // to appear.
    for (auto& name : m_UIManager->GetUINamesShow())
        if (!m_UsualUiDic.count(name)) return true;
    return false;
}

void UIComponent::OpenUIFormWaitForNoPopup(const std::string& uiFormAssetName, bool isWholePath, UserData userData) {
    // A name already waiting is not queued twice, and the user data of the repeated call is
    // dropped.
    for (auto& e : m_WaitForQueue)
        if (e.name == uiFormAssetName) return;
    // The queue must be empty too, or a newcomer could overtake forms that have waited longer.
    if (m_WaitForQueue.empty() && !HasUIOpen()) {
        OpenUIForm(uiFormAssetName, isWholePath, std::move(userData));
        return;
    }
    m_WaitForQueue.push_back(WaitEntry{uiFormAssetName, isWholePath, std::move(userData)});
}

void UIComponent::OnUIFormClosed() {
    // Runs from UIManager::Update and opens one entry per call. That form then normally counts as
    // open itself, so the rest wait until it closes.
    if (m_WaitForQueue.empty() || HasUIOpen()) return;
    // Taken out before opening, because the form may queue another one as it opens, and the entry
    // must not be in the list any more by then.
    WaitEntry next = std::move(m_WaitForQueue.front());
    m_WaitForQueue.pop_front();
    OpenUIForm(next.name, next.isWholePath, std::move(next.userData));
}

void UIComponent::CloseUIForm(UIForm* uiForm) { m_UIManager->CloseUIForm(uiForm); }

void UIComponent::CloseUIForm(const std::string& uiFormAssetName, bool isWholePath) {
    // isWholePath has to match the one used for opening, as the pool is searched by the exact
    // path.
    m_UIManager->CloseUIForm(isWholePath ? uiFormAssetName : GetUIFormAssetPath(uiFormAssetName));
}

void UIComponent::CloseAllPopups() {
    UIGroup* group = m_UIManager->GetUIGroup("UIPopup");
    if (!group) return;
    // Closing changes the group's list and may close or destroy further forms, so the loop works
    // on handles and skips what is no longer open.
    std::vector<ObjectHandle<UIForm>> forms;
    for (UIForm* f : group->GetAllUIForms()) forms.emplace_back(f);
    for (auto& h : forms)
        if (UIForm* f = h.Get(); f && m_UIManager->HasUIForm(f->UIFormAssetName())) m_UIManager->CloseUIForm(f);
}

void UIComponent::CloseAllViewsBesides(const std::vector<std::string>& besidesUiNames) {
    UIGroup* group = m_UIManager->GetUIGroup("UIView");
    if (!group) return;
    std::vector<ObjectHandle<UIForm>> forms;
    for (UIForm* f : group->GetAllUIForms()) forms.emplace_back(f);
    for (auto& h : forms) {
        UIForm* f = h.Get();
        if (!f || !m_UIManager->HasUIForm(f->UIFormAssetName())) continue;
        const std::string& path = f->UIFormAssetName();
        // A view stays when one of the strings occurs anywhere in its path: "UIView_Bag" also
        // keeps "UIView_BagInfo". The main view gets no exception and must be named to stay open.
        bool kept = std::any_of(besidesUiNames.begin(), besidesUiNames.end(),
                                [&](const std::string& s) { return path.find(s) != std::string::npos; });
        if (!kept) m_UIManager->CloseUIForm(f);
    }
}

// Accepts a bare name or a path, whereas HasUIForm below compares the full asset name the form was
// opened with.
UIForm* UIComponent::GetUIForm(const std::string& uiFormAssetName) const { return m_UIManager->GetUIFormByShortName(uiFormAssetName); }

bool UIComponent::HasUIForm(const std::string& uiFormAssetName) const { return m_UIManager->HasUIForm(uiFormAssetName); }

const std::vector<std::string>& UIComponent::GetUINamesShow() const { return m_UIManager->GetUINamesShow(); }

void UIComponent::ShowToast(const std::string& text, float stayY) {
    // Headless runs and scripts read the toasts from the log.
    log::Info("Toast: " + text);
    // A zero stayY sends the text alone; otherwise the value follows after a '|', and the form
    // receives one string either way.
    std::string data = stayY == 0 ? text : fmt::format("{0}|{1}", text, json::FormatFloat(stayY));
    OpenUIForm("UITop_Toast", false, UserData(std::move(data)));
}

bool UIComponent::AddUIGroup(const std::string& uiGroupName, int depth) { return m_UIManager->AddUIGroup(uiGroupName, depth); }

void UIComponent::Update(float elapseSeconds, float realElapseSeconds) { m_UIManager->Update(elapseSeconds, realElapseSeconds); }

} // namespace terminus
