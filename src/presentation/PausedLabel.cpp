/*
 * Builds the pause banner on first show and switches it on and off afterwards. Show looks the
 * banner up in the scene instead of keeping a pointer, and activating the object leads through
 * OnEnable to Refresh, which writes the localized text.
 */
#include "presentation/PausedLabel.h"

#include "config/TextManager.h"
#include "core/Events.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace terminus {

// A hidden banner is an inactive object, so the search has to include inactive ones, or Show would
// build a second banner.
PausedLabel* PausedLabel::Find() { return SceneWorld::Current().FindObjectOfType<PausedLabel>(true); }

void PausedLabel::Show(bool show) {
    PausedLabel* label = Find();
    if (!label) {
        if (!show) return;
        SceneWorld& world = SceneWorld::Current();
        SceneObject& canvasObj = world.CreateObject("PausedCanvas");
        canvasObj.SetLayer("UI");
        canvasObj.AddComponent<RectTransform>();
        canvasObj.AddComponent<Canvas>().SetSortingOrder(kSortingOrder);
        world.DontDestroyOnLoad(canvasObj);
        SceneObject& textObj = world.CreateObject("PausedText", &canvasObj);
        textObj.SetLayer("UI");
        auto& rect = textObj.AddComponent<RectTransform>();
        rect.SetAnchors({0.5f, 1}, {0.5f, 1});
        rect.SetPivot({0.5f, 1});
        rect.SetSizeDelta({480, 96});
        rect.SetAnchoredPosition({0, -24});
        auto& text = textObj.AddComponent<Text>();
        text.SetFontSize(56);
        text.SetAlignment(Text::Alignment::MiddleCenter);
        text.SetRaycastTarget(false);
        // Inactive while it is assembled: _text must be bound before line-up with OnEnable, or
        // Refresh would find no text to fill.
        canvasObj.SetActive(false);
        label = &canvasObj.AddComponent<PausedLabel>();
        label->_text.Reset(&text);
    }
    label->Object().SetActive(show);
}

const std::string& PausedLabel::ShownText() const {
    static const std::string kNone;
    Text* t = _text.Get();
    return t ? t->GetText() : kNone;
}

// Refreshes before subscribing, since a language change while the banner was hidden did not reach
// it.
void PausedLabel::OnEnable() {
    Refresh();
    EventManager::Get().OnChangeLanguage.AddEventHandler(this, [this] { Refresh(); });
}

void PausedLabel::OnDisable() { EventManager::Get().OnChangeLanguage.RemoveEventHandler(this); }

void PausedLabel::Refresh() {
    if (Text* t = _text.Get()) t->SetText(TextManager::instance().GetText(kTextKey));
}

} // namespace terminus
