/*
 * Works out how much room rectangles ask for and places the children of rows, columns and grids
 * accordingly; it also fits a rectangle to its content and keeps lists at a wanted number of rows.
 * Sizes are gathered by GetLayoutSizes, which asks a nested group's CalculateSizes and so descends
 * through the tree, while RunLayout writes the placements. Width comes before height throughout,
 * because the height of wrapped text or of a flexible grid is read from the current width. Each
 * group refills one cached child list whenever LayoutChildren is called.
 */
#include "platform/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/log/Log.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiFields.h"
#include "platform/ui/UiHooks.h"
#include "platform/ui/UiSystem.h"

namespace terminus {

namespace {

using namespace uifields;

float& AlongAxis(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float AlongAxis(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

bool ReadPadding(const json::Value& v, Padding& out) {
    // [left, right, top, bottom], or one number for all four.
    if (v.is_number()) {
        float p = v.get<float>();
        out = {p, p, p, p};
        return true;
    }
    if (!v.is_array() || v.size() != 4) return false;
    for (auto& e : v)
        if (!e.is_number()) return false;
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
    return true;
}

} // namespace

// ---- LayoutElement ----

bool LayoutElement::SetField(const std::string& field, const json::Value& value) {
    if (field == "ignoreLayout") return ReadBool(value, _ignoreLayout);
    if (field == "minWidth") return ReadFloat(value, _min.x);
    if (field == "minHeight") return ReadFloat(value, _min.y);
    if (field == "preferredWidth") return ReadFloat(value, _preferred.x);
    if (field == "preferredHeight") return ReadFloat(value, _preferred.y);
    if (field == "flexibleWidth") return ReadFloat(value, _flexible.x);
    if (field == "flexibleHeight") return ReadFloat(value, _flexible.y);
    return false;
}

// An enabled layout group speaks for the rectangle first, and a graphic is asked only without one.
// An enabled LayoutElement then replaces single values; a negative value leaves the computed one
// in place.
LayoutSizes GetLayoutSizes(const RectTransform& rect, int axis) {
    const UiParts& parts = rect.Parts();
    LayoutSizes sizes;
    Vec2 content;
    if (LayoutGroup* group = parts.layoutGroup; group && group->Enabled()) {
        sizes = group->CalculateSizes(axis);
    } else if (Graphic* g = parts.graphic; g && g->Enabled() && g->ContentSize(axis == 1 ? rect.Size().x : 0, content)) {
        sizes.preferred = AlongAxis(content, axis);
    }
    if (LayoutElement* e = parts.layoutElement; e && e->Enabled()) {
        const float min = axis == 0 ? e->MinWidth() : e->MinHeight();
        const float pref = axis == 0 ? e->PreferredWidth() : e->PreferredHeight();
        const float flex = axis == 0 ? e->FlexibleWidth() : e->FlexibleHeight();
        if (min >= 0) sizes.min = min;
        if (pref >= 0) sizes.preferred = pref;
        if (flex >= 0) sizes.flexible = flex;
    }
    // Preferred never falls below the minimum: a text preferring 120 with a minimum width of 150
    // reports 150 for both.
    sizes.preferred = std::max(sizes.preferred, sizes.min);
    return sizes;
}

// ---- LayoutController ----

void LayoutController::OnEnable() { UiSystem::Current().AddLayoutController(*this); }
void LayoutController::OnDisable() { UiSystem::Current().RemoveLayoutController(*this); }

// ---- LayoutGroup ----

bool LayoutGroup::SetField(const std::string& field, const json::Value& value) {
    if (field == "padding") return ReadPadding(value, _padding);
    if (field == "childAlignment") return ReadEnum(value, kAlignments, _alignment);
    return false;
}

// Returns the group's own cached list in child order. The next call on the same group refills it,
// so a caller must not hold the reference across one and expect the old contents.
const std::vector<RectTransform*>& LayoutGroup::LayoutChildren() const {
    _children.clear();
    const SceneObject& o = Object();
    _children.reserve(o.ChildCount());
    for (size_t i = 0; i < o.ChildCount(); ++i) {
        SceneObject* child = o.Child(i);
        if (!child->ActiveSelf() || child->IsDestroying()) continue;
        RectTransform* rt = child->GetComponent<RectTransform>();
        if (!rt) continue;
        if (LayoutElement* e = rt->Parts().layoutElement; e && e->Enabled() && e->IgnoreLayout()) continue;
        _children.push_back(rt);
    }
    return _children;
}

float LayoutGroup::AlignmentFraction(int axis) const {
    // Alignments run row by row through a 3 x 3 grid: the column is the horizontal part, the row the vertical.
    const int a = static_cast<int>(_alignment);
    // Value 5, for instance, is column 2 and row 1, giving 1.0 horizontally (right) and 0.5
    // vertically (middle).
    const int column = a % 3, row = a / 3;
    return static_cast<float>(axis == 0 ? column : row) * 0.5f;
}

float LayoutGroup::StartOffset(int axis, float required) const {
    const RectTransform* rt = Object().GetComponent<RectTransform>();
    const float available = rt ? AlongAxis(rt->Size(), axis) : 0;
    const float pad = axis == 0 ? _padding.left + _padding.right : _padding.top + _padding.bottom;
    // With 200 available, padding of 10 on both sides and 100 required, the surplus is 80 and
    // centring starts at 10 + 40 = 50. Content that is too large makes the surplus negative, so
    // centred content overflows evenly on both sides of the padded area.
    const float surplus = available - required - pad;
    return (axis == 0 ? _padding.left : _padding.top) + surplus * AlignmentFraction(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) const {
    // Anchored at the group's left (x) or top (y) edge; the anchored position is the pivot's.
    const float pivot = AlongAxis(child.Pivot(), axis);
    // Positions run rightwards from the left edge and downwards from the top, while anchored y
    // grows upwards; hence the minus sign and the 1 - pivot. With pos 10 and pivot 0.5, a width of
    // 100 gives x = 60 and a height of 40 gives y = -30.
    if (axis == 0) child.SetAxisPlacement(0, 0, size, pos + size * pivot);
    else child.SetAxisPlacement(1, 1, size, -(pos + size * (1 - pivot)));
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos) const {
    // Read before the anchors are moved, since a stretched rectangle's size depends on them.
    const float size = AlongAxis(child.Size(), axis);
    const float pivot = AlongAxis(child.Pivot(), axis);
    // Keep the size: with both anchors on one point the size is sizeDelta.
    if (axis == 0) child.SetAxisPlacement(0, 0, size, pos + size * pivot);
    else child.SetAxisPlacement(1, 1, size, -(pos + size * (1 - pivot)));
}

// ---- LinearLayoutGroup ----

bool LinearLayoutGroup::SetField(const std::string& field, const json::Value& value) {
    if (field == "spacing") return ReadFloat(value, _spacing);
    if (field == "childControlWidth") return ReadBool(value, _controlWidth);
    if (field == "childControlHeight") return ReadBool(value, _controlHeight);
    if (field == "childForceExpandWidth") return ReadBool(value, _expandWidth);
    if (field == "childForceExpandHeight") return ReadBool(value, _expandHeight);
    if (field == "reverseArrangement") return ReadBool(value, _reverse);
    return LayoutGroup::SetField(field, value);
}

LayoutSizes LinearLayoutGroup::ChildSizes(const RectTransform& child, int axis) const {
    const bool control = axis == 0 ? _controlWidth : _controlHeight;
    const bool expand = axis == 0 ? _expandWidth : _expandHeight;
    LayoutSizes s;
    if (control) {
        s = GetLayoutSizes(child, axis);
    } else {
        // A child whose size the group does not control counts as rigid: its current size is both
        // minimum and preferred, so lack of room never shrinks its cell.
        s.min = s.preferred = AlongAxis(child.Size(), axis);
    }
    // Forced expansion gives the child at least one share of spare room. If its size is not
    // controlled, only its cell grows and the child is aligned inside it.
    if (expand) s.flexible = std::max(s.flexible, 1.0f);
    return s;
}

LayoutSizes LinearLayoutGroup::CalculateSizes(int axis) const {
    const float pad = axis == 0 ? _padding.left + _padding.right : _padding.top + _padding.bottom;
    // True for the width of a vertical group and the height of a horizontal one.
    const bool across = _vertical != (axis == 1); // the axis the children are not lined up on
    LayoutSizes total{pad, pad, 0};
    // Each group has its own list of children, so the nested groups asked below leave this one alone.
    const auto& children = LayoutChildren();
    for (RectTransform* child : children) {
        LayoutSizes s = ChildSizes(*child, axis);
        // Across the line the largest child decides; along it the children add up. Children of 50
        // and 30 with total padding 20 need 70 across, but 110 along with a spacing of 10.
        if (across) {
            total.min = std::max(total.min, s.min + pad);
            total.preferred = std::max(total.preferred, s.preferred + pad);
            total.flexible = std::max(total.flexible, s.flexible);
        } else {
            total.min += s.min + _spacing;
            total.preferred += s.preferred + _spacing;
            total.flexible += s.flexible;
        }
    }
    // The loop added a spacing after every child, so the one after the last is taken off. An empty
    // group has none to remove and stays at its padding.
    if (!across && !children.empty()) {
        total.min -= _spacing;
        total.preferred -= _spacing;
    }
    total.preferred = std::max(total.preferred, total.min);
    return total;
}

void LinearLayoutGroup::RunLayout() {
    // Widths are written first so that the second pass measures heights, such as those of wrapped
    // text, at the new widths.
    SetAlongAxis(0);
    SetAlongAxis(1);
}

void LinearLayoutGroup::SetAlongAxis(int axis) {
    const RectTransform* own = Object().GetComponent<RectTransform>();
    if (!own) return;
    const float size = AlongAxis(own->Size(), axis);
    const bool control = axis == 0 ? _controlWidth : _controlHeight;
    const bool across = _vertical != (axis == 1);
    const float pad = axis == 0 ? _padding.left + _padding.right : _padding.top + _padding.bottom;
    const float alignment = AlignmentFraction(axis);
    const LayoutSizes total = CalculateSizes(axis);
    // Fetched after CalculateSizes, which refills this same list. Asking for a child's sizes in
    // the loops below touches only that child's list.
    const auto& children = LayoutChildren();
    const size_t n = children.size();
    auto at = [&](size_t i) -> RectTransform& { return *children[_reverse ? n - 1 - i : i]; };
    if (across) {
        const float inner = size - pad;
        for (size_t i = 0; i < n; ++i) {
            RectTransform* child = &at(i);
            LayoutSizes s = ChildSizes(*child, axis);
            // A flexible child fills the inner space, others stop at their preferred size. In a
            // group of 200 with total padding 20, a child with minimum 40 and preferred 100 gets
            // 180 if flexible and 100 if not.
            const float required = std::clamp(inner, s.min, s.flexible > 0 ? size : s.preferred);
            const float start = StartOffset(axis, required);
            if (control) {
                SetChildAlongAxis(*child, axis, start, required);
            } else {
                // The child keeps its size and is shifted within the cell: 100 in a cell of 180,
                // centred, moves by 40.
                const float offsetInCell = (required - AlongAxis(child->Size(), axis)) * alignment;
                SetChildAlongAxis(*child, axis, start + offsetInCell);
            }
        }
        return;
    }
    float pos = axis == 0 ? _padding.left : _padding.top;
    float flexibleMultiplier = 0;
    const float surplus = size - total.preferred;
    if (surplus > 0) {
        // Without flexible children the whole block is aligned; padding is taken off because
        // StartOffset subtracts it itself. Otherwise the surplus is split by weight: 60 over
        // weights 1 and 2 is 20 a unit, so the children gain 20 and 40.
        if (total.flexible == 0) pos = StartOffset(axis, total.preferred - pad);
        else flexibleMultiplier = surplus / total.flexible;
    }
    float minMaxLerp = 0;
    // Between the two totals every child moves the same fraction from minimum to preferred: totals
    // of 100 and 300 in a size of 150 give 0.25. The test avoids dividing by zero when the totals
    // are equal.
    if (total.min != total.preferred) minMaxLerp = std::clamp((size - total.min) / (total.preferred - total.min), 0.0f, 1.0f);
    for (size_t i = 0; i < n; ++i) {
        RectTransform* child = &at(i);
        LayoutSizes s = ChildSizes(*child, axis);
        const float childSize = s.min + (s.preferred - s.min) * minMaxLerp + s.flexible * flexibleMultiplier;
        if (control) {
            SetChildAlongAxis(*child, axis, pos, childSize);
        } else {
            const float offsetInCell = (childSize - AlongAxis(child->Size(), axis)) * alignment;
            SetChildAlongAxis(*child, axis, pos + offsetInCell);
        }
        // Advances by the cell rather than the child's own size, so an uncontrolled child does not
        // shift the ones after it.
        pos += childSize + _spacing;
    }
}

// ---- GridLayoutGroup ----

bool GridLayoutGroup::SetField(const std::string& field, const json::Value& value) {
    if (field == "cellSize") return ReadVec2(value, _cellSize);
    if (field == "spacing") return ReadVec2(value, _spacing);
    if (field == "startCorner")
        return ReadEnum(value, std::array<std::string_view, 4>{"UpperLeft", "UpperRight", "LowerLeft", "LowerRight"}, _corner);
    if (field == "startAxis") return ReadEnum(value, std::array<std::string_view, 2>{"Horizontal", "Vertical"}, _axis);
    if (field == "constraint")
        return ReadEnum(value, std::array<std::string_view, 3>{"Flexible", "FixedColumnCount", "FixedRowCount"}, _constraint);
    if (field == "constraintCount" && value.is_number_integer() && value.get<int>() >= 1) {
        _constraintCount = value.get<int>();
        return true;
    }
    return LayoutGroup::SetField(field, value);
}

LayoutSizes GridLayoutGroup::CalculateSizes(int axis) const {
    const int n = static_cast<int>(LayoutChildren().size());
    // Rounds up, so a partly filled line counts as whole: 7 children in 3 columns give (7 + 2) / 3
    // = 3 rows.
    auto ceilDiv = [](int a, int b) { return b > 0 ? (a + b - 1) / b : 0; };
    int minCells = 1, prefCells = 1;
    if (axis == 0) {
        if (_constraint == Constraint::FixedColumnCount) minCells = prefCells = _constraintCount;
        else if (_constraint == Constraint::FixedRowCount) minCells = prefCells = ceilDiv(n, _constraintCount);
        else prefCells = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    } else {
        if (_constraint == Constraint::FixedColumnCount) {
            minCells = prefCells = ceilDiv(n, _constraintCount);
        } else if (_constraint == Constraint::FixedRowCount) {
            minCells = prefCells = _constraintCount;
        } else {
            const RectTransform* own = Object().GetComponent<RectTransform>();
            const float width = own ? own->Size().x : 0;
            // One gap is added to the width because n cells have only n - 1 gaps: at 320 without
            // padding, cells of 100 and gaps of 10 give 330 / 110 = 3 per row. The 0.001 keeps
            // rounding errors from losing a cell that just fits.
            const int perRow = std::max(
                1,
                static_cast<int>(std::floor((width - _padding.left - _padding.right + _spacing.x + 0.001f) / (_cellSize.x + _spacing.x))));
            minCells = prefCells = ceilDiv(n, perRow);
        }
    }
    const float pad = axis == 0 ? _padding.left + _padding.right : _padding.top + _padding.bottom;
    const float cell = AlongAxis(_cellSize, axis), gap = AlongAxis(_spacing, axis);
    // Three cells of 100 with gaps of 10 and total padding 20 span 340; no cells leave the padding
    // alone.
    auto span = [&](int cells) { return cells > 0 ? pad + static_cast<float>(cells) * cell + static_cast<float>(cells - 1) * gap : pad; };
    return {span(minCells), std::max(span(minCells), span(prefCells)), 0};
}

void GridLayoutGroup::RunLayout() {
    const RectTransform* own = Object().GetComponent<RectTransform>();
    if (!own) return;
    const auto& children = LayoutChildren();
    const int n = static_cast<int>(children.size());
    if (n == 0) return;
    const Vec2 size = own->Size();
    auto ceilDiv = [](int a, int b) { return b > 0 ? (a + b - 1) / b : 0; };
    int countX = 1, countY = 1;
    if (_constraint == Constraint::FixedColumnCount) {
        countX = _constraintCount;
        countY = ceilDiv(n, countX);
    } else if (_constraint == Constraint::FixedRowCount) {
        countY = _constraintCount;
        countX = ceilDiv(n, countY);
    } else {
        auto fit = [&](float space, float cell, float gap) {
            // A cell and gap that add up to zero or less give one cell instead of a division by
            // zero; a space too small for any cell also gives one.
            return cell + gap <= 0 ? 1 : std::max(1, static_cast<int>(std::floor((space + gap + 0.001f) / (cell + gap))));
        };
        countX = fit(size.x - _padding.left - _padding.right, _cellSize.x, _spacing.x);
        countY = fit(size.y - _padding.top - _padding.bottom, _cellSize.y, _spacing.y);
    }
    const bool horizontal = _axis == Axis::Horizontal;
    const int perLine = std::max(1, horizontal ? countX : countY);
    int actualX, actualY;
    if (horizontal) {
        // Counts the cells in use rather than those that would fit, so alignment works on the
        // occupied block. Five children in a flexible 4 by 3 grid filled by rows use 4 columns and
        // 2 rows.
        actualX = std::clamp(countX, 1, n);
        actualY = std::clamp(countY, 1, ceilDiv(n, perLine));
    } else {
        actualY = std::clamp(countY, 1, n);
        actualX = std::clamp(countX, 1, ceilDiv(n, perLine));
    }
    const float requiredX = static_cast<float>(actualX) * _cellSize.x + static_cast<float>(actualX - 1) * _spacing.x;
    const float requiredY = static_cast<float>(actualY) * _cellSize.y + static_cast<float>(actualY - 1) * _spacing.y;
    const float startX = StartOffset(0, requiredX), startY = StartOffset(1, requiredY);
    const int corner = static_cast<int>(_corner);
    for (int i = 0; i < n; ++i) {
        int x = horizontal ? i % perLine : i / perLine;
        int y = horizontal ? i / perLine : i % perLine;
        // Odd corners mirror the columns and corners 2 and 3 mirror the rows, within the cells in
        // use: column 1 of 4 becomes column 2.
        if (corner % 2 == 1) x = actualX - 1 - x;
        if (corner / 2 == 1) y = actualY - 1 - y;
        RectTransform& child = *children[static_cast<size_t>(i)];
        // Children always take the cell size; their own minimum and preferred sizes play no part
        // in a grid.
        SetChildAlongAxis(child, 0, startX + (_cellSize.x + _spacing.x) * static_cast<float>(x), _cellSize.x);
        SetChildAlongAxis(child, 1, startY + (_cellSize.y + _spacing.y) * static_cast<float>(y), _cellSize.y);
    }
}

// ---- ContentSizeFitter ----

bool ContentSizeFitter::SetField(const std::string& field, const json::Value& value) {
    static constexpr std::array<std::string_view, 3> kFits{"Unconstrained", "MinSize", "PreferredSize"};
    if (field == "horizontalFit") return ReadEnum(value, kFits, _horizontal);
    if (field == "verticalFit") return ReadEnum(value, kFits, _vertical);
    return false;
}

void ContentSizeFitter::RunLayout() {
    RectTransform* rt = Object().GetComponent<RectTransform>();
    if (!rt) return;
    // The fitted width is written before the vertical pass, which may measure the content's height
    // at that width.
    for (int axis = 0; axis < 2; ++axis) {
        const Fit fit = axis == 0 ? _horizontal : _vertical;
        if (fit == Fit::Unconstrained) continue;
        LayoutSizes s = GetLayoutSizes(*rt, axis);
        rt->SetSizeAlongAxis(axis, fit == Fit::MinSize ? s.min : s.preferred);
    }
}

// ---- Lists ----

bool ChildTemplate::SetField(const std::string& field, const json::Value& value) {
    if (field != "template") return false;
    std::string error;
    auto tmpl = SceneTemplate::Nested(value, &error);
    // A refused template leaves the previous one in place.
    if (!tmpl) {
        log::Warning(fmt::format("Row template refused: {0}", error));
        return false;
    }
    _template = std::move(tmpl);
    return true;
}

namespace {

// Hidden rows count too, which lets them be shown again instead of new ones being made. Rows
// already being destroyed do not.
size_t RowCount(const SceneObject& parent) {
    size_t rows = 0;
    for (size_t i = 0; i < parent.ChildCount(); ++i)
        if (!parent.Child(i)->IsDestroying()) ++rows;
    return rows;
}

void ShowRows(SceneObject& parent, size_t count) {
    size_t row = 0;
    for (size_t i = 0; i < parent.ChildCount(); ++i) {
        SceneObject* child = parent.Child(i);
        if (child->IsDestroying()) continue;
        const bool show = row++ < count;
        // SetActive is called only on rows whose state changes.
        if (child->ActiveSelf() != show) child->SetActive(show);
    }
}

} // namespace

// Rows are never destroyed here, only hidden. With 5 rows, a count of 3 hides two; a later count
// of 7 makes two more and shows all. A negative count is treated as 0 and hides every row.
void SetChildByCount(SceneObject& parent, int count, const SceneTemplate& tmpl) {
    const size_t want = count > 0 ? static_cast<size_t>(count) : 0;
    for (size_t rows = RowCount(parent); rows < want; ++rows) parent.World().Instantiate(tmpl, &parent);
    ShowRows(parent, want);
}

bool SetChildByCount(SceneObject& parent, int count) {
    const size_t want = count > 0 ? static_cast<size_t>(count) : 0;
    // The parent's own template is needed only when rows are missing. Without one the call fails
    // before any row is shown or hidden.
    if (RowCount(parent) < want) {
        auto* source = parent.GetComponent<ChildTemplate>();
        if (!source || !source->Template()) {
            log::Error(fmt::format("'{0}' needs {1} rows and has no row template.", parent.Path(), want));
            return false;
        }
        SetChildByCount(parent, count, *source->Template());
        return true;
    }
    ShowRows(parent, want);
    return true;
}

} // namespace terminus
