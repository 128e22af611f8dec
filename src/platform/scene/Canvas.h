#pragma once
// The drawing-order part of a UI canvas: whether the canvas sorts on its own and its order among
// canvases. The widget toolkit builds on it.
#include "platform/json/Json.h"
#include "platform/scene/SceneObject.h"

namespace terminus {

class Canvas : public Component {
public:
    bool OverrideSorting() const { return _overrideSorting; }
    void SetOverrideSorting(bool value) { _overrideSorting = value; }
    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }

    bool SetField(const std::string& field, const json::Value& value) override {
        if (field == "overrideSorting" && value.is_boolean()) {
            _overrideSorting = value.get<bool>();
            return true;
        }
        if (field == "sortingOrder" && value.is_number_integer()) {
            _sortingOrder = value.get<int>();
            return true;
        }
        return false;
    }

private:
    bool _overrideSorting = false;
    int _sortingOrder = 0;
};

} // namespace terminus
