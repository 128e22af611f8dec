#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/input/Camera.h"
#include "platform/scene/SceneWorld.h"

namespace terminus::render {
namespace {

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

struct Collector {
    RenderFrame& frame;
    Vec3 eye;
    Vec3 forward;
    size_t texts = 0;

    float DepthOf(const Vec3& p) const { return Vec3::Dot(p - eye, forward); }
    bool Visible(float depth) const { return depth >= frame.camera.nearClip && depth <= frame.camera.farClip; }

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
            if (auto* mesh = dynamic_cast<PrimitiveMesh*>(c)) {
                Vec3 s = Vec3::Scale(mesh->Size(), here.scale);
                DrawPrimitive p{mesh->Shape(), here.position, here.rotation, {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}, mesh->GetColor(), 0};
                p.depth = DepthOf(p.position);
                if (Visible(p.depth)) frame.primitives.push_back(p);
            } else if (auto* text = dynamic_cast<TextMesh*>(c)) {
                if (text->Text().empty()) continue;
                float depth = DepthOf(here.position);
                if (!Visible(depth)) continue;
                if (texts == frame.texts.size()) frame.texts.emplace_back();
                DrawText& t = frame.texts[texts++];
                t.text.assign(text->Text()); // keeps the slot's storage
                t.position = here.position;
                t.fontSize = text->FontSize();
                t.color = text->GetColor();
                t.depth = depth;
            } else if (auto* shadow = dynamic_cast<ContactShadow*>(c)) {
                Vec3 f = here.rotation * Vec3{0, 0, 1};
                float yaw = std::atan2(f.x, f.z) * 57.2957795f;
                Vec2 size = shadow->Footprint();
                frame.shadows.push_back({here.position, size, yaw, shadow->Opacity()});
            }
        }
        for (size_t i = 0; i < o.ChildCount(); ++i) Walk(*o.Child(i), &here);
    }
};

} // namespace

void CollectRenderFrame(const SceneWorld& world, const Camera* camera, RenderFrame& frame) {
    frame.hasCamera = false;
    frame.camera = CameraView{};
    frame.primitives.clear();
    frame.shadows.clear();
    frame.ui.clear();
    if (!camera) camera = Camera::Main(world);
    if (!camera) {
        frame.texts.clear();
        return;
    }
    const SceneObject& eye = camera->Object();
    frame.hasCamera = true;
    frame.camera = CameraView{eye.Position(), eye.Rotation(), camera->OrthographicSize(), camera->NearClipPlane(),
                              camera->FarClipPlane()};
    Collector collector{frame, frame.camera.position, frame.camera.rotation * Vec3{0, 0, 1}};
    for (const SceneObject* root : world.AllRoots()) collector.Walk(*root, nullptr);
    frame.texts.resize(collector.texts);
    SortBackToFront(frame.primitives);
    SortBackToFront(frame.texts);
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
