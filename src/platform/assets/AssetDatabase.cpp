#include "platform/assets/AssetDatabase.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace terminus {

namespace fs = std::filesystem;

namespace {

const std::vector<const char*>& Extensions(AssetKind kind) {
    static const std::vector<const char*> kJson = {".json"};
    static const std::vector<const char*> kSprite = {".svg", ".png"};
    static const std::vector<const char*> kSound = {".wav", ".ogg"};
    static const std::vector<const char*> kAny = {".json", ".svg", ".png", ".wav", ".ogg"};
    switch (kind) {
    case AssetKind::Text:
    case AssetKind::Template:
    case AssetKind::Scene: return kJson;
    case AssetKind::Sprite: return kSprite;
    case AssetKind::Sound: return kSound;
    case AssetKind::Any: break;
    }
    return kAny;
}

// A relative path of plain names: not empty, not absolute, no "..", no NUL. '\\' counts as a separator
// here so that "a\\..\\b" cannot slip through.
bool IsSafeRelative(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    if (path.front() == '/' || path.front() == '\\') return false;
    if (path.size() >= 2 && path[1] == ':') return false; // drive letter
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

bool HasExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

// True when `p` (already canonical) lies inside the canonical root.
bool Inside(const fs::path& root, const fs::path& p) {
    auto r = root.begin();
    auto q = p.begin();
    for (; r != root.end(); ++r, ++q) {
        if (r->empty()) continue; // trailing separator of the root
        if (q == p.end() || *r != *q) return false;
    }
    return true;
}

constexpr int64_t kSettledNs = 2'000'000'000;

int64_t NowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

AssetKind KindOf(const std::string& file, AssetKind requested) {
    if (requested != AssetKind::Any) return requested;
    const std::string ext = fs::path(file).extension().string();
    if (ext == ".png" || ext == ".svg") return AssetKind::Sprite;
    if (ext == ".wav" || ext == ".ogg") return AssetKind::Sound;
    return AssetKind::Text;
}

} // namespace

const json::Value* Asset::Json() const {
    if (!_parsed) {
        _parsed = true;
        _json = json::Parse(_text);
    }
    return _json ? &*_json : nullptr;
}

bool AssetDatabase::RootIsReadable() const {
    std::error_code ec;
    return !_root.empty() && fs::is_directory(_root, ec) && ::access(_root.c_str(), R_OK | X_OK) == 0;
}

std::optional<std::string> AssetDatabase::Resolve(const std::string& path, AssetKind kind) const {
    if (_root.empty() || !IsSafeRelative(path)) return std::nullopt;
    std::error_code ec;
    const fs::path root = fs::canonical(_root, ec);
    if (ec) return std::nullopt;

    std::vector<std::string> candidates;
    if (HasExtension(path)) candidates.push_back(path);
    for (const char* ext : Extensions(kind)) candidates.push_back(path + ext);

    for (const std::string& candidate : candidates) {
        const fs::path full = root / candidate;
        if (!fs::is_regular_file(full, ec)) continue;
        // A symlink may still point out of the folder.
        const fs::path real = fs::weakly_canonical(full, ec);
        if (ec || !Inside(root, real)) continue;
        return full.string();
    }
    return std::nullopt;
}

std::optional<AssetDatabase::FileStamp> AssetDatabase::Stamp(const std::string& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return std::nullopt;
    FileStamp stamp;
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<uint64_t>(st.st_size);
    stamp.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.mode = static_cast<uint32_t>(st.st_mode);
    return stamp;
}

std::shared_ptr<const Asset> AssetDatabase::LoadNow(const std::string& path, AssetKind kind, std::string* error) const {
    // The key is written into a string kept between calls: a read served from memory allocates nothing.
    std::string& key = _keyScratch;
    key.assign(1, static_cast<char>('0' + static_cast<int>(kind)));
    key += _root;
    key += '\0';
    key += path;
    if (auto it = _cache.find(key); it != _cache.end()) {
        const std::optional<FileStamp> now = Stamp(it->second.file);
        if (now && *now == it->second.stamp) return it->second.asset;
        _cache.erase(it);
    }
    const std::optional<std::string> file = Resolve(path, kind);
    if (!file) {
        if (error) *error = "Asset '" + path + "' not found.";
        return nullptr;
    }
    const std::optional<FileStamp> before = Stamp(*file);
    std::ifstream in(*file, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
        if (error) *error = "Asset '" + path + "' could not be read.";
        return nullptr;
    }
    auto asset = std::make_shared<const Asset>(path, KindOf(*file, kind), std::move(text));
    // Kept only when the file did not change while it was read and its time stamp is old enough that a
    // later write cannot carry the same one (file times are coarse).
    if (before && Stamp(*file) == before && S_ISREG(before->mode) && before->mtimeNs < NowNs() - kSettledNs)
        _cache[key] = Cached{*file, *before, asset};
    return asset;
}

std::vector<std::string> AssetDatabase::CachedFiles() const {
    std::vector<std::string> files;
    for (const auto& [key, cached] : _cache) files.push_back(cached.file);
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

std::shared_ptr<AssetRequest> AssetDatabase::LoadAsync(const std::string& path, AssetKind kind) {
    auto request = std::make_shared<AssetRequest>();
    request->_path = path;
    request->_kind = kind;
    _inFlight.push_back(request);
    return request;
}

void AssetDatabase::Update() {
    // Stage 0 → 1: under way (progress 0.5). Stage 1 → done: read now, so a file changed or removed in
    // between is seen as it is when the request completes.
    // The requests still under way go to a list kept between updates (it and the in-flight list swap).
    std::vector<std::shared_ptr<AssetRequest>>& still = _stillInFlight;
    still.clear();
    for (auto& request : _inFlight) {
        if (request->_stage == 0) {
            request->_stage = 1;
            request->_progress = 0.5f;
            still.push_back(std::move(request));
            continue;
        }
        std::string error;
        request->_asset = LoadNow(request->_path, request->_kind, &error);
        request->_error = request->_asset ? std::string() : error;
        request->_progress = 1.0f;
        request->_stage = 2;
        request->_done = true;
    }
    _inFlight.swap(still);
    still.clear();
}

} // namespace terminus
