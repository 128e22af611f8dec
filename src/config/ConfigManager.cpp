/*
 * Loads the configuration tables and stores them by class. PreLoadAllConfig() sends one asset
 * request per table type and keeps it in _pending; Update() takes out the answered ones and passes
 * each to OnLoadSuccess() or OnLoadFailure(). A success goes through the helper, which parses the
 * text and calls back into AddData(); load faults end in Record(). ConfigDataComponent owns the
 * helper, the manager only points to it.
 */
#include "config/ConfigManager.h"

#include "config/TextManager.h"
#include "core/MyGameEntry.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"

namespace terminus {

// ---- DefaultConfigHelper ----

std::string DefaultConfigHelper::GetConfigPath(const ConfigTableType& type) const { return std::string("Configs/") + type.name; }

bool DefaultConfigHelper::CreateConfigData(ConfigManager& configManager, const Asset* asset, const ConfigTableType& type,
                                           std::string* error) const {
    const std::string failed = std::string(type.name) + " - 配置表读取失败";
    // Preloading requests assets as AssetKind::Any, so that kind is let through beside Text.
    if (!asset || (asset->Kind() != AssetKind::Text && asset->Kind() != AssetKind::Any)) {
        if (error) *error = failed;
        return false;
    }
    std::unique_ptr<ConfigData> table = type.create();
    std::string reason;
    // The table is still owned locally here, so a failed load destroys it and nothing half-filled
    // reaches the store.
    if (!table->LoadConfig(asset->Text(), &reason)) {
        if (error) *error = failed + ": " + asset->Path() + " " + reason;
        return false;
    }
    configManager.AddData(std::move(table), type.type);
    return true;
}

// ---- ConfigManager ----

ConfigManager::ConfigManager() = default;
ConfigManager::~ConfigManager() = default;

std::string ConfigManager::NotExistMessage(std::string_view typeName) { return "Data Type '" + std::string(typeName) + "' is not exist."; }

const char* ConfigManager::NameOf(std::type_index type) {
    for (const ConfigTableType& t : AllConfigTableTypes())
        if (t.type == type) return t.name;
    // For a class outside the table list the name is implementation-defined, so it suits messages
    // only.
    return type.name();
}

void ConfigManager::Record(std::string table, std::string path, std::string message) {
    // Must precede the push, which moves the message away.
    log::Error(message);
    _loadErrors.push_back(ConfigLoadError{std::move(table), std::move(path), std::move(message)});
}

void ConfigManager::PreLoadAllConfig() {
    // Tested before _preloadStarted is set, so a call made too early can be repeated once both are
    // wired.
    if (!m_ConfigHelper || !m_ResourceManager) {
        Record({}, {}, "Config helper or asset folder is not set; configuration tables cannot be loaded.");
        return;
    }
    if (_preloadStarted) {
        log::Warning("Configuration tables are already loading or loaded.");
        return;
    }
    _preloadStarted = true;
    // Recorded ahead of any table's fault, so FirstLoadError() can name the folder as the cause.
    // The requests still go out and are counted down as usual.
    if (!m_ResourceManager->RootIsReadable())
        Record({}, {}, "Asset folder '" + m_ResourceManager->Root() + "' is not readable; no configuration table can load.");
    for (const ConfigTableType& type : AllConfigTableTypes()) {
        std::string path = m_ConfigHelper->GetConfigPath(type);
        ++m_loadingCount;
        std::shared_ptr<AssetRequest> request = m_ResourceManager->LoadAsync(path, AssetKind::Any);
        // `&type` points into the static list of AllConfigTableTypes(), so it outlives the
        // request.
        _pending.push_back(Pending{&type, std::move(path), std::move(request)});
    }
}

void ConfigManager::Update() {
    if (_pending.empty()) return;
    // Answers are handled in request order; handling may not add requests, so a snapshot is safe.
    std::vector<Pending> answered;
    std::vector<Pending> waiting;
    // A null request counts as answered, otherwise it would wait forever; it is reported below as
    // "no request". Both lists keep the request order.
    for (Pending& p : _pending) (p.request && !p.request->IsDone() ? waiting : answered).push_back(std::move(p));
    _pending = std::move(waiting);
    for (const Pending& p : answered) {
        // Lowered for failures too, so a missing table cannot hold up IsLoadDone().
        --m_loadingCount;
        std::shared_ptr<const Asset> asset = p.request ? p.request->Result() : nullptr;
        if (asset) OnLoadSuccess(p, *asset);
        else OnLoadFailure(p, p.request ? p.request->Error() : std::string("no request"));
    }
}

// True means answered, not loaded: HasLoadError() tells whether a table failed.
bool ConfigManager::IsLoadDone() {
    Update();
    return m_loadingCount == 0;
}

void ConfigManager::OnLoadSuccess(const Pending& pending, const Asset& asset) {
    // AddData() throws on a class already registered; testing here turns that into a recorded
    // fault.
    if (m_dicDataInfos.count(pending.type->type)) {
        Record(pending.type->name, pending.path, std::string(pending.type->name) + " - 配置表读取失败: the table is already loaded");
        return;
    }
    std::string error;
    if (!m_ConfigHelper || !m_ConfigHelper->CreateConfigData(*this, &asset, *pending.type, &error))
        Record(pending.type->name, pending.path, error.empty() ? std::string(pending.type->name) + " - 配置表读取失败" : error);
}

void ConfigManager::OnLoadFailure(const Pending& pending, const std::string& errorMessage) {
    std::string message = "读取 " + pending.path + " Config 失败";
    if (!errorMessage.empty()) message += ": " + errorMessage;
    Record(pending.type->name, pending.path, std::move(message));
}

// `dataType` must be the class of `*data`: FindData() relies on it for its static_cast.
void ConfigManager::AddData(std::unique_ptr<ConfigData> data, std::type_index dataType) {
    if (!data) throw ConfigError("Can not add null data");
    if (m_dicDataInfos.count(dataType)) throw ConfigError("Data Type '" + std::string(NameOf(dataType)) + "' already exists.");
    m_dicDataInfos.emplace(dataType, std::move(data));
}

std::unique_ptr<ConfigData> ConfigManager::RemoveData(const ConfigData& data) {
    std::type_index type(typeid(data));
    auto it = m_dicDataInfos.find(type);
    if (it == m_dicDataInfos.end()) throw ConfigError(NotExistMessage(data.TypeName()));
    // Compared before anything moves, so a refused removal leaves the store unchanged.
    if (it->second.get() != &data) throw ConfigError("Data '" + std::string(data.TypeName()) + "' is not the same instance.");
    std::unique_ptr<ConfigData> removed = std::move(it->second);
    m_dicDataInfos.erase(it);
    return removed;
}

std::unique_ptr<ConfigData> ConfigManager::RemoveData(std::type_index type, const char* typeName) {
    auto it = m_dicDataInfos.find(type);
    if (it == m_dicDataInfos.end()) throw ConfigError(NotExistMessage(typeName));
    std::unique_ptr<ConfigData> removed = std::move(it->second);
    m_dicDataInfos.erase(it);
    return removed;
}

// Destroys the tables, so references from GetData() end here. Helper and asset folder stay set,
// and PreLoadAllConfig() may run again.
void ConfigManager::Shutdown() {
    m_dicDataInfos.clear();
    m_loadingCount = 0;
    _pending.clear();
    _loadErrors.clear();
    _preloadStarted = false;
}

// ---- ConfigDataComponent ----

ConfigDataComponent& ConfigDataComponent::Current() { return Context::Current().Get<ConfigDataComponent>(); }

ConfigDataComponent::ConfigDataComponent()
    : m_ConfigManager(&Context::Current().Get<ConfigManager>()), m_ConfigHelper(std::make_unique<DefaultConfigHelper>()) {
    m_ConfigManager->SetConfigDataHelper(m_ConfigHelper.get());
    m_ConfigManager->SetResourceManager(&MyGameEntry::Assets());
}

ConfigDataComponent::~ConfigDataComponent() {
    // The store was made before this component, so it is destroyed after it: it must not keep our loader.
    m_ConfigManager->SetConfigDataHelper(nullptr);
}

void ConfigDataComponent::SetCustomConfigDataHelper(std::unique_ptr<IConfigHelper> helper) {
    m_ConfigHelper = helper ? std::move(helper) : std::make_unique<DefaultConfigHelper>();
    // Replacing the helper destroyed the one the manager pointed to, so the new pointer has to
    // follow at once. Requests already out keep their old path, but the new helper builds their
    // tables.
    m_ConfigManager->SetConfigDataHelper(m_ConfigHelper.get());
}

} // namespace terminus
