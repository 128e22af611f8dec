#pragma once
// The configuration store: loads every table asset "Configs/<Table>" once at start-up through the
// asset folder, keeps one table object per class, and answers look-ups by class.
//
// Game code reaches it as ConfigDataComponent::Current() (the current context's instance).
// Loads are asynchronous: PreLoadAllConfig() requests all thirteen tables; the answers are collected
// by Update() (and by IsLoadDone(), so a procedure that polls IsLoadDone() every frame needs nothing
// else). A table that fails (missing asset, malformed JSON, a bad row or field, a duplicate key) is
// left absent and its fault is recorded: LoadErrors() lists every fault in the order it was found,
// FirstLoadError() gives the first one as one line for the loading screen.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "config/ConfigData.h"
#include "config/ConfigTables.h"

namespace terminus {

class Asset;
class AssetDatabase;
class AssetRequest;
class ConfigManager;

// Raised by look-ups of tables that are not loaded and by misuse of the registration calls.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One fault found while loading a table.
struct ConfigLoadError {
    std::string Table; // table class, e.g. "GoodsConfig" (empty for a fault of the asset folder)
    std::string Path; // asset path, e.g. "Configs/GoodsConfig"
    std::string Message; // the whole logged line
};

// Locates a table's asset and turns it into a registered table object.
class IConfigHelper {
public:
    virtual ~IConfigHelper() = default;
    virtual std::string GetConfigPath(const ConfigTableType& type) const = 0;
    // Builds the table from the asset and registers it. False with the logged line in *error when the
    // asset is not a text asset or its content does not load.
    virtual bool CreateConfigData(ConfigManager& configManager, const Asset* asset, const ConfigTableType& type,
                                  std::string* error) const = 0;
};

class DefaultConfigHelper final : public IConfigHelper {
public:
    // "Configs/{0}" with the table class's short name.
    std::string GetConfigPath(const ConfigTableType& type) const override;
    bool CreateConfigData(ConfigManager& configManager, const Asset* asset, const ConfigTableType& type, std::string* error) const override;
};

class ConfigManager {
public:
    ConfigManager();
    ~ConfigManager();
    ConfigManager(const ConfigManager&) = delete;
    ConfigManager& operator=(const ConfigManager&) = delete;

    void SetConfigDataHelper(const IConfigHelper* helper) { m_ConfigHelper = helper; }
    void SetResourceManager(AssetDatabase* resourceManager) { m_ResourceManager = resourceManager; }

    // Requests every table in declaration order. Logs an error and does nothing without a loader or
    // an asset folder, or when a load was already started (until Shutdown).
    void PreLoadAllConfig();
    // Collects the answered requests: each success is parsed and registered, each fault recorded.
    void Update();
    // True when every requested table has been answered (also before PreLoadAllConfig).
    bool IsLoadDone();
    int LoadingCount() const { return m_loadingCount; }

    // The loaded table of class T; throws ConfigError "Data Type '{0}' is not exist." when absent.
    template <class T> T& GetData() const {
        if (T* table = FindData<T>()) return *table;
        throw ConfigError(NotExistMessage(T::kTypeName));
    }
    // The loaded table of class T, or nullptr.
    template <class T> T* FindData() const {
        auto it = m_dicDataInfos.find(std::type_index(typeid(T)));
        return it == m_dicDataInfos.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    int ConfigDataCount() const { return static_cast<int>(m_dicDataInfos.size()); }

    // Registers a table under its class. Throws ConfigError "Can not add null data" for null and
    // "Data Type '{0}' already exists." when that class already has a table.
    void AddData(std::unique_ptr<ConfigData> data, std::type_index dataType);
    // Unregisters `data` and hands it back. Throws "Data Type '{0}' is not exist." when its class has
    // no table and "Data '{0}' is not the same instance." when another table is registered.
    std::unique_ptr<ConfigData> RemoveData(const ConfigData& data);
    // Unregisters the table of class T, whatever it is; throws when there is none.
    template <class T> std::unique_ptr<ConfigData> RemoveData() { return RemoveData(std::type_index(typeid(T)), T::kTypeName); }

    // Empties the store, drops outstanding requests and recorded faults.
    void Shutdown();

    const std::vector<ConfigLoadError>& LoadErrors() const { return _loadErrors; }
    bool HasLoadError() const { return !_loadErrors.empty(); }
    // The first recorded fault's line, or empty.
    std::string FirstLoadError() const { return _loadErrors.empty() ? std::string() : _loadErrors.front().Message; }

    static std::string NotExistMessage(std::string_view typeName);

private:
    struct Pending {
        const ConfigTableType* type;
        std::string path;
        std::shared_ptr<AssetRequest> request;
    };
    void OnLoadSuccess(const Pending& pending, const Asset& asset);
    void OnLoadFailure(const Pending& pending, const std::string& errorMessage);
    void Record(std::string table, std::string path, std::string message);
    std::unique_ptr<ConfigData> RemoveData(std::type_index type, const char* typeName);
    static const char* NameOf(std::type_index type);

    std::unordered_map<std::type_index, std::unique_ptr<ConfigData>> m_dicDataInfos;
    const IConfigHelper* m_ConfigHelper = nullptr;
    AssetDatabase* m_ResourceManager = nullptr;
    int m_loadingCount = 0;
    bool _preloadStarted = false;
    std::vector<Pending> _pending;
    std::vector<ConfigLoadError> _loadErrors;
};

// The service through which game code reaches the tables (MyGameEntry's ConfigData).
class ConfigDataComponent {
public:
    // The current context's store (built at start-up, wired to the context's asset folder).
    static ConfigDataComponent& Current();

    ConfigDataComponent();
    ~ConfigDataComponent();

    void PreLoadAllConfig() { m_ConfigManager->PreLoadAllConfig(); }
    bool IsLoadDone() { return m_ConfigManager->IsLoadDone(); }
    // Per frame: collects answered table requests.
    void Update() { m_ConfigManager->Update(); }

    // Throws ConfigError "Data Type '{0}' is not exist." when T is not loaded.
    template <class T> T& GetConfigData() const { return m_ConfigManager->GetData<T>(); }
    template <class T> T& GetConfig() const { return GetConfigData<T>(); }
    template <class T> T* FindConfigData() const { return m_ConfigManager->FindData<T>(); }
    int ConfigCount() const { return m_ConfigManager->ConfigDataCount(); }

    const std::vector<ConfigLoadError>& LoadErrors() const { return m_ConfigManager->LoadErrors(); }
    bool HasLoadError() const { return m_ConfigManager->HasLoadError(); }
    std::string FirstLoadError() const { return m_ConfigManager->FirstLoadError(); }
    std::string FirstError() const { return FirstLoadError(); }

    // Replaces the loader (tests, tools); null restores the default one.
    void SetCustomConfigDataHelper(std::unique_ptr<IConfigHelper> helper);
    ConfigManager& Manager() { return *m_ConfigManager; }

private:
    ConfigManager* m_ConfigManager;
    std::unique_ptr<IConfigHelper> m_ConfigHelper;
};

} // namespace terminus
