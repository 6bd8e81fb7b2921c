// Automatic layout: elements report minimum, preferred and flexible sizes; controllers (layout
// groups and fitters) set rectangles from them.
//
// Canvas::UpdateAllCanvases() runs the pass, axis by axis as in most retained toolkits: for x,
// every element works out its sizes from the leaves up, then the controllers set widths from the
// root down; then the same for y, so a wrapped text's height is measured at its final width. On
// one object, fitters run before a layout group.
//
// Layout groups place their active children (skipping those whose LayoutElement ignores layout)
// by anchoring them to the group's top-left corner, as the toolkit's builders expect.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Component.h"
#include "platform/ui/UiGeometry.h"

namespace pm::ui {

class UiRect;

// Negative values mean "not given".
struct LayoutSizes {
    float min = -1.0f;
    float preferred = -1.0f;
    float flexible = -1.0f;
};

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    // Called leaves first, once per axis and pass, before any sizes of this object are read.
    virtual void CalculateLayoutInput(int /*axis*/) {}
    virtual LayoutSizes layoutSizes(int axis) const = 0;
    // A higher priority overrides what lower ones report.
    virtual int layoutPriority() const { return 0; }
};

class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayout(int axis) = 0;
    // Fitters size their own rect and run before the groups of the same object.
    virtual bool controlsSelf() const { return false; }
};

// The resolved sizes of a rect along an axis: every value ≥ 0 and preferred ≥ min.
struct ResolvedSizes {
    float min = 0.0f;
    float preferred = 0.0f;
    float flexible = 0.0f;
};
ResolvedSizes GetLayoutSizes(const UiRect& rect, int axis);

// Runs the layout pass on a tree (see the top of this file).
void RebuildLayout(UiRect& root);

// Overrides the sizes other components of its object report, or keeps it out of layout.
class LayoutElement : public Component, public ILayoutElement {
public:
    bool ignoreLayout = false;
    float minWidth = -1.0f, minHeight = -1.0f;
    float preferredWidth = -1.0f, preferredHeight = -1.0f;
    float flexibleWidth = -1.0f, flexibleHeight = -1.0f;

    LayoutSizes layoutSizes(int axis) const override;
    int layoutPriority() const override { return 1; }
};

struct Padding {
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    float horizontal() const { return left + right; }
    float vertical() const { return top + bottom; }
};

class LayoutGroup : public Component, public ILayoutElement, public ILayoutController {
public:
    Padding padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    LayoutSizes layoutSizes(int axis) const override;

protected:
    void Awake() override;
    // The rects this group places, in order.
    std::vector<UiRect*> LayoutChildren() const;
    UiRect& ownRect() const;
    // Where content of `requiredSpace` along `axis` (padding excluded) starts, from the left or top.
    float StartOffset(int axis, float requiredSpace) const;
    // Places a child `pos` from the group's left (axis 0) or top (axis 1) edge, with `size`.
    static void SetChildAlongAxis(UiRect& child, int axis, float pos, float size);
    static void SetChildAlongAxis(UiRect& child, int axis, float pos);
    void SetTotals(int axis, float min, float preferred, float flexible);

    ResolvedSizes totals_[2];
};

// Children in a row (horizontal) or a column (vertical).
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;
    // Whether the group sets its children's sizes, or only their positions.
    bool childControlWidth = false;
    bool childControlHeight = false;
    // Whether children take up the spare space (their flexible size is at least 1).
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool reverseArrangement = false;

    void CalculateLayoutInput(int axis) override;
    void SetLayout(int axis) override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

private:
    ResolvedSizes ChildSizes(const UiRect& child, int axis) const;
    bool vertical_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

// Children in equal cells, filled row by row (or column by column) from a corner.
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    glm::vec2 cellSize{100.0f, 100.0f};
    glm::vec2 spacing{0.0f, 0.0f};
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void CalculateLayoutInput(int axis) override;
    void SetLayout(int axis) override;
};

// Sizes its own rect to what its content asks for.
class ContentSizeFitter : public Component, public ILayoutController {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void SetLayout(int axis) override;
    bool controlsSelf() const override { return true; }
};

// Keeps its own rect at a width-to-height ratio.
class AspectRatioFitter : public Component, public ILayoutController {
public:
    enum class AspectMode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };
    AspectMode aspectMode = AspectMode::None;
    float aspectRatio = 1.0f;  // width ÷ height

    void SetLayout(int axis) override;
    bool controlsSelf() const override { return true; }
};

}  // namespace pm::ui
