#include "platform/render/Renderer.h"

#include <algorithm>

#include "platform/input/Camera.h"
#include "platform/scene/SceneWorld.h"

namespace terminus::render {
namespace {

template <class T> void SortBackToFront(std::vector<T>& items) {
    std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.depth > b.depth; });
}

} // namespace

RenderFrame CollectRenderFrame(const SceneWorld& world, const Camera* camera) {
    RenderFrame frame;
    if (!camera) camera = Camera::Main(world);
    if (!camera) return frame;
    const SceneObject& eye = camera->Object();
    frame.hasCamera = true;
    frame.camera = CameraView{eye.Position(), eye.Rotation(), camera->OrthographicSize(), camera->NearClipPlane(),
                              camera->FarClipPlane()};
    const Vec3 forward = frame.camera.rotation * Vec3{0, 0, 1};
    auto depthOf = [&](const Vec3& p) { return Vec3::Dot(p - frame.camera.position, forward); };
    auto visible = [&](float depth) { return depth >= frame.camera.nearClip && depth <= frame.camera.farClip; };

    for (const PrimitiveMesh* mesh : world.FindObjectsOfType<PrimitiveMesh>()) {
        if (!mesh->IsActiveAndEnabled()) continue;
        const SceneObject& o = mesh->Object();
        DrawPrimitive p{mesh->Shape(), o.Position(), o.Rotation(), mesh->WorldSize(), mesh->GetColor(), 0};
        p.depth = depthOf(p.position);
        if (visible(p.depth)) frame.primitives.push_back(p);
    }
    for (const TextMesh* text : world.FindObjectsOfType<TextMesh>()) {
        if (!text->IsActiveAndEnabled() || text->Text().empty()) continue;
        DrawText t{text->Text(), text->Object().Position(), text->FontSize(), text->GetColor(), 0};
        t.depth = depthOf(t.position);
        if (visible(t.depth)) frame.texts.push_back(std::move(t));
    }
    SortBackToFront(frame.primitives);
    SortBackToFront(frame.texts);
    return frame;
}

void HeadlessRenderer::Draw(const RenderFrame& frame) {
    ++_frames;
    _lastPrimitives = frame.primitives.size();
    _lastTexts = frame.texts.size();
}

bool HeadlessRenderer::SaveScreenshot(const std::string& path, std::string& error) {
    error = "the headless renderer draws no image, so '" + path + "' was not written";
    return false;
}

} // namespace terminus::render
