#pragma once
// Show and hide animations of screens, with their four moments: show started, show finished, hide
// started, hide finished. A view fades in and out; a popup pops its card in over a dim that blocks what
// is under it; a drawer slides its content in from an edge over an overlay. A hidden panel (its hide
// finished) is switched inactive; Show switches it on again. While hiding a panel no longer takes
// presses. Animations run in real (unscaled) time on the tween service; a duration of 0 is instant.
//
// Panels start hidden (transparent, taking no presses, yet active) so that a form's first Show plays
// and tells; `startShown` starts them shown instead.
#include <functional>
#include <string>

#include "platform/input/Signal.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Widget.h"

namespace terminus {

// Tells the presses on its object (dims, overlays, cut-outs that catch touches).
class PointerListener : public Widget {
public:
    Signal<const PointerEvent&> OnDown;
    Signal<const PointerEvent&> OnUp;
    Signal<const PointerEvent&> OnClick;

    bool HandlesPointer() const override { return true; }
    void OnPointerDown(const PointerEvent& e) override { OnDown.Invoke(e); }
    void OnPointerUp(const PointerEvent& e) override { OnUp.Invoke(e); }
    void OnPointerClick(const PointerEvent& e) override { OnClick.Invoke(e); }
};

class UiPanel : public Widget {
public:
    enum class State { Hidden, Showing, Shown, Hiding };

    Signal<> OnShowStarted;
    Signal<> OnShowFinished;
    Signal<> OnHideStarted;
    Signal<> OnHideFinished;

    State GetState() const { return _state; }
    // Showing or shown, on an object active in the hierarchy.
    bool IsVisible() const;
    // Plays the show from wherever the panel is (a hide under way turns back); nothing while showing
    // or shown.
    void Show();
    void Hide();
    // Jumps to the end of the animation under way (its finish is told).
    void CompleteAnimation();

    float ShowDuration() const { return _showDuration; }
    float HideDuration() const { return _hideDuration; }
    void SetDurations(float show, float hide);
    bool StartShown() const { return _startShown; }
    void SetStartShown(bool v) { _startShown = v; }

    void Awake() override;
    bool SetField(const std::string& field, const json::Value& value) override;

protected:
    // Shows the panel at `t`: 0 hidden, 1 shown (eased; may overshoot 1).
    virtual void ApplyProgress(float t) = 0;
    virtual Ease ShowEase() const { return Ease::OutQuad; }
    virtual Ease HideEase() const { return Ease::InQuad; }
    // The panel's canvas group (made when missing): its alpha and whether it takes presses.
    CanvasGroup& Group();
    float Progress() const { return _progress; }

private:
    void Animate(float target, float duration, Ease ease, std::function<void()> done);
    void SetProgress(float t);

    State _state = State::Hidden;
    float _progress = 0;
    float _showDuration = 0.25f, _hideDuration = 0.2f;
    bool _startShown = false;
    TweenerPtr<float> _tween;
};

// A full-screen view: fades.
class ViewPanel : public UiPanel {
protected:
    void ApplyProgress(float t) override;
};

// A popup: its card ("content", else the child "Content", else the panel itself) grows from 80 % with
// a slight overshoot and fades in, over a dim ("dim", else the child "Dim", else a full-screen dim made
// as the first child) that fades to its colour's alpha and blocks presses on what is under it.
class PopupPanel : public UiPanel {
public:
    // A press on the dim (told whether or not it closes the popup).
    Signal<> OnDimClicked;
    bool CloseOnDimClick() const { return _closeOnDim; }
    void SetCloseOnDimClick(bool v) { _closeOnDim = v; }
    SceneObject* Content() const { return _content.Get(); }
    Image* Dim() const { return _dim.Get(); }

    void Awake() override;
    bool SetField(const std::string& field, const json::Value& value) override;
    bool SetReference(const std::string& field, SceneObject& target) override;

protected:
    void ApplyProgress(float t) override;
    Ease ShowEase() const override { return Ease::OutBack; }

private:
    ObjectHandle<SceneObject> _content;
    ObjectHandle<Image> _dim;
    Color _dimColor{0, 0, 0, 0.6f};
    float _dimAlpha = 0.6f;
    bool _closeOnDim = false;
};

// A drawer: its content slides in from an edge over an overlay ("overlay", else the child "Overlay",
// else one made like a popup's dim). Open and Close are Show and Hide.
class DrawerPanel : public UiPanel {
public:
    enum class Side { Left, Right, Top, Bottom };

    Signal<> OnOverlayClicked;
    void Open() { Show(); }
    void Close() { Hide(); }
    bool IsOpen() const { return GetState() == State::Shown; }
    bool IsClosing() const { return GetState() == State::Hiding; }
    bool IsClosed() const { return GetState() == State::Hidden; }
    bool CloseOnOverlayClick() const { return _closeOnOverlay; }
    void SetCloseOnOverlayClick(bool v) { _closeOnOverlay = v; }
    Side GetSide() const { return _side; }
    void SetSide(Side s) { _side = s; }
    SceneObject* Content() const { return _content.Get(); }
    Image* Overlay() const { return _overlay.Get(); }

    void Awake() override;
    bool SetField(const std::string& field, const json::Value& value) override;
    bool SetReference(const std::string& field, SceneObject& target) override;

protected:
    void ApplyProgress(float t) override;
    Ease ShowEase() const override { return Ease::OutQuart; }
    Ease HideEase() const override { return Ease::InQuad; }

private:
    ObjectHandle<SceneObject> _content;
    ObjectHandle<Image> _overlay;
    float _overlayAlpha = 0.5f;
    Vec2 _openPosition;
    bool _closeOnOverlay = false;
    Side _side = Side::Left;
};

} // namespace terminus
