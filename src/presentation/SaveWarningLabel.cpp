/*
 * Keeps an on-screen warning in step with the save manager's failure text. A draw-phase hook
 * compares that text and the current language with what the label last showed, and calls Show only
 * when something differs. Show builds the canvas, card and text on the first failure, then reuses
 * them, switching the canvas object on and off.
 */
#include "presentation/SaveWarningLabel.h"

#include "config/TextManager.h"
#include "core/FrameLoop.h"
#include "persistence/SaveComponent.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace terminus {

// The label sits on an inactive object while hidden and must still be found then, because Show
// builds a new canvas whenever this returns null.
SaveWarningLabel* SaveWarningLabel::Find() { return SceneWorld::Current().FindObjectOfType<SaveWarningLabel>(true); }

std::string SaveWarningLabel::TextFor(const std::string& failure) { return TextManager::instance().GetTextFormat("存档失败提示", failure); }

void SaveWarningLabel::Install() {
    // Only the address of this static matters: it identifies the hook, so a second Install
    // replaces the first instead of adding another check.
    static int key;
    FrameHooks::Get().Remove(&key);
    // The label is looked up once it exists, not searched for in the scene every frame.
    FrameHooks::Get().Add(FramePhase::Draw, &key, [shown = ObjectHandle<SaveWarningLabel>()](float, float) mutable {
        Context& ctx = Context::Current();
        if (!ctx.Find<SaveComponent>()) return;
        const std::string& failure = SaveComponent::Get().Manager().SaveFailure();
        SaveWarningLabel* label = shown.Get();
        // With no failure and nothing on screen there is no work, which also avoids creating the
        // label before it is needed.
        if (failure.empty() && !(label && label->IsShown())) return;
        const int language = static_cast<int>(TextManager::instance().CurLanguageType());
        // An unchanged failure is left alone. A language switch counts as a change, because the
        // text was formatted in the old language.
        if (failure.empty() || !label || !label->IsShown() || label->_failure != failure || label->_language != language) {
            Show(failure);
            // Show may just have created the label, so the handle is refreshed for the next frame.
            shown.Reset(Find());
        }
    });
}

void SaveWarningLabel::Show(const std::string& failure) {
    SaveWarningLabel* label = Find();
    if (!label) {
        if (failure.empty()) return;
        SceneWorld& world = SceneWorld::Current();
        SceneObject& canvasObj = world.CreateObject("SaveWarningCanvas");
        canvasObj.SetLayer("UI");
        canvasObj.AddComponent<RectTransform>();
        canvasObj.AddComponent<Canvas>().SetSortingOrder(kSortingOrder);
        world.DontDestroyOnLoad(canvasObj);
        // A dark rounded card along the top edge, under the currency bar and clear of the main
        // view's bottom buttons, with the text on it.
        SceneObject& card = world.CreateObject("SaveWarningCard", &canvasObj);
        card.SetLayer("UI");
        auto& rect = card.AddComponent<RectTransform>();
        rect.SetAnchors({0, 1}, {1, 1});
        rect.SetPivot({0.5f, 1});
        // The width is relative to the stretched anchors: 48 less than the canvas, 24 on each
        // side, so a 1080-wide canvas gives a 1032-wide card. The height is a plain 110, because
        // both anchors lie on the top edge.
        rect.SetSizeDelta({-48, 110});
        rect.SetAnchoredPosition({0, -96});
        auto& back = card.AddComponent<Image>();
        back.SetColor({0.12f, 0.1f, 0.1f, 0.85f});
        back.SetCornerRadius(18);
        back.SetRaycastTarget(false);
        SceneObject& textObj = world.CreateObject("SaveWarningText", &card);
        textObj.SetLayer("UI");
        auto& textRect = textObj.AddComponent<RectTransform>();
        textRect.SetAnchors({0, 0}, {1, 1});
        textRect.SetSizeDelta({-32, -16});
        auto& text = textObj.AddComponent<Text>();
        text.SetColor({1, 1, 1, 1});
        text.SetWrap(true);
        text.SetFontSize(30);
        text.SetAlignment(Text::Alignment::MiddleCenter);
        text.SetRaycastTarget(false);
        // The canvas stays off until the text is written; the last line of Show then switches it
        // on.
        canvasObj.SetActive(false);
        label = &canvasObj.AddComponent<SaveWarningLabel>();
        label->_text.Reset(&text);
    }
    // These two record what is on display, and the frame hook compares against them.
    label->_failure = failure;
    label->_language = static_cast<int>(TextManager::instance().CurLanguageType());
    if (Text* t = label->_text.Get()) t->SetText(failure.empty() ? std::string() : TextFor(failure));
    label->Object().SetActive(!failure.empty());
}

const std::string& SaveWarningLabel::ShownText() const {
    // A static empty string gives the returned reference something to point to when the text
    // component is gone.
    static const std::string kNone;
    Text* t = _text.Get();
    return t ? t->GetText() : kNone;
}

} // namespace terminus
