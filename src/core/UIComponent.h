#pragma once
// The UI form manager. Every screen is a form opened and closed by name; a form's asset is a template
// at "UI/Forms/<prefix>/<name>" (prefix: the part of the name before the first "_", e.g. "UIPopup"),
// loaded once, instantiated once and reused at every opening. Open forms sit in layer groups named by
// their prefix; a group gives its forms their drawing order. Forms that must not appear over another
// screen can wait until no popup is showing (OpenUIFormWaitForNoPopup).
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/LoadResourceAgent.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/SceneObject.h"

namespace terminus {

class UIGroup;
class ResourceComponent;

// Base of every screen. Lives on the root object of the form's template.
class UIForm : public Component {
public:
    int SerialId() const { return m_SerialId; }
    const std::string& UIFormAssetName() const { return m_UIFormAssetName; }
    terminus::UIGroup* UIGroup() const { return m_UIGroup; }
    int DepthInUIGroup() const { return m_DepthInUIGroup; }
    terminus::Canvas* Canvas() const { return m_canvas.Get(); }
    SceneObject& Handler() const { return Object(); }

    // Once, when the instance is created.
    virtual void OnInit(int serialId, const std::string& uiFormAssetName, terminus::UIGroup& uiGroup, const UserData& userData);
    // At every opening (shows the form's object) and closing (hides it).
    virtual void OnOpen(const UserData& userData);
    virtual void OnClose(bool isShutdown, const UserData& userData);
    // Every frame while open.
    virtual void OnUpdate(float elapseSeconds, float realElapseSeconds) {}
    // Gives a form with a canvas its own sorting order; a form without a canvas ignores it.
    virtual void SetOrderInLayer(int depth);

private:
    friend class UIManager;
    int m_SerialId = 0;
    std::string m_UIFormAssetName;
    terminus::UIGroup* m_UIGroup = nullptr;
    int m_DepthInUIGroup = 0;
    ObjectHandle<terminus::Canvas> m_canvas;
};

// Open forms of one layer, most recently opened first.
class UIGroup {
public:
    // `mainViewPath`: the path of the main view, which always draws at order 10.
    UIGroup(std::string name, int depth, std::string mainViewPath);
    const std::string& Name() const { return m_Name; }
    int Depth() const { return m_Depth; }
    void SetDepth(int depth);
    size_t UIFormCount() const;
    // The most recently opened form, or null.
    UIForm* CurrentUIForm() const;
    bool HasUIForm(const std::string& uiFormAssetName) const;
    UIForm* GetUIForm(const std::string& uiFormAssetName) const;
    std::vector<UIForm*> GetAllUIForms() const;
    // The most recent open form the predicate takes, or null; copies nothing (per-frame checks).
    template <class Pred> UIForm* FindUIForm(Pred pred) const {
        for (const auto& h : m_UIForms)
            if (UIForm* f = h.Get(); f && pred(*f)) return f;
        return nullptr;
    }

    // Puts the form at the front unless the group holds it already.
    void AddUIForm(UIForm& form);
    // False when the group does not hold the form.
    bool RemoveUIForm(UIForm& form);
    // Drawing order: depth × 100 for the most recent form, one less for each older one; the main view
    // gets 10 and does not shift the others.
    void Refresh();
    // OnUpdate of every open form, most recent first; a form may close during its own update.
    void Update(float elapseSeconds, float realElapseSeconds);

private:
    using List = std::list<ObjectHandle<UIForm>>;
    void DropDead();
    std::string m_Name;
    int m_Depth;
    std::string _mainViewPath;
    List m_UIForms;
    List _spareNodes; // nodes of closed forms, used again
    List::iterator m_CachedNode;
    bool _updating = false;
};

// Creates form instances and keeps one per asset path.
class IUIHelper {
public:
    virtual ~IUIHelper() = default;
    virtual void ReleaseUIForm(const AssetPtr& uiFormAsset, SceneObject* uiFormInstance) = 0;
    virtual UIForm* CreateUIForm(SceneObject* uiFormInstance, UIGroup& uiGroup, const UserData& userData) = 0;
    // False (new object destroyed, error logged) when the pool has an instance for the path already.
    virtual bool AddUIFormToPool(UIForm& uiForm) = 0;
    virtual UIForm* GetUIFormInPool(const std::string& uiFormAssetName) const = 0;
    virtual SceneObject* InstantiateUIForm(const AssetPtr& uiFormAsset) = 0;
};

// Instantiates form templates under the master canvas, an object "MasterCanvas" kept across scene loads.
class DefaultUIHelper : public IUIHelper {
public:
    void ReleaseUIForm(const AssetPtr& uiFormAsset, SceneObject* uiFormInstance) override;
    UIForm* CreateUIForm(SceneObject* uiFormInstance, UIGroup& uiGroup, const UserData& userData) override;
    bool AddUIFormToPool(UIForm& uiForm) override;
    UIForm* GetUIFormInPool(const std::string& uiFormAssetName) const override;
    SceneObject* InstantiateUIForm(const AssetPtr& uiFormAsset) override;

    // The parent of every form (made on first use).
    SceneObject& MasterCanvas();
    void SetMasterCanvas(SceneObject* canvas) { _masterCanvas.Reset(canvas); }

private:
    std::map<std::string, ObjectHandle<UIForm>, std::less<>> m_UIPool;
    ObjectHandle<SceneObject> _masterCanvas;
};

// What a pending form load carries as its user data.
struct OpenUIFormInfo {
    int serialId = 0;
    std::string uiGroupName;
    UserData userData;
};

// The form manager's logic: groups, open forms, the names showing, serial ids.
class UIManager {
public:
    // The short name of a path: the part after the last "/".
    static std::string ShortName(std::string_view path);
    static std::string_view ShortNameView(std::string_view path);

    explicit UIManager(std::string mainViewPath);
    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;

    void SetResourceManager(ResourceComponent* resource) { m_ResourceManager = resource; }
    void SetUIFormHelper(IUIHelper* helper) { m_UIHelper = helper; }
    void SetCloseCb(std::function<void()> cb) { m_CloseCb = std::move(cb); }

    bool HasUIGroup(const std::string& name) const { return GetUIGroup(name) != nullptr; }
    UIGroup* GetUIGroup(const std::string& name) const;
    std::vector<UIGroup*> GetAllUIGroups() const;
    // False when the name is empty ("UI group name is invalid.", logged) or taken.
    bool AddUIGroup(const std::string& name, int depth);

    // Opens the form at the path in the group; returns the serial id, or 0 when refused (logged).
    int OpenUIForm(const std::string& uiFormAssetName, const std::string& uiGroupName, UserData userData = {});
    // Refused with a logged error when the form is not open.
    void CloseUIForm(UIForm* uiForm, const UserData& userData = {});
    void CloseUIForm(const std::string& uiFormAssetName);
    bool HasUIForm(const std::string& uiFormAssetName) const;
    // The open form of that whole path, or null.
    UIForm* GetUIForm(const std::string& uiFormAssetName) const;
    // The open form whose short name equals the argument's short name, or null.
    UIForm* GetUIFormByShortName(const std::string& nameOrPath) const;
    const std::vector<std::string>& GetUINamesShow() const { return m_UINamesShow; }
    int LastSerialId() const { return m_Serial; }
    bool IsShutdown() const { return m_IsShutdown; }

    void Update(float elapseSeconds, float realElapseSeconds);
    void Shutdown();

private:
    bool AddUINamesShow(const std::string& path);
    void RemoveUINamesShow(const std::string& path);
    void InternalOpenUIForm(int serialId, const std::string& path, UIGroup& group, SceneObject* instance, bool isNewInstance,
                            const UserData& userData);
    void OnLoadSuccess(const std::string& path, const AssetPtr& asset, const UserData& userData);
    void OnLoadFailure(const std::string& path, LoadResourceStatus status, const std::string& message);

    std::string _mainViewPath;
    std::vector<std::unique_ptr<UIGroup>> m_UIGroups; // in the order added
    LoadAssetCallbacks m_LoadAssetCallbacks;
    ResourceComponent* m_ResourceManager = nullptr;
    IUIHelper* m_UIHelper = nullptr;
    int m_Serial = 0;
    bool m_IsShutdown = false;
    std::vector<std::string> m_UINamesShow;
    std::vector<std::string> _spareNames; // strings of names no longer showing, used again
    std::function<void()> m_CloseCb;
    bool m_HasUIFormClosed = false;
};

// The scene-side service (MyGameEntry::UI()), held by the context. Adds its update to the frame's
// UIForms phase.
class UIComponent {
public:
    static constexpr std::string_view kFormsFolder = "Forms";
    static constexpr std::string_view kDefaultGroup = "Default";

    // "UIPopup_Task" → "UI/Forms/UIPopup/UIPopup_Task"; a name without "_" takes the prefix's place.
    static std::string GetUIFormAssetPath(std::string_view formName);
    // The same written into `out` (its storage reused).
    static void WriteUIFormAssetPath(std::string_view formName, std::string& out);
    // The group of a form name (or of a path's last segment): its prefix, or "Default".
    static std::string GetUIGroupName(std::string_view nameOrPath);

    UIComponent();
    ~UIComponent();
    UIComponent(const UIComponent&) = delete;
    UIComponent& operator=(const UIComponent&) = delete;

    int OpenUIForm(const std::string& uiFormAssetName, bool isWholePath = false, UserData userData = {});
    void OpenUIFormWaitForNoPopup(const std::string& uiFormAssetName, bool isWholePath = false, UserData userData = {});
    // True when a showing form is not one of the usual forms (main view, currency bar, task tip, toast).
    bool HasUIOpen() const;
    void CloseUIForm(UIForm* uiForm);
    void CloseUIForm(const std::string& uiFormAssetName, bool isWholePath = false);
    void CloseAllPopups();
    void CloseAllViewsBesides(const std::vector<std::string>& besidesUiNames);
    UIForm* GetUIForm(const std::string& uiFormAssetName) const;
    bool HasUIForm(const std::string& uiFormAssetName) const;
    const std::vector<std::string>& GetUINamesShow() const;
    void ShowToast(const std::string& text, float stayY = 0);
    bool AddUIGroup(const std::string& uiGroupName, int depth);

    UIManager& Manager() { return *m_UIManager; }
    DefaultUIHelper& Helper() { return *m_CustomUIFormHelper; }
    size_t WaitQueueCount() const { return m_WaitForQueue.size(); }

    void Update(float elapseSeconds, float realElapseSeconds);
    // Adds Update to the frame loop's UIForms phase (once).
    void InstallFrameHook();

private:
    struct WaitEntry {
        std::string name;
        bool isWholePath;
        UserData userData;
    };
    void OnUIFormClosed();

    std::unique_ptr<DefaultUIHelper> m_CustomUIFormHelper;
    std::unique_ptr<UIManager> m_UIManager;
    std::vector<std::pair<std::string, int>> m_UIGroups;
    std::deque<WaitEntry> m_WaitForQueue;
    std::set<std::string, std::less<>> m_UsualUiDic;
    bool _hooked = false;
    std::deque<std::string> _openPaths; // per nesting depth of OpenUIForm
    size_t _openDepth = 0;
};

} // namespace terminus
