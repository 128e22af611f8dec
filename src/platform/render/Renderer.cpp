#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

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

void CollectRenderFrame(const SceneWorld& world, const Camera* camera, RenderFrame& frame) {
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
    const SceneObject& eye = camera->Object();
    frame.hasCamera = true;
    frame.camera = CameraView{eye.Position(), eye.Rotation(), camera->ViewHalfHeight(), camera->NearClipPlane(), camera->FarClipPlane()};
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
