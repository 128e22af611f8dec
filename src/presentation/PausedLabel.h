#pragma once
// The banner that says the player has paused the game: a screen canvas over everything else, at the
// top of the screen, with the localized text of kTextKey. It takes no pointer hits, so the station
// stays tappable while it shows, and it follows language changes.
#include <string>

#include "platform/scene/SceneObject.h"

namespace terminus {

class Text;

class PausedLabel : public Component {
public:
    static constexpr const char* kTextKey = "暂停";
    static constexpr int kSortingOrder = 900;

    // Shows or hides the banner; it is made (kept across scene loads) on first show.
    static void Show(bool show);
    // The banner, when it has been made.
    static PausedLabel* Find();

    bool IsShown() const { return Object().ActiveInHierarchy(); }
    const std::string& ShownText() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    void Refresh();
    ObjectHandle<Text> _text;
};

} // namespace terminus
