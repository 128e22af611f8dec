#pragma once
// Automatic layout. Layout elements tell the sizes an object wants; layout groups place their active
// children in a row, a column or a grid; content size fitters size an object to what its content
// wants; SetChildByCount keeps a list's rows, reusing them. Groups and fitters run in every layout pass
// of UiSystem (fitters first, deepest first, then groups, outermost first), and write only what changed.
//
// A group places each child by its top-left corner: it sets the child's anchors to the group's top-left
// corner and writes the child's anchored position (and, where it controls the child's size, its size).
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/SceneObject.h"
#include "platform/scene/SceneTemplate.h"
#include "platform/ui/RectTransform.h"

namespace terminus {

// What an object's layout asks for along one axis.
struct LayoutSizes {
    float min = 0, preferred = 0, flexible = 0;
};

// Overrides the sizes an object's content reports; a value below 0 leaves that size to the content.
// With `ignoreLayout` the object's group leaves it where it is.
class LayoutElement : public Component {
public:
    bool IgnoreLayout() const { return _ignoreLayout; }
    void SetIgnoreLayout(bool v) {
        _ignoreLayout = v;
        NoteLayoutChange();
    }
    float MinWidth() const { return _min.x; }
    float MinHeight() const { return _min.y; }
    float PreferredWidth() const { return _preferred.x; }
    float PreferredHeight() const { return _preferred.y; }
    float FlexibleWidth() const { return _flexible.x; }
    float FlexibleHeight() const { return _flexible.y; }
    void SetMinSize(const Vec2& v) {
        _min = v;
        NoteLayoutChange();
    }
    void SetPreferredSize(const Vec2& v) {
        _preferred = v;
        NoteLayoutChange();
    }
    void SetPreferredWidth(float w) {
        _preferred.x = w;
        NoteLayoutChange();
    }
    void SetPreferredHeight(float h) {
        _preferred.y = h;
        NoteLayoutChange();
    }
    void SetFlexibleSize(const Vec2& v) {
        _flexible = v;
        NoteLayoutChange();
    }

    void Awake() override { RectTransform::JoinParts(*this); }
    void OnEnable() override { NoteLayoutChange(); }
    void OnDisable() override { NoteLayoutChange(); }
    void OnDestroy() override { RectTransform::LeaveParts(*this); }
    bool SetField(const std::string& field, const json::Value& value) override;

private:
    bool _ignoreLayout = false;
    Vec2 _min{-1, -1}, _preferred{-1, -1}, _flexible{-1, -1};
};

// The sizes an object's layout asks for along an axis (0 width, 1 height): its layout element's, else
// its layout group's, its text's (preferred: the text's size; the height at the current width) or its
// image's (the sprite's native size); zero for anything else.
LayoutSizes GetLayoutSizes(const RectTransform& rect, int axis);

// Something the layout pass runs: groups and fitters. Registered with UiSystem while enabled.
class LayoutController : public Component {
public:
    // 0: fitters (deepest first), 1: groups (outermost first).
    virtual int LayoutPhase() const = 0;
    virtual void RunLayout() = 0;
    void OnEnable() override;
    void OnDisable() override;
};

// Where a group's children sit in its free space (the Text alignments' order).
enum class ChildAlignment { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const Padding&) const = default;
};

class LayoutGroup : public LayoutController {
public:
    const Padding& GetPadding() const { return _padding; }
    void SetPadding(const Padding& p) {
        _padding = p;
        NoteLayoutChange();
    }
    ChildAlignment GetChildAlignment() const { return _alignment; }
    void SetChildAlignment(ChildAlignment a) {
        _alignment = a;
        NoteLayoutChange();
    }

    int LayoutPhase() const override { return 1; }
    void Awake() override { RectTransform::JoinParts(*this); }
    void OnDestroy() override { RectTransform::LeaveParts(*this); }
    // The sizes the group asks for along an axis, from its children.
    virtual LayoutSizes CalculateSizes(int axis) const = 0;

    bool SetField(const std::string& field, const json::Value& value) override;

protected:
    // The active children with a rectangle that take part in the layout, in order (kept storage).
    const std::vector<RectTransform*>& LayoutChildren() const;
    // Distance from the group's start edge (left for x, top for y) at which content of `required`
    // size begins, given the padding and the alignment.
    float StartOffset(int axis, float required) const;
    float AlignmentFraction(int axis) const;
    // Places a child along an axis: `pos` from the group's start edge to the child's start edge.
    void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) const;
    void SetChildAlongAxis(RectTransform& child, int axis, float pos) const;

    Padding _padding;
    ChildAlignment _alignment = ChildAlignment::UpperLeft;

private:
    mutable std::vector<RectTransform*> _children;
};

// A row (horizontal) or a column (vertical) of children with spacing between them. A controlled size
// is set between the child's minimum and preferred sizes as room allows, plus a share of what is left
// by flexibility; a child whose size is not controlled keeps its own. Force-expand gives every child
// flexibility 1 along that axis.
class LinearLayoutGroup : public LayoutGroup {
public:
    float Spacing() const { return _spacing; }
    void SetSpacing(float s) {
        _spacing = s;
        NoteLayoutChange();
    }
    bool ChildControlWidth() const { return _controlWidth; }
    bool ChildControlHeight() const { return _controlHeight; }
    void SetChildControlSize(bool width, bool height) {
        _controlWidth = width;
        _controlHeight = height;
    }
    void SetChildForceExpand(bool width, bool height) {
        _expandWidth = width;
        _expandHeight = height;
    }
    bool ReverseArrangement() const { return _reverse; }
    void SetReverseArrangement(bool v) {
        _reverse = v;
        NoteLayoutChange();
    }

    LayoutSizes CalculateSizes(int axis) const override;
    void RunLayout() override;
    bool SetField(const std::string& field, const json::Value& value) override;

protected:
    explicit LinearLayoutGroup(bool vertical) : _vertical(vertical) {}

private:
    LayoutSizes ChildSizes(const RectTransform& child, int axis) const;
    void SetAlongAxis(int axis);

    bool _vertical;
    float _spacing = 0;
    bool _controlWidth = false, _controlHeight = false;
    bool _expandWidth = false, _expandHeight = false;
    bool _reverse = false;
};

class HorizontalLayoutGroup : public LinearLayoutGroup {
public:
    HorizontalLayoutGroup() : LinearLayoutGroup(false) {}
};

class VerticalLayoutGroup : public LinearLayoutGroup {
public:
    VerticalLayoutGroup() : LinearLayoutGroup(true) {}
};

// Children in cells of one size, filled row by row (or column by column) from a start corner.
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    const Vec2& CellSize() const { return _cellSize; }
    void SetCellSize(const Vec2& v) {
        _cellSize = v;
        NoteLayoutChange();
    }
    const Vec2& Spacing() const { return _spacing; }
    void SetSpacing(const Vec2& v) {
        _spacing = v;
        NoteLayoutChange();
    }
    void SetStartCorner(Corner c) {
        _corner = c;
        NoteLayoutChange();
    }
    void SetStartAxis(Axis a) {
        _axis = a;
        NoteLayoutChange();
    }
    // Counts below 1 are taken as 1.
    void SetConstraint(Constraint c, int count = 2) {
        _constraint = c;
        _constraintCount = count < 1 ? 1 : count;
        NoteLayoutChange();
    }

    LayoutSizes CalculateSizes(int axis) const override;
    void RunLayout() override;
    bool SetField(const std::string& field, const json::Value& value) override;

private:
    Vec2 _cellSize{100, 100};
    Vec2 _spacing;
    Corner _corner = Corner::UpperLeft;
    Axis _axis = Axis::Horizontal;
    Constraint _constraint = Constraint::Flexible;
    int _constraintCount = 2;
};

// Sizes its own object to the minimum or preferred size of its content (scroll contents, labels).
class ContentSizeFitter : public LayoutController {
public:
    enum class Fit { Unconstrained, MinSize, PreferredSize };
    Fit HorizontalFit() const { return _horizontal; }
    Fit VerticalFit() const { return _vertical; }
    void SetFit(Fit horizontal, Fit vertical) {
        _horizontal = horizontal;
        _vertical = vertical;
    }

    int LayoutPhase() const override { return 0; }
    void RunLayout() override;
    bool SetField(const std::string& field, const json::Value& value) override;

private:
    Fit _horizontal = Fit::Unconstrained, _vertical = Fit::Unconstrained;
};

// The row template of a list, written in the layout: {"type": "ChildTemplate", "fields": {"template":
// { ...an object... }}} on the list's parent, so the rows can be made in code (SetChildByCount).
class ChildTemplate : public Component {
public:
    const std::shared_ptr<const SceneTemplate>& Template() const { return _template; }
    void SetTemplate(std::shared_ptr<const SceneTemplate> t) { _template = std::move(t); }
    bool SetField(const std::string& field, const json::Value& value) override;

private:
    std::shared_ptr<const SceneTemplate> _template;
};

// Shows the first `count` children of `parent` (negative counts as 0) and hides the others, first
// adding copies of `tmpl` under it while it has fewer. Rows are reused: a later call with the same or a
// smaller count makes nothing. Children being destroyed are not rows.
void SetChildByCount(SceneObject& parent, int count, const SceneTemplate& tmpl);
// The same with the parent's ChildTemplate; false (error logged, nothing changed) when it has none
// and would need a new row.
bool SetChildByCount(SceneObject& parent, int count);

} // namespace terminus
