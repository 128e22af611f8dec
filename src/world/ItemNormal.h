#pragma once
// An item whose model follows its grade. Each model request carries a generation number; a reply
// older than the newest request is dropped, so a late old-grade model never replaces a newer one.
#include <memory>
#include <string>

#include "platform/scene/SceneTemplate.h"
#include "world/ItemBase.h"

namespace terminus {

class ItemNormal : public ItemBase {
public:
    bool isHaveShowObj = false;
    ObjectHandle<SceneObject> placePoint;
    ObjectHandle<SceneObject> itemObj;
    int initShowGrade = 0;
    std::string tempModelName;

    void InitData(RoomBase* room) override;
    void SetGrade(int grade, bool isNewGrade) override;
    void AddGrade() override;
    // A model reply: installs the asset (if any) under placePoint; refreshes the navigation cuts when
    // the model carries one.
    virtual void Callback(const std::string& assetName, std::shared_ptr<const SceneTemplate> asset);
    void ResetBtn();
    int InitShowGrade() const { return initShowGrade; }
    SceneObject* ItemObj() const { return itemObj.Get(); }
    const std::string& ModelName() const { return _modelName; }
    // Generation of the newest model request.
    unsigned ModelGeneration() const { return _modelGeneration; }

protected:
    // Shows the model of the current grade through BuildingUtils::ShowItemObj, guarded by generation.
    void RequestModel();
    std::string _modelName;

private:
    unsigned _modelGeneration = 0;
};

} // namespace terminus
