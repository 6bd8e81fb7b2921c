/*
 * Turns the sizes that components report into rectangles for a tree of UiRects. RebuildLayout
 * lists the live nodes once, then for each axis lets elements refresh their sizes, children first,
 * and lets controllers write rectangles, parents first. Groups keep their sums in totals_ between
 * the two steps; rows and columns read them back, so SetLayout needs a CalculateLayoutInput for
 * the same axis before it. GetLayoutSizes merges what one object's components report, for fitters
 * sizing that object and for rows and columns that control their children's sizes.
 */
#include "platform/ui/UiLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/UiRect.h"

namespace pm::ui {

namespace {

// An inactive or dying object is left out with its whole subtree. An active object without a
// UiRect adds no node, but its children are still visited. RebuildLayout relies on parents coming
// before their children in this list.
void CollectPreOrder(GameObject& object, std::vector<UiRect*>& out) {
    if (!object.activeSelf() || object.destroyMarked()) {
        return;
    }
    if (UiRect* r = object.GetComponent<UiRect>()) {
        out.push_back(r);
    }
    for (Transform* child : object.transform().children()) {
        CollectPreOrder(child->gameObject(), out);
    }
}

// The layout interfaces do not derive from Component, so this walks all components and cross-casts
// each one. Disabled components drop out here, which is how switching off a fitter or a
// LayoutElement takes it out of the pass.
template <class I>
std::vector<I*> ActiveOf(const GameObject& object) {
    std::vector<I*> out;
    for (Component* c : object.GetComponents<Component>()) {
        if (auto* i = dynamic_cast<I*>(c); i && c->isActiveAndEnabled()) {
            out.push_back(i);
        }
    }
    return out;
}

// Rounds up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows. A divisor of zero or less gives 0
// instead of dividing.
int CeilDiv(int a, int b) {
    return b <= 0 ? 0 : (a + b - 1) / b;
}

}  // namespace

// Settles min, preferred and flexible separately, so an override may give just one of them. A
// group reporting min 40 and preferred 120, beside a LayoutElement (priority 1) giving only
// preferred 80, resolves to 40 and 80.
ResolvedSizes GetLayoutSizes(const UiRect& rect, int axis) {
    float values[3] = {-1.0f, -1.0f, -1.0f};
    int priorities[3] = {INT_MIN, INT_MIN, INT_MIN};
    for (ILayoutElement* e : ActiveOf<ILayoutElement>(rect.gameObject())) {
        const LayoutSizes s = e->layoutSizes(axis);
        const float given[3] = {s.min, s.preferred, s.flexible};
        const int p = e->layoutPriority();
        for (int k = 0; k < 3; ++k) {
            if (given[k] < 0.0f) {
                continue;
            }
            if (p > priorities[k]) {
                priorities[k] = p;
                values[k] = given[k];
            } else if (p == priorities[k]) {
                // Equal priorities take the larger value, so the order of the components does not
                // matter.
                values[k] = std::max(values[k], given[k]);
            }
        }
    }
    ResolvedSizes r;
    r.min = std::max(0.0f, values[0]);
    // Sizes nobody gave are still -1 here and become 0. Preferred is lifted to min: min 150 with
    // preferred 120 gives 150 for both.
    r.preferred = std::max(r.min, values[1]);
    r.flexible = std::max(0.0f, values[2]);
    return r;
}

void RebuildLayout(UiRect& root) {
    std::vector<UiRect*> nodes;
    CollectPreOrder(root.gameObject(), nodes);
    // The whole tree must finish x before y starts, because a flexible grid counts its rows from
    // its final width and an aspect fitter can derive height from width.
    for (int axis = 0; axis < 2; ++axis) {
        // Reverse pre-order visits every child before its parent.
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            for (ILayoutElement* e : ActiveOf<ILayoutElement>((*it)->gameObject())) {
                e->CalculateLayoutInput(axis);
            }
        }
        for (UiRect* node : nodes) {
            const auto controllers = ActiveOf<ILayoutController>(node->gameObject());
            // A group reads its own rect to place its children, so whatever resizes that rect has
            // to run first; otherwise the children would be placed for the old size.
            for (ILayoutController* c : controllers) {
                if (c->controlsSelf()) {
                    c->SetLayout(axis);
                }
            }
            for (ILayoutController* c : controllers) {
                if (!c->controlsSelf()) {
                    c->SetLayout(axis);
                }
            }
        }
    }
}

// --- LayoutElement ----------------------------------------------------------------------------

LayoutSizes LayoutElement::layoutSizes(int axis) const {
    if (axis == 0) {
        return {minWidth, preferredWidth, flexibleWidth};
    }
    return {minHeight, preferredHeight, flexibleHeight};
}

// --- LayoutGroup ------------------------------------------------------------------------------

void LayoutGroup::Awake() {
    EnsureRect(gameObject());
}

UiRect& LayoutGroup::ownRect() const {
    return EnsureRect(gameObject());
}

// Reports what the last CalculateLayoutInput stored. A child added or resized since then does not
// count until the next pass.
LayoutSizes LayoutGroup::layoutSizes(int axis) const {
    const ResolvedSizes& t = totals_[axis];
    return {t.min, t.preferred, t.flexible};
}

// Keeps preferred at or above min, which the interpolation between the two in the row and column
// SetLayout depends on.
void LayoutGroup::SetTotals(int axis, float min, float preferred, float flexible) {
    totals_[axis] = {min, std::max(min, preferred), flexible};
}

std::vector<UiRect*> LayoutGroup::LayoutChildren() const {
    std::vector<UiRect*> out;
    for (Transform* child : transform().children()) {
        GameObject& go = child->gameObject();
        if (!go.activeSelf() || go.destroyMarked()) {
            continue;
        }
        UiRect* r = go.GetComponent<UiRect>();
        if (!r) {
            continue;
        }
        // Opting out only hides the child from its parent group. The child is still a node of the
        // pass, so its own fitters and groups run. A disabled LayoutElement cannot opt out.
        const auto* element = go.GetComponent<LayoutElement>();
        if (element && element->enabled() && element->ignoreLayout) {
            continue;
        }
        out.push_back(r);
    }
    return out;
}

// Shares out the space left after content and padding by the alignment fraction. With 200
// available, padding 10 on both sides, content of 100 and a fraction of 0.5, the surplus is 80 and
// the start is 10 + 40 = 50. Content that is too large makes the surplus negative, so centred
// content sticks out at both ends.
float LayoutGroup::StartOffset(int axis, float requiredSpace) const {
    const float withPadding = requiredSpace + (axis == 0 ? padding.horizontal() : padding.vertical());
    const float available = ownRect().rect().size()[axis];
    const float surplus = available - withPadding;
    const float alignment =
        axis == 0 ? AnchorFractionX(childAlignment) : AnchorFractionFromTop(childAlignment);
    return (axis == 0 ? padding.left : padding.top) + surplus * alignment;
}

void LayoutGroup::SetChildAlongAxis(UiRect& child, int axis, float pos, float size) {
    child.SetInsetAndSizeFromParentEdge(axis == 0 ? RectEdge::Left : RectEdge::Top, pos, size);
}

// Position only: the child's sizeDelta is passed back as its size, which it equals when the
// child's anchors coincide on this axis.
void LayoutGroup::SetChildAlongAxis(UiRect& child, int axis, float pos) {
    SetChildAlongAxis(child, axis, pos, child.sizeDelta[axis]);
}

// --- Horizontal and vertical ------------------------------------------------------------------

ResolvedSizes HorizontalOrVerticalLayoutGroup::ChildSizes(const UiRect& child, int axis) const {
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    ResolvedSizes s;
    if (control) {
        s = GetLayoutSizes(child, axis);
    } else {
        // A child whose size is not controlled is taken at its current size; its own layout
        // elements are not asked.
        s.min = s.preferred = child.sizeDelta[axis];
        s.flexible = 0.0f;
    }
    // Raises the weight to at least 1 but keeps a larger one, so a child with flexible 3 still
    // gets three times the share of a plain one.
    if (expand) {
        s.flexible = std::max(s.flexible, 1.0f);
    }
    return s;
}

void HorizontalOrVerticalLayoutGroup::CalculateLayoutInput(int axis) {
    const float combinedPadding = axis == 0 ? padding.horizontal() : padding.vertical();
    // True when `axis` runs across the group: y for a row, x for a column. Across, the largest
    // child decides the totals; along, the children add up.
    const bool alongOther = vertical_ != (axis == 1);
    float totalMin = combinedPadding;
    float totalPreferred = combinedPadding;
    float totalFlexible = 0.0f;
    const auto children = LayoutChildren();
    for (const UiRect* child : children) {
        const ResolvedSizes s = ChildSizes(*child, axis);
        if (alongOther) {
            totalMin = std::max(s.min + combinedPadding, totalMin);
            totalPreferred = std::max(s.preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(s.flexible, totalFlexible);
        } else {
            totalMin += s.min + spacing;
            totalPreferred += s.preferred + spacing;
            totalFlexible += s.flexible;
        }
    }
    // The loop added a gap after each child, one too many. Three children of 50 with spacing 5 and
    // padding 20 come to 20 + 165 - 5 = 180.
    if (!alongOther && !children.empty()) {
        totalMin -= spacing;
        totalPreferred -= spacing;
    }
    SetTotals(axis, totalMin, totalPreferred, totalFlexible);
}

void HorizontalOrVerticalLayoutGroup::SetLayout(int axis) {
    const float size = ownRect().rect().size()[axis];
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const float alignment =
        axis == 0 ? AnchorFractionX(childAlignment) : AnchorFractionFromTop(childAlignment);
    const bool alongOther = vertical_ != (axis == 1);
    auto children = LayoutChildren();
    if (reverseArrangement) {
        std::reverse(children.begin(), children.end());
    }
    const float combinedPadding = axis == 0 ? padding.horizontal() : padding.vertical();

    if (alongOther) {
        const float inner = size - combinedPadding;
        for (UiRect* child : children) {
            const ResolvedSizes s = ChildSizes(*child, axis);
            // Across the group each child is fitted alone. With 200 inside the padding, a child
            // preferring 80 gets 80, or the full 200 if it is flexible; its min holds even when
            // that is more than the inner space.
            const float required = std::clamp(inner, s.min, s.flexible > 0.0f ? size : s.preferred);
            const float start = StartOffset(axis, required);
            if (control) {
                SetChildAlongAxis(*child, axis, start, required);
            } else {
                // The group may not resize this child, so it reserves the cell it would have given
                // and aligns the child inside it.
                const float offsetInCell = (required - child->sizeDelta[axis]) * alignment;
                SetChildAlongAxis(*child, axis, start + offsetInCell);
            }
        }
        return;
    }

    const ResolvedSizes& totals = totals_[axis];
    float pos = axis == 0 ? padding.left : padding.top;
    float flexibleMultiplier = 0.0f;
    const float surplus = size - totals.preferred;
    if (surplus > 0.0f) {
        if (totals.flexible == 0.0f) {
            // StartOffset adds the padding itself, so it is taken out of the total first.
            // Alignment matters here only when no child is flexible; otherwise the flexible
            // children use up the surplus.
            pos = StartOffset(axis, totals.preferred - combinedPadding);
        } else {
            // Space per unit of flexible size: a surplus of 100 over a total of 4 gives 25, so a
            // child with flexible 3 grows by 75.
            flexibleMultiplier = surplus / totals.flexible;
        }
    }
    float minMaxLerp = 0.0f;
    // Between total min and total preferred, all children move from min to preferred by the same
    // fraction. Totals of 100 and 200 in a size of 150 give 0.5, so a child with min 20 and
    // preferred 60 gets 40. Equal totals are skipped to avoid dividing by zero.
    if (totals.min != totals.preferred) {
        minMaxLerp = std::clamp((size - totals.min) / (totals.preferred - totals.min), 0.0f, 1.0f);
    }
    for (UiRect* child : children) {
        const ResolvedSizes s = ChildSizes(*child, axis);
        const float childSize = s.min + (s.preferred - s.min) * minMaxLerp + s.flexible * flexibleMultiplier;
        if (control) {
            SetChildAlongAxis(*child, axis, pos, childSize);
        } else {
            const float offsetInCell = (childSize - child->sizeDelta[axis]) * alignment;
            SetChildAlongAxis(*child, axis, pos + offsetInCell);
        }
        pos += childSize + spacing;
    }
}

// --- Grid -------------------------------------------------------------------------------------

void GridLayoutGroup::CalculateLayoutInput(int axis) {
    const int n = static_cast<int>(LayoutChildren().size());
    const int count = std::max(1, constraintCount);
    if (axis == 0) {
        int minColumns = 1;
        int preferredColumns = 1;
        if (constraint == Constraint::FixedColumnCount) {
            minColumns = preferredColumns = count;
        } else if (constraint == Constraint::FixedRowCount) {
            minColumns = preferredColumns = CeilDiv(n, count);
        } else {
            // With no constraint, asks for a roughly square grid: 10 children prefer 4 columns,
            // while the minimum stays at one.
            preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
        }
        const float step = cellSize.x + spacing.x;
        SetTotals(0, padding.horizontal() + step * minColumns - spacing.x,
                  padding.horizontal() + step * preferredColumns - spacing.x, 0.0f);
        return;
    }
    int rows = 1;
    if (constraint == Constraint::FixedColumnCount) {
        rows = CeilDiv(n, count);
    } else if (constraint == Constraint::FixedRowCount) {
        rows = count;
    } else {
        // The x pass has already set this width, so the columns that fit can be counted. Width 320
        // without padding, cells of 100 and spacing 10 give 330 / 110 = 3 columns; 7 children then
        // need 3 rows. The small addition keeps a rounding error from losing a column that fits
        // exactly.
        const float width = ownRect().rect().w;
        const int columns =
            std::max(1, static_cast<int>(std::floor((width - padding.horizontal() + spacing.x + 0.001f) /
                                                    (cellSize.x + spacing.x))));
        rows = CeilDiv(n, columns);
    }
    const float height = padding.vertical() + (cellSize.y + spacing.y) * rows - spacing.y;
    SetTotals(1, height, height, 0.0f);
}

void GridLayoutGroup::SetLayout(int axis) {
    const auto children = LayoutChildren();
    const int n = static_cast<int>(children.size());
    if (n == 0) {
        return;
    }
    const glm::vec2 size = ownRect().rect().size();
    const int count = std::max(1, constraintCount);
    int cellsX = 1;
    int cellsY = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cellsX = count;
        cellsY = CeilDiv(n, cellsX);
    } else if (constraint == Constraint::FixedRowCount) {
        cellsY = count;
        cellsX = CeilDiv(n, cellsY);
    } else {
        auto fit = [](float space, float pad, float cell, float gap) {
            return cell + gap <= 0.0f
                       ? INT_MAX
                       : std::max(1,
                                  static_cast<int>(std::floor((space - pad + gap + 0.001f) / (cell + gap))));
        };
        cellsX = fit(size.x, padding.horizontal(), cellSize.x, spacing.x);
        cellsY = fit(size.y, padding.vertical(), cellSize.y, spacing.y);
    }
    // Relies on the order of the Corner enum: odd values are the right-hand corners, and values
    // from 2 up are the lower ones.
    const int cornerX = static_cast<int>(startCorner) % 2;
    const int cornerY = static_cast<int>(startCorner) / 2;
    int perMainAxis, actualX, actualY;
    // Counts only the cells in use, so alignment centres the visible block. Four children in 3
    // fixed columns, filled by column, go 2 to a column and use 2 columns, not 3.
    if (startAxis == Axis::Horizontal) {
        perMainAxis = cellsX;
        actualX = std::clamp(cellsX, 1, n);
        actualY = std::clamp(cellsY, 1, CeilDiv(n, perMainAxis));
    } else {
        perMainAxis = cellsY;
        actualY = std::clamp(cellsY, 1, n);
        actualX = std::clamp(cellsX, 1, CeilDiv(n, perMainAxis));
    }
    const glm::vec2 required(actualX * cellSize.x + (actualX - 1) * spacing.x,
                             actualY * cellSize.y + (actualY - 1) * spacing.y);
    const float start = StartOffset(axis, required[axis]);
    for (int i = 0; i < n; ++i) {
        int x, y;
        if (startAxis == Axis::Horizontal) {
            x = i % perMainAxis;
            y = i / perMainAxis;
        } else {
            x = i / perMainAxis;
            y = i % perMainAxis;
        }
        // Starting from the right mirrors the column: with 3 columns in use, column 0 becomes 2.
        // Rows are mirrored the same way for the lower corners.
        if (cornerX == 1) {
            x = actualX - 1 - x;
        }
        if (cornerY == 1) {
            y = actualY - 1 - y;
        }
        const int cell = axis == 0 ? x : y;
        SetChildAlongAxis(*children[static_cast<std::size_t>(i)], axis,
                          start + (cellSize[axis] + spacing[axis]) * static_cast<float>(cell),
                          cellSize[axis]);
    }
}

// --- Fitters ----------------------------------------------------------------------------------

void ContentSizeFitter::SetLayout(int axis) {
    const FitMode fit = axis == 0 ? horizontalFit : verticalFit;
    if (fit == FitMode::Unconstrained) {
        return;
    }
    UiRect& rect = EnsureRect(gameObject());
    // Reads its own object's sizes, including those of a group beside it, which were worked out
    // earlier in this axis's pass.
    const ResolvedSizes s = GetLayoutSizes(rect, axis);
    rect.SetSizeWithCurrentAnchors(axis, fit == FitMode::MinSize ? s.min : s.preferred);
}

void AspectRatioFitter::SetLayout(int axis) {
    UiRect& rect = EnsureRect(gameObject());
    // Keeps the divisions below from dividing by zero when the ratio is zero or negative.
    const float ratio = std::max(aspectRatio, 1e-4f);
    switch (aspectMode) {
        case AspectMode::None:
            return;
        case AspectMode::WidthControlsHeight:
            // Waits for the y pass, when the width is final.
            if (axis == 1) {
                rect.SetSizeWithCurrentAnchors(1, rect.rect().w / ratio);
            }
            return;
        case AspectMode::HeightControlsWidth:
            if (axis == 0) {
                rect.SetSizeWithCurrentAnchors(0, rect.rect().h * ratio);
            }
            return;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent: {
            const UiRect* parent = rect.parentRect();
            const glm::vec2 p = parent ? parent->rect().size() : glm::vec2(0.0f);
            // Tries full height first and switches to full width if that suits the mode better. In
            // a 200 by 100 parent with ratio 1, the first try is 100 by 100: fitting keeps it,
            // while enveloping switches to 200 by 200.
            glm::vec2 size(p.y * ratio, p.y);
            const bool tooWide = size.x > p.x;
            if ((aspectMode == AspectMode::FitInParent) == tooWide) {
                size = {p.x, p.x / ratio};
            }
            // With anchors stretched over the parent, sizeDelta is the difference from the
            // parent's size, so 100 by 100 in a 200 by 100 parent is stored as (-100, 0).
            rect.anchorMin = {0.0f, 0.0f};
            rect.anchorMax = {1.0f, 1.0f};
            rect.anchoredPosition = {0.0f, 0.0f};
            rect.sizeDelta = size - p;
            return;
        }
    }
}

}  // namespace pm::ui
