#include "platform/render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <typeinfo>

#include "platform/input/Camera.h"
#include "platform/scene/SceneWorld.h"

namespace terminus::render {
namespace {

// What the renderer needs of a camera: its world placement, zoom and clip planes.
CameraView ViewOf(const Camera& camera) {
    const SceneObject& eye = camera.Object();
    return CameraView{eye.Position(), eye.Rotation(), camera.ViewHalfHeight(), camera.NearClipPlane(), camera.FarClipPlane()};
}

template <class T> void SortBackToFront(std::vector<T>& items) {
    std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.depth > b.depth; });
}

// The world placement of an object, built down the tree with the same operations SceneObject uses, so
// that the results match Position(), Rotation() and LossyScale() exactly without their walks upwards.
struct Placement {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};

// One walk over the scene: the drawables (depths come after, once the camera is known) and, when
// asked, the main camera as Camera::Main would find it (the first one in the same order).
struct Collector {
    RenderFrame& frame;
    const Camera* camera = nullptr;
    bool findCamera = false;
    size_t texts = 0;

    void Walk(const SceneObject& o, const Placement* parent) {
        if (!o.ActiveSelf()) return;
        Placement here;
        if (parent) {
            here.position = parent->rotation * Vec3::Scale(parent->scale, o.LocalPosition()) + parent->position;
            here.rotation = (parent->rotation * o.LocalRotation()).Normalized();
            here.scale = Vec3::Scale(parent->scale, o.LocalScale());
        } else {
            here = {o.LocalPosition(), o.LocalRotation(), o.LocalScale()};
        }
        const size_t count = o.ComponentCount();
        for (size_t i = 0; i < count; ++i) {
            Component* c = o.ComponentAt(i);
            if (!c || !c->Enabled()) continue;
            // By exact type: a comparison of type records, much cheaper than casts over the many
            // components that draw nothing.
            const std::type_info& type = typeid(*c);
            if (type == typeid(PrimitiveMesh)) {
                auto* mesh = static_cast<PrimitiveMesh*>(c);
                Vec3 s = Vec3::Scale(mesh->Size(), here.scale);
                frame.primitives.push_back(
                    {mesh->Shape(), here.position, here.rotation, {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}, mesh->GetColor(), 0});
            } else if (type == typeid(TextMesh)) {
                auto* text = static_cast<TextMesh*>(c);
                if (text->Text().empty()) continue;
                if (texts == frame.texts.size()) frame.texts.emplace_back();
                DrawText& t = frame.texts[texts++];
                t.text.assign(text->Text()); // keeps the slot's storage
                t.position = here.position;
                t.fontSize = text->FontSize();
                t.color = text->GetColor();
            } else if (type == typeid(ContactShadow)) {
                auto* shadow = static_cast<ContactShadow*>(c);
                Vec3 f = here.rotation * Vec3{0, 0, 1};
                float yaw = std::atan2(f.x, f.z) * 57.2957795f;
                Vec2 size = shadow->Footprint();
                frame.shadows.push_back({here.position, size, yaw, shadow->Opacity()});
            } else if (findCamera && !camera && type == typeid(Camera)) {
                auto* cam = static_cast<Camera*>(c);
                if (cam->IsMain()) camera = cam;
            }
        }
        for (size_t i = 0; i < o.ChildCount(); ++i) Walk(*o.Child(i), &here);
    }
};

} // namespace

void CollectRenderFrameByWalk(const SceneWorld& world, const Camera* camera, RenderFrame& frame) {
    frame.hasCamera = false;
    frame.camera = CameraView{};
    frame.primitives.clear();
    frame.shadows.clear();
    frame.ui.clear();
    Collector collector{frame, camera, camera == nullptr};
    for (const SceneObject* root : world.AllRoots()) collector.Walk(*root, nullptr);
    frame.texts.resize(collector.texts);
    camera = collector.camera;
    if (!camera) {
        frame.primitives.clear();
        frame.texts.clear();
        frame.shadows.clear();
        return;
    }
    frame.hasCamera = true;
    frame.camera = ViewOf(*camera);
    // Depths along the view; what lies outside the near and far planes goes.
    const Vec3 origin = frame.camera.position, forward = frame.camera.rotation * Vec3{0, 0, 1};
    const float nearClip = frame.camera.nearClip, farClip = frame.camera.farClip;
    auto cull = [&](auto& items) {
        for (auto& item : items) item.depth = Vec3::Dot(item.position - origin, forward);
        std::erase_if(items, [&](const auto& item) { return !(item.depth >= nearClip && item.depth <= farClip); });
    };
    cull(frame.primitives);
    cull(frame.texts);
    SortBackToFront(frame.primitives);
    SortBackToFront(frame.texts);
}

namespace {

// The kinds of the world's drawables, in the order they are tracked.
enum Kind : uint32_t { kPrimitive, kText, kShadow, kCamera };

// A drawn record's place in a back-to-front order: its depth and tree rank, copied beside its slot so
// that sorting reads one small array.
struct OrderKey {
    float depth;
    uint32_t rank;
    uint32_t slot;
};

// The drawn records of one kind, by slot, as parallel lists: a move writes its draw value (a cache line
// of its own for a primitive) and reads little else, and bringing the order's keys up to date reads only
// the small lists of depths, ranks and states.
template <class Draw, size_t Align> struct Records {
    struct Line {
        alignas(Align) Draw d;
    };
    static constexpr uint8_t kLive = 1, kVisible = 2, kListed = 4;
    std::vector<Line> draw;
    std::vector<float> depth;
    std::vector<uint32_t> rank; // tree order, for ties
    std::vector<uint8_t> state;
    void Resize(size_t n) {
        draw.resize(n);
        depth.resize(n);
        rank.resize(n);
        state.resize(n);
    }
    static void Clear(uint8_t& s, uint8_t bits) { s = static_cast<uint8_t>(s & ~bits); }
};

// What each drawable drew in the last frame, kept beside the world's drawables by slot, and the last
// frame's back-to-front orders. A record is worked out again only when its component joined, its
// placement or drawn values changed (the world's change list), or the view moved (depths only).
struct Kept : Drawables::Consumer {
    CollectStats stats; // of the last collection
    struct Shadow {
        DrawShadow draw;
        Quat rotation; // the world rotation the yaw was taken from
        bool live = false, unsettled = false;
    };
    Records<DrawPrimitive, 64> primitives;
    std::vector<Vec3> meshSizes; // each primitive's mesh size, for a move
    Records<DrawText, alignof(DrawText)> texts;
    std::vector<Shadow> shadows;
    std::vector<OrderKey> primitiveOrder, textOrder; // back to front
    std::vector<uint32_t> unsettled; // shadows whose footprint is measured again each frame
    std::vector<uint32_t> touchedPrimitives, touchedTexts;
    // The view the depths were taken from.
    bool hasView = false;
    Vec3 origin, forward;
    float nearClip = 0, farClip = 0;
};

// A record worked out again: from its component's values when they changed, else (a move) from the
// values kept in it.
void Place(const SceneObject& o, DrawPrimitive& d, Vec3& meshSize, const PrimitiveMesh* mesh) {
    if (mesh) {
        d.shape = mesh->Shape();
        d.color = mesh->GetColor();
        meshSize = mesh->Size();
    }
    const Vec3 s = Vec3::Scale(meshSize, o.LossyScale());
    d.position = o.Position();
    d.rotation = o.Rotation();
    d.size = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

void Place(const SceneObject& o, Kept::Shadow& r, const ContactShadow* shadow) {
    if (shadow) {
        r.draw.size = shadow->Footprint();
        r.draw.opacity = shadow->Opacity();
    }
    // Most moves turn nothing: the yaw stays while the rotation keeps its bits.
    const Quat rotation = o.Rotation();
    if (shadow || !SameBits(rotation, r.rotation)) {
        const Vec3 f = rotation * Vec3{0, 0, 1};
        r.draw.yawDegrees = std::atan2(f.x, f.z) * 57.2957795f;
        r.rotation = rotation;
    }
    r.draw.position = o.Position();
}

// Back to front, ties in tree order: an insertion pass over the last frame's nearly sorted order, or a
// full sort when the pass finds too much out of place.
void SortBackToFront(std::vector<OrderKey>& order) {
    auto before = [](const OrderKey& x, const OrderKey& y) { return x.depth > y.depth || (x.depth == y.depth && x.rank < y.rank); };
    size_t budget = 4 * order.size() + 64;
    for (size_t i = 1; i < order.size(); ++i) {
        const OrderKey item = order[i];
        size_t j = i;
        for (; j > 0 && before(item, order[j - 1]); --j) order[j] = order[j - 1];
        order[j] = item;
        const size_t moved = i - j;
        if (moved > budget) {
            std::sort(order.begin(), order.end(), before);
            return;
        }
        budget -= moved;
    }
}

} // namespace

const CollectStats& LastCollectStats(const SceneWorld& world) {
    static const CollectStats none;
    const auto* kept = static_cast<const Kept*>(world.GetDrawables().GetConsumer());
    return kept ? kept->stats : none;
}

void CollectRenderFrame(const SceneWorld& world, const Camera* camera, RenderFrame& frame) {
    struct Clock {
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        CollectStats* stats = nullptr;
        ~Clock() {
            if (stats) stats->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    } clock;
    Drawables& drawables = world.GetDrawables();
    if (!drawables.Tracking()) drawables.Track({&typeid(PrimitiveMesh), &typeid(TextMesh), &typeid(ContactShadow), &typeid(Camera)});
    auto* kept = static_cast<Kept*>(drawables.GetConsumer());
    if (!kept) {
        auto made = std::make_unique<Kept>();
        kept = made.get();
        drawables.SetConsumer(std::move(made));
    }
    Kept& k = *kept;
    clock.stats = &k.stats;
    drawables.Flush();
    k.primitives.Resize(drawables.SlotCount(kPrimitive));
    k.meshSizes.resize(drawables.SlotCount(kPrimitive));
    k.texts.Resize(drawables.SlotCount(kText));
    k.shadows.resize(drawables.SlotCount(kShadow));
    for (uint32_t id : drawables.Removed()) {
        const uint32_t slot = Drawables::Slot(id);
        switch (Drawables::Kind(id)) {
        case kPrimitive: k.primitives.Clear(k.primitives.state[slot], k.primitives.kLive | k.primitives.kVisible); break;
        case kText: k.texts.Clear(k.texts.state[slot], k.texts.kLive | k.texts.kVisible); break;
        case kShadow: k.shadows[slot].live = false; break;
        default: break;
        }
    }
    k.touchedPrimitives.clear();
    k.touchedTexts.clear();
    // Mostly moves: the placements of many objects are read. The changed ids, their objects and what
    // changed lie in line; the objects, their parents and the records are fetched a few members ahead.
    const std::vector<uint32_t>& changed = drawables.Changed();
    const std::vector<SceneObject*>& objects = drawables.ChangedObjects();
    const std::vector<uint8_t>& changes = drawables.Changes();
    const size_t count = changed.size();
    constexpr size_t kAhead = 8;
    auto fetchRecord = [&](uint32_t id) {
        const uint32_t slot = Drawables::Slot(id);
        switch (Drawables::Kind(id)) {
        case kPrimitive:
            __builtin_prefetch(&k.primitives.draw[slot], 1);
            __builtin_prefetch(&k.meshSizes[slot]);
            break;
        case kShadow: __builtin_prefetch(&k.shadows[slot], 1); break;
        default: break;
        }
    };
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            objects[i + kAhead]->PrefetchPlacement();
            fetchRecord(changed[i + kAhead]);
        }
        if (i + kAhead / 2 < count)
            if (const SceneObject* parent = objects[i + kAhead / 2]->Parent()) parent->PrefetchPlacement();
        if (i + 2 < count)
            if (const SceneObject* parent = objects[i + 2]->Parent(); parent && parent->Parent()) parent->Parent()->PrefetchPlacement();
        const uint8_t change = changes[i];
        if (!change) continue; // it left
        const uint32_t id = changed[i];
        const uint32_t slot = Drawables::Slot(id);
        const SceneObject& o = *objects[i];
        const bool values = (change & Drawables::kValues) != 0;
        switch (Drawables::Kind(id)) {
        case kPrimitive: {
            Place(o, k.primitives.draw[slot].d, k.meshSizes[slot], values ? static_cast<const PrimitiveMesh*>(drawables.At(id)) : nullptr);
            k.primitives.state[slot] |= k.primitives.kLive;
            k.touchedPrimitives.push_back(slot);
            break;
        }
        case kText: {
            DrawText& d = k.texts.draw[slot].d;
            if (values) {
                const auto* text = static_cast<const TextMesh*>(drawables.At(id));
                d.text.assign(text->Text());
                d.fontSize = text->FontSize();
                d.color = text->GetColor();
            }
            d.position = o.Position();
            k.texts.state[slot] |= k.texts.kLive;
            k.touchedTexts.push_back(slot);
            break;
        }
        case kShadow: {
            Kept::Shadow& r = k.shadows[slot];
            const auto* shadow = values ? static_cast<const ContactShadow*>(drawables.At(id)) : nullptr;
            Place(o, r, shadow);
            r.live = true;
            if (shadow && !r.unsettled && !shadow->FootprintSettled()) {
                r.unsettled = true;
                k.unsettled.push_back(slot);
            }
            break;
        }
        default: break;
        }
    }
    // Footprints that depend on what shows below them are measured every frame until they hold.
    std::erase_if(k.unsettled, [&](uint32_t slot) {
        Kept::Shadow& r = k.shadows[slot];
        const auto* shadow = static_cast<const ContactShadow*>(drawables.At(Drawables::Id(kShadow, slot)));
        if (r.live && shadow) {
            Place(shadow->Object(), r, shadow);
            if (!shadow->FootprintSettled()) return false;
        }
        r.unsettled = false;
        return true;
    });
    if (drawables.OrderChanged())
        for (uint32_t id : drawables.Order()) {
            const uint32_t slot = Drawables::Slot(id);
            if (Drawables::Kind(id) == kPrimitive) k.primitives.rank[slot] = drawables.Rank(id);
            else if (Drawables::Kind(id) == kText) k.texts.rank[slot] = drawables.Rank(id);
        }
    k.stats = {drawables.Order().size(), drawables.Changed().size(), drawables.Removed().size(), false, drawables.OrderChanged(), 0};
    // The main camera: the first in tree order.
    if (!camera) {
        uint32_t best = UINT32_MAX;
        for (uint32_t slot = 0; slot < drawables.SlotCount(kCamera); ++slot) {
            const uint32_t id = Drawables::Id(kCamera, slot);
            auto* cam = static_cast<const Camera*>(drawables.At(id));
            if (cam && cam->IsMain() && drawables.Rank(id) < best) best = drawables.Rank(id), camera = cam;
        }
    }
    drawables.EndFrame();

    frame.ui.clear();
    frame.shadows.clear();
    if (!camera) {
        frame.hasCamera = false;
        frame.camera = CameraView{};
        frame.primitives.clear();
        frame.texts.clear();
        k.hasView = false;
        return;
    }
    frame.hasCamera = true;
    frame.camera = ViewOf(*camera);
    const Vec3 origin = frame.camera.position, forward = frame.camera.rotation * Vec3{0, 0, 1};
    const float nearClip = frame.camera.nearClip, farClip = frame.camera.farClip;
    const bool sameView = k.hasView && SameBits(origin, k.origin) && SameBits(forward, k.forward) && SameBits(nearClip, k.nearClip) &&
        SameBits(farClip, k.farClip);
    k.stats.viewMoved = !sameView;
    k.hasView = true;
    k.origin = origin, k.forward = forward, k.nearClip = nearClip, k.farClip = farClip;

    // Depths along the view; what lies outside the near and far planes is not drawn.
    auto update = [&](auto& records, const std::vector<uint32_t>& touched, std::vector<OrderKey>& order, auto shows) {
        using R = std::remove_reference_t<decltype(records)>;
        auto one = [&](uint32_t slot) {
            uint8_t& state = records.state[slot];
            if (!(state & R::kLive)) return;
            auto& d = records.draw[slot].d;
            d.depth = Vec3::Dot(d.position - origin, forward);
            records.depth[slot] = d.depth;
            const bool visible = d.depth >= nearClip && d.depth <= farClip && shows(d);
            if (visible) state |= R::kVisible;
            else R::Clear(state, R::kVisible);
            if (visible && !(state & R::kListed)) {
                state |= R::kListed;
                order.push_back({0, 0, slot});
            }
        };
        if (sameView) {
            for (uint32_t slot : touched) one(slot);
        } else {
            for (uint32_t slot = 0; slot < records.state.size(); ++slot) one(slot);
        }
        // The keys of the last order brought up to date; what is no longer drawn leaves it.
        std::erase_if(order, [&](OrderKey& key) {
            uint8_t& state = records.state[key.slot];
            if ((state & (R::kLive | R::kVisible)) != (R::kLive | R::kVisible)) {
                R::Clear(state, R::kListed);
                return true;
            }
            key.depth = records.depth[key.slot];
            key.rank = records.rank[key.slot];
            return false;
        });
        SortBackToFront(order);
    };
    update(k.primitives, k.touchedPrimitives, k.primitiveOrder, [](const DrawPrimitive&) { return true; });
    update(k.texts, k.touchedTexts, k.textOrder, [](const DrawText& t) { return !t.text.empty(); });

    frame.primitives.resize(k.primitiveOrder.size());
    // In back-to-front order the records lie anywhere: fetched a few ahead.
    for (size_t i = 0, n = k.primitiveOrder.size(); i < n; ++i) {
        if (i + kAhead < n) __builtin_prefetch(&k.primitives.draw[k.primitiveOrder[i + kAhead].slot]);
        frame.primitives[i] = k.primitives.draw[k.primitiveOrder[i].slot].d;
    }
    frame.texts.resize(k.textOrder.size());
    for (size_t i = 0; i < k.textOrder.size(); ++i) {
        const DrawText& from = k.texts.draw[k.textOrder[i].slot].d;
        DrawText& t = frame.texts[i];
        t.text.assign(from.text); // keeps the slot's storage
        t.position = from.position;
        t.fontSize = from.fontSize;
        t.color = from.color;
        t.depth = from.depth;
    }
    for (uint32_t id : drawables.Order())
        if (Drawables::Kind(id) == kShadow)
            if (const Kept::Shadow& r = k.shadows[Drawables::Slot(id)]; r.live) frame.shadows.push_back(r.draw);
}

RenderFrame CollectRenderFrame(const SceneWorld& world, const Camera* camera) {
    RenderFrame frame;
    CollectRenderFrame(world, camera, frame);
    return frame;
}

void HeadlessRenderer::Draw(const RenderFrame& frame) {
    ++_frames;
    _lastPrimitives = frame.primitives.size();
    _lastTexts = frame.texts.size();
    _lastShadows = frame.shadows.size();
    _lastUi = frame.ui.size();
}

bool HeadlessRenderer::SaveScreenshot(const std::string& path, std::string& error) {
    error = "the headless renderer draws no image, so '" + path + "' was not written";
    return false;
}

} // namespace terminus::render
