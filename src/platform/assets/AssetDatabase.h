#pragma once
// The packaged asset folder, read by path. A path names a file under the root without its extension
// ("Configs/TransportBuildingConfig" finds "Configs/TransportBuildingConfig.json"; a path that already
// carries an extension is taken as it is). Loads are asynchronous: a request made in one frame
// completes at the earliest in a later Update, reporting progress, then either an asset or a failure.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/Json.h"

namespace terminus {

enum class AssetKind { Any, Text, Template, Scene, Sprite, Sound };

// A loaded asset: the file's bytes as text, with its JSON parsed on first use for templates and scenes.
class Asset {
public:
    Asset(std::string path, AssetKind kind, std::string text) : _path(std::move(path)), _kind(kind), _text(std::move(text)) {}
    const std::string& Path() const { return _path; }
    AssetKind Kind() const { return _kind; }
    const std::string& Text() const { return _text; }
    // Parsed JSON, or nullptr when the text is not JSON.
    const json::Value* Json() const;
    // One object derived from the content (the scene layer keeps its validated template here), made
    // once by whoever reads the asset that way.
    const std::shared_ptr<const void>& Derived() const { return _derived; }
    void SetDerived(std::shared_ptr<const void> derived) const { _derived = std::move(derived); }

private:
    std::string _path;
    AssetKind _kind;
    std::string _text;
    mutable std::optional<json::Value> _json;
    mutable bool _parsed = false;
    mutable std::shared_ptr<const void> _derived;
};

class AssetRequest {
public:
    bool IsDone() const { return _done; }
    float Progress() const { return _progress; }
    std::shared_ptr<const Asset> Result() const { return _asset; } // null when failed
    const std::string& Error() const { return _error; }
    const std::string& Path() const { return _path; }

private:
    friend class AssetDatabase;
    std::string _path;
    AssetKind _kind = AssetKind::Any;
    bool _done = false;
    float _progress = 0;
    int _stage = 0;
    std::shared_ptr<const Asset> _asset;
    std::string _error;
};

class AssetDatabase {
public:
    AssetDatabase() = default;
    explicit AssetDatabase(std::string root) : _root(std::move(root)) {}
    void SetRoot(std::string root) { _root = std::move(root); }
    const std::string& Root() const { return _root; }
    // True when the root is a readable folder.
    bool RootIsReadable() const;

    // Resolves a path to the file it names, or nullopt when no such file exists. Paths that leave the
    // root ("..", absolute) resolve to nothing.
    std::optional<std::string> Resolve(const std::string& path, AssetKind kind = AssetKind::Any) const;
    bool Exists(const std::string& path, AssetKind kind = AssetKind::Any) const { return Resolve(path, kind).has_value(); }

    // Synchronous read. Null with *error on failure. A file read before is served from memory (its
    // parsed JSON included) while it is unchanged on disk.
    std::shared_ptr<const Asset> LoadNow(const std::string& path, AssetKind kind = AssetKind::Any, std::string* error = nullptr) const;

    // Starts an asynchronous load; the request advances in Update (progress 0 → 0.5 → done).
    std::shared_ptr<AssetRequest> LoadAsync(const std::string& path, AssetKind kind = AssetKind::Any);
    void Update();
    size_t InFlight() const { return _inFlight.size(); }
    // The files served from memory now (every settled file read so far), each once; for benchmarks.
    std::vector<std::string> CachedFiles() const;

private:
    // What identifies a file's content for the cache: inode, type, size and modification time.
    struct FileStamp {
        uint64_t inode = 0, size = 0;
        int64_t mtimeNs = 0;
        uint32_t mode = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct Cached {
        std::string file;
        FileStamp stamp;
        std::shared_ptr<const Asset> asset;
    };
    static std::optional<FileStamp> Stamp(const std::string& file);

    std::string _root;
    std::vector<std::shared_ptr<AssetRequest>> _inFlight;
    mutable std::unordered_map<std::string, Cached> _cache; // by kind and path
    mutable std::string _keyScratch; // scratch of LoadNow
    std::vector<std::shared_ptr<AssetRequest>> _stillInFlight; // scratch of Update
};

} // namespace terminus
