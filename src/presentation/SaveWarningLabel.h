#pragma once
// The warning that saving fails: a screen canvas over everything else, at the bottom of the screen,
// naming the cause. It shows while the save store reports a failure and goes once a save succeeds; it
// takes no pointer hits, so the station stays playable under it.
#include <string>

#include "platform/scene/SceneObject.h"

namespace terminus {

class Text;

class SaveWarningLabel : public Component {
public:
    static constexpr int kSortingOrder = 950;

    // Adds the per-frame check (drawing phase) that shows, updates and hides the warning.
    static void Install();
    // Shows the warning with `failure` as its cause, or hides it when `failure` is empty; made (kept
    // across scene loads) on first show.
    static void Show(const std::string& failure);
    // The warning, when it has been made.
    static SaveWarningLabel* Find();
    static std::string TextFor(const std::string& failure);

    bool IsShown() const { return Object().ActiveInHierarchy(); }
    const std::string& ShownText() const;

private:
    ObjectHandle<Text> _text;
    std::string _failure;
    int _language = 0; // the language the text was written in
};

} // namespace terminus
