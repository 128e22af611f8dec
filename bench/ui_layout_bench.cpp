// One UI frame of a 200-widget screen: a scrolling list of 33 rows (background, icon, name, value,
// button with its label) laid out by nested layout groups under a scaled canvas and the safe area,
// plus a title bar. Each frame a few values change and the list moves a little (as a counter and an
// inertial scroll would), then the layout pass, the draw order and four hit tests run. Beside it, the
// bare work of hit testing: 200 rectangles tested back to front.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/context/Context.h"
#include "platform/context/PlatformStartup.h"
#include "platform/input/Screen.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/Layout.h"
#include "platform/ui/SafeArea.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/UiSystem.h"

namespace {

using namespace terminus;

// Builds one screen from a JSON template and times the UI system on it, as whole frames and as
// separate steps, then compares that with a plain loop over rectangles. Each UI benchmark makes
// its own BenchUi, whose constructor brings up the services, fills the list and runs a first
// layout before timing starts. Within a frame the order is edits, layout, draw order, hit tests.
// At the end the frame time and its ratio to the bare loop are printed.
constexpr int kRows = 33;

// Value has no LayoutElement, so the row can size it only from its text, while Name takes the
// leftover width. A row is 140 high: the 100 icon plus 20 padding above and below. The content
// thus needs 33 * 140 + 32 * 16 + 32 = 5164. BenchUi finds objects by the names used here, so
// rename them in both places.
constexpr const char* kScreen = R"({"name": "UIView_Bench", "components": [
  {"type": "Canvas"}, {"type": "RectTransform"},
  {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920]}}],
 "children": [{"name": "SafeArea", "components": [
    {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}, {"type": "SafeArea"}],
  "children": [
   {"name": "Title", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 160]}},
      {"type": "Image", "fields": {"cornerRadius": 24}}],
    "children": [{"name": "Text", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
      {"type": "Text", "fields": {"text": "Managers", "fontSize": 56, "alignment": "MiddleCenter"}}]}]},
   {"name": "Scroll", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-80, -240],
                                           "anchoredPosition": [0, -80]}},
      {"type": "Image"}, {"type": "ScrollView", "fields": {"content": {"ref": "Content"}}}],
    "children": [{"name": "Content", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 0]}},
      {"type": "VerticalLayoutGroup", "fields": {"spacing": 16, "padding": [16, 16, 16, 16], "childControlWidth": true,
                                                 "childForceExpandWidth": true}},
      {"type": "ContentSizeFitter", "fields": {"verticalFit": "PreferredSize"}},
      {"type": "ChildTemplate", "fields": {"template": {"name": "Row", "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [0, 140]}}, {"type": "Image", "fields": {"cornerRadius": 20}},
        {"type": "HorizontalLayoutGroup", "fields": {"spacing": 20, "padding": [20, 20, 20, 20], "childAlignment": "MiddleLeft",
                                                     "childControlWidth": true, "childControlHeight": true}}],
       "children": [
        {"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"sprite": "UI/Images/coin"}},
                                        {"type": "LayoutElement", "fields": {"preferredWidth": 100, "preferredHeight": 100}}]},
        {"name": "Name", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"fontSize": 36}},
                                        {"type": "LayoutElement", "fields": {"flexibleWidth": 1}}]},
        {"name": "Value", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"fontSize": 36, "alignment": "MiddleRight"}}]},
        {"name": "Btn", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"cornerRadius": 16}}, {"type": "Button"},
                                       {"type": "LayoutElement", "fields": {"preferredWidth": 220, "preferredHeight": 96}}],
         "children": [{"name": "Label", "components": [
           {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
           {"type": "Text", "fields": {"text": "<color=#FFFFFF>Upgrade</color>", "fontSize": 32, "alignment": "MiddleCenter",
                                       "raycastTarget": false}}]}]}]}}}]}]}]}]})";

// Member order matters, as members are initialised top to bottom: the context, the scope that
// makes it current, the services, and only then the references taken through Current().
struct BenchUi {
    Context ctx;
    ContextScope scope{ctx};
    // A constructor wrapped in a member, so that the services are built before the references
    // below are bound; the body of BenchUi's constructor would be too late.
    struct Built {
        explicit Built(Context& c) { BuildPlatformServices(c); }
    } built{ctx};
    SceneWorld& world = SceneWorld::Current();
    UiSystem& ui = UiSystem::Current();
    SceneObject* content = nullptr;
    ScrollView* scroll = nullptr;
    // One entry per row, kept so that a frame needs no lookup by name; valid only while the rows
    // are not rebuilt.
    std::vector<Text*> values;
    std::vector<UiDrawItem> items;

    BenchUi() {
        // Equals the canvas's reference resolution, so the scale is 1 and template units match the
        // hit-test points.
        Screen::Current().SetSize(1080, 1920);
        // Comes before the template is instantiated, because its component names are resolved
        // through the registry.
        RegisterUiComponents(ComponentRegistry::Current());
        auto tmpl = SceneTemplate::FromJson(json::Value::parse(kScreen));
        SceneObject& screen = world.Instantiate(*tmpl);
        content = screen.Find("SafeArea/Scroll/Content");
        scroll = screen.Find("SafeArea/Scroll")->GetComponent<ScrollView>();
        SetChildByCount(*content, kRows);
        for (size_t i = 0; i < content->ChildCount(); ++i) {
            SceneObject* row = content->Child(i);
            row->Find("Name")->GetComponent<Text>()->SetText("Manager " + std::to_string(i + 1));
            values.push_back(row->Find("Value")->GetComponent<Text>());
        }
        // Settles the layout outside the timed loops; the draw order and hit test benchmarks run
        // no layout pass of their own and rely on this one.
        ui.UpdateLayout(world);
    }

    // Gives 204 for this screen: 33 rows of 6 objects, plus the root, SafeArea, Title, its Text,
    // Scroll and Content.
    size_t Objects() const { return world.FindObjectsOfType<RectTransform>().size(); }

    // Frame 10 writes 370 to 374 into rows 10, 17, 24, 31 and 5 (38 % 33), counted from 0. The
    // offsets end at 28, below 33, so the five rows are always distinct.
    void Frame(int frame) {
        // A few counters tick and the list glides by a pixel.
        for (size_t k = 0; k < 5; ++k)
            values[(static_cast<size_t>(frame) + k * 7) % values.size()]->SetText(std::to_string(frame * 37 + static_cast<int>(k)));
        auto* crt = content->GetComponent<RectTransform>();
        // Runs from 0 to 599, then jumps back to 0 at frame 600, well within the height of the
        // content.
        crt->SetAnchoredPosition({0, static_cast<float>(frame % 600)});
        // Has to follow the edits and precede the next two steps, so that they work on this
        // frame's rectangles.
        ui.UpdateLayout(world);
        ui.DrawOrder(world, items);
        for (const Vec2& p : {Vec2{540, 960}, Vec2{900, 400}, Vec2{200, 1800}, Vec2{1000, 1500}})
            benchmark::DoNotOptimize(ui.RaycastTop(p));
    }
};

void BM_UiFrame(benchmark::State& state) {
    BenchUi bench;
    int frame = 0;
    for (auto _ : state) bench.Frame(frame++);
    state.counters["ui_objects"] = static_cast<double>(bench.Objects());
    state.counters["draw_items"] = static_cast<double>(bench.items.size());
}
// The summary in main prints this time as "us", so the unit must stay microseconds.
BENCHMARK(BM_UiFrame)->Unit(benchmark::kMicrosecond);

// The parts of a frame alone: a layout pass that must run (something changed), one that finds
// nothing changed, the draw order, one hit test.
void BM_UiLayoutPass(benchmark::State& state) {
    BenchUi bench;
    for (auto _ : state) {
        // Without this, passes after the constructor's would find nothing changed and the result
        // would repeat BM_UiLayoutUnchanged.
        NoteLayoutChange();
        bench.ui.UpdateLayout(bench.world);
    }
}
BENCHMARK(BM_UiLayoutPass)->Unit(benchmark::kMicrosecond);

void BM_UiLayoutUnchanged(benchmark::State& state) {
    BenchUi bench;
    for (auto _ : state) bench.ui.UpdateLayout(bench.world);
}
BENCHMARK(BM_UiLayoutUnchanged)->Unit(benchmark::kMicrosecond);

void BM_UiDrawOrder(benchmark::State& state) {
    BenchUi bench;
    for (auto _ : state) bench.ui.DrawOrder(bench.world, bench.items);
}
BENCHMARK(BM_UiDrawOrder)->Unit(benchmark::kMicrosecond);

void BM_UiHitTest(benchmark::State& state) {
    BenchUi bench;
    for (auto _ : state) benchmark::DoNotOptimize(bench.ui.RaycastTop({540, 960}));
}
BENCHMARK(BM_UiHitTest)->Unit(benchmark::kMicrosecond);

// The floor: 200 axis-aligned rectangles, four points each tested back to front.
void BM_BareRectHits(benchmark::State& state) {
    std::vector<UiRect> rects;
    // Scatters the rectangles the same way on every run: i = 20 gives 1060 % 1000 = 60 and 1940 %
    // 1800 = 140.
    for (int i = 0; i < 200; ++i) rects.push_back({static_cast<float>((i * 53) % 1000), static_cast<float>((i * 97) % 1800), 220, 140});
    for (auto _ : state) {
        for (const Vec2& p : {Vec2{540, 960}, Vec2{900, 400}, Vec2{200, 1800}, Vec2{1000, 1500}}) {
            const UiRect* hit = nullptr;
            // Starts at the last rectangle pushed, which counts as topmost, and stops at the first
            // hit; a point outside them all costs 200 tests and leaves null.
            for (auto it = rects.rbegin(); it != rects.rend() && !hit; ++it)
                if (it->Contains(p)) hit = &*it;
            benchmark::DoNotOptimize(hit);
        }
    }
}
BENCHMARK(BM_BareRectHits)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    terminus::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark filter can leave this one out, hence the lookup. The key is the bare name: a
    // fixed iteration count would add a suffix to it and the lookup would miss.
    if (auto it = reporter.times.find("BM_UiFrame"); it != reporter.times.end())
        std::printf("UI frame of %d rows: %.1f us per frame\n", kRows, it->second); // times are in the benchmarks' unit, microseconds
    reporter.PrintRatio("BM_UiFrame", "BM_BareRectHits", " (a whole UI frame against bare rectangle hits)");
    benchmark::Shutdown();
    return 0;
}
