/*
 * Lets a test write tutorial rows, put up a UI for them to point at and play them through in the
 * running station. The free functions build the same config structs that the shipped guides are
 * read into, and the names in a touch row have to match the objects that AddFixtureForm creates. A
 * test then alternates between UntilStepReady, which runs frames until the current step can be
 * answered, and Click, which presses and lets the result settle. The overlay queries look up the
 * open form afresh on every call, so they hold no state between steps.
 */
#pragma once
// The running station with the tutorial at hand: guides from rows written in the test, a fixture
// form of plain buttons and lists under the master canvas, and a player who presses where the
// guide overlay shows something, through the input system.
#include "game/RunningStation.h"

#include <string>
#include <vector>

#include "core/UIComponent.h"
#include "game/Script.h"
#include "persistence/GuideSaveDate.h"
#include "persistence/SaveComponent.h"
#include "platform/json/Json.h"
#include "platform/scene/SceneTemplate.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/Controls.h"
#include "platform/ui/CutOut.h"
#include "platform/ui/UiSystem.h"
#include "tutorial/GuideManager.h"
#include "tutorial/UITop_Guide.h"

namespace terminus::testing {

inline GuideStepConfig Step(std::string type, std::vector<std::string> data) { return {std::move(type), std::move(data)}; }
inline GuideStepConfig DialogStep(std::string key = "引导对话1") { return Step("Dialog", {std::move(key), ""}); }
// A UI touch row: indexes 0 to 9.
inline GuideStepConfig UiTouch(std::string pathType, std::string comment, std::string parent, std::string path, int child = 0,
                               std::string childPath = "", std::string text = "") {
    // The row is read by position, so the order matters: pathType is at index 1, parent at 3, path
    // at 4, child at 6, childPath at 7 and text at 8. Numbers travel as decimal text, so child 1
    // becomes "1".
    return Step("Touch",
                {"UI", std::move(pathType), std::move(comment), std::move(parent), std::move(path), "0", std::to_string(child),
                 std::move(childPath), std::move(text), "5"});
}
// completedStepIdx is a zero-based index into steps. Nothing is checked here; the shipped guides
// are held to 0 <= index < steps.size().
inline GuideItemConfig Guide(int id, int completedStepIdx, std::vector<GuideStepConfig> steps) {
    GuideItemConfig g;
    g.id = id;
    g.completedStepIdx = completedStepIdx;
    g.steps = std::move(steps);
    return g;
}

struct GuideStation : RunningStation {
    void SetUp() override {
        RunningStation::SetUp();
        // The player has closed whatever the start put up.
        Frames(2);
        // The frames before this let pending popups open so that they are closed too, and those
        // after it let the closing finish before the test starts.
        MyGameEntry::UI().CloseAllPopups();
        Frames(2);
    }
    GuideManager& Guides() { return GuideManager::Get(); }
    // The save record must already exist, since the pointer is dereferenced directly; call this
    // after SetUp.
    GuideSaveDate& Record() { return *SaveComponent::Get().FindSaveData<GuideSaveDate>(); }

    // A form-like object "UIFixture" under the master canvas: "BtnA" (left), "BtnB" (right) and
    // "List" whose entries "Item0", "Item1"... each hold a button "Btn".
    SceneObject& AddFixtureForm(int listEntries = 2) {
        // With anchors and pivot all at the middle, x and y are the offset from the parent's
        // centre to the rectangle's centre. BtnA at (-300, -150) with size 160 by 70 covers x from
        // -380 to -220 and y from -185 to -115.
        auto rect = [](float x, float y, float w, float h) {
            return json::Value{{"anchorMin", {0.5, 0.5}},
                               {"anchorMax", {0.5, 0.5}},
                               {"pivot", {0.5, 0.5}},
                               {"sizeDelta", {w, h}},
                               {"anchoredPosition", {x, y}}};
        };
        // The Image with raycastTarget gives the button an area that the pointer can hit.
        auto button = [&](const std::string& name, float x, float y) {
            return json::Value{{"name", name},
                               {"components",
                                json::Value::array({json::Value{{"type", "RectTransform"}, {"fields", rect(x, y, 160, 70)}},
                                                    json::Value{{"type", "Image"}, {"fields", {{"raycastTarget", true}}}},
                                                    json::Value{{"type", "Button"}}})}};
        };
        json::Value items = json::Value::array();
        // Entries are 80 high and placed 90 apart, which leaves a gap of 10: Item0 is at y 0,
        // Item1 at -90. Zero entries give a List with an empty children array.
        for (int i = 0; i < listEntries; ++i) {
            json::Value item{{"name", "Item" + std::to_string(i)},
                             {"components",
                              json::Value::array(
                                  {json::Value{{"type", "RectTransform"}, {"fields", rect(0, -90.0f * static_cast<float>(i), 200, 80)}}})}};
            item["children"] = json::Value::array({button("Btn", 0, 0)});
            items.push_back(item);
        }
        json::Value list{{"name", "List"},
                         {"components", json::Value::array({json::Value{{"type", "RectTransform"}, {"fields", rect(0, 150, 200, 300)}}})},
                         {"children", items}};
        // Anchors from 0 to 1 with a zero sizeDelta stretch the root over the whole canvas, so the
        // offsets of its children count from the canvas centre.
        json::Value root{{"name", "UIFixture"},
                         {"components",
                          json::Value::array({json::Value{{"type", "RectTransform"},
                                                          {"fields",
                                                           {{"anchorMin", {0, 0}},
                                                            {"anchorMax", {1, 1}},
                                                            {"pivot", {0.5, 0.5}},
                                                            {"sizeDelta", {0, 0}},
                                                            {"anchoredPosition", {0, 0}}}}}})},
                         {"children", json::Value::array({button("BtnA", -300, -150), button("BtnB", 300, -150), list})}};
        std::string error;
        auto tmpl = SceneTemplate::FromJson(root, &error);
        EXPECT_TRUE(tmpl) << error;
        SceneObject& canvas = MyGameEntry::UI().Helper().MasterCanvas();
        SceneObject& form = canvas.World().Instantiate(*tmpl, &canvas);
        form.SetName("UIFixture"); // as the form manager names its instances
        return form;
    }

    // Runs frames until the running guide's current step is active (and its finger arrived).
    bool UntilStepReady(float seconds = 5) {
        return Until(
            [&] {
                // The step is fetched again on each poll, because it can be null or be replaced
                // while frames run.
                GuideBase* s = Guides().CurrentStep();
                if (!s || !s->IsActive) return false;
                // A dialog has no target to point at, so being active is enough.
                if (dynamic_cast<DialogGuide*>(s)) return true;
                // A building touch is accepted without a pointed position. Any other kind has to
                // report one, or the wait runs out.
                return s->PointedScreenPos().has_value() || dynamic_cast<BuildingTouchGuide*>(s) != nullptr;
            },
            seconds);
    }
    std::string Click(const std::string& target) {
        // The two frames after the press let the UI and the guide react before the test looks; the
        // script's answer is passed on unchanged.
        std::string r = ScriptPlayer::Click(target);
        Frames(2);
        return r;
    }
    bool OverlayOpen() const { return MyGameEntry::UI().Manager().GetUIFormByShortName("UITop_Guide") != nullptr; }
    // False covers three cases: the overlay is closed, the path is not in it, or the object or one
    // of its ancestors is inactive. Use OverlayOpen to tell the first from the others.
    bool Shown(const char* path) const {
        UIForm* f = MyGameEntry::UI().Manager().GetUIFormByShortName("UITop_Guide");
        SceneObject* o = f ? f->Object().Find(path) : nullptr;
        return o && o->ActiveInHierarchy();
    }
};

} // namespace terminus::testing
