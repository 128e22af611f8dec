#pragma once
// The tutorial overlay form. Its parts, by name: "UnmaskedPanel" with the dim layer "Bg" (cut out
// where the highlighted controls are) and the cut-outs "Dig" and "Dig2"; "SafeArea/Dialog" with
// "Text" and "Continue"; the host character "SafeArea/Character"; the pointing "Finger". The guide
// manager drives them; the form itself only finds them and keeps the continue marker bobbing.
#include "core/UIComponent.h"
#include "platform/ui/Widget.h"

namespace terminus {

class CutOutImage;
class Image;
class Text;

// Takes presses so that they stay on the overlay (the guide manager hears every release).
class GuideTouchArea : public Widget {
public:
    bool HandlesPointer() const override { return true; }
};

class UITop_Guide : public UIForm {
public:
    void OnInit(int serialId, const std::string& uiFormAssetName, terminus::UIGroup& uiGroup, const UserData& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;

    // False when the template lacks a part (each missing one is logged).
    bool HasAllParts() const { return _complete; }
    RectTransform* UnmaskedPanel() const { return _unmasked.Get(); }
    CutOutImage* Bg() const { return _bg.Get(); }
    Image* Dig() const { return _dig.Get(); }
    Image* Dig2() const { return _dig2.Get(); }
    SceneObject* Dialog() const { return _dialog.Get(); }
    Text* DialogText() const { return _text.Get(); }
    SceneObject* Continue() const { return _continue.Get(); }
    SceneObject* Character() const { return _character.Get(); }
    SceneObject* Finger() const { return _finger.Get(); }

private:
    ObjectHandle<RectTransform> _unmasked;
    ObjectHandle<CutOutImage> _bg;
    ObjectHandle<Image> _dig, _dig2;
    ObjectHandle<SceneObject> _dialog, _continue, _character, _finger;
    ObjectHandle<Text> _text;
    float _bob = 0;
    float _continueY = 0;
    bool _complete = false;
};

} // namespace terminus
