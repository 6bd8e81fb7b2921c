// The root of a UI tree: maps canvas units to window pixels, orders canvases for drawing and
// input, and drives the layout pass.
//
// The scaler follows the screen: in "scale with screen size" mode the canvas keeps its reference
// resolution's width (matchWidthOrHeight = 0), its height (1) or a blend in between, interpolated
// on a log scale so that halving and doubling balance out. A canvas's size in canvas units is the
// screen size divided by scaleFactor().
//
// Canvases with a higher sortingOrder are drawn later (on top) and take pointer hits first;
// equal orders keep creation order. Only a Canvas with no Canvas above it is a root; a nested
// one is an ordinary rect. A root canvas marked behindWorld is a backdrop: it is drawn before the
// world's sprites and takes no pointer hits, since whatever lies on the board is in front of it.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Component.h"
#include "platform/core/Inspectable.h"
#include "platform/ui/UiGeometry.h"

namespace pm {
class RenderDevice;
}

namespace pm::ui {

class UiRect;

class Canvas : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    float matchWidthOrHeight = 0.0f;   // 0 = keep the width, 1 = keep the height
    float constantScaleFactor = 1.0f;  // for ConstantPixelSize
    int sortingOrder = 0;
    bool behindWorld = false;  // a backdrop under the world's sprites (root canvases only)
    // Sprite pixels per canvas unit are sprite.pixelsPerUnit / referencePixelsPerUnit.
    float referencePixelsPerUnit = 100.0f;

    // Window pixels per canvas unit, from the current screen size.
    float scaleFactor() const;
    // The canvas's size in canvas units.
    glm::vec2 size() const;
    bool isRootCanvas() const;
    UiRect& rectTransform() const;

    // Canvas units (bottom-left origin) ↔ window pixels (top-left origin).
    glm::vec2 CanvasToWindow(glm::vec2 canvasPoint) const;
    glm::vec2 WindowToCanvas(glm::vec2 windowPx) const;
    ScreenRect CanvasToWindow(const RectF& canvasRect) const;

    // Runs the layout groups and fitters of every active root canvas, so rectangles reflect
    // them now. The event system runs it before its raycasts and the UI pass before drawing;
    // code that reads laid-out sizes right after building calls it itself.
    static void UpdateAllCanvases();
    // Active root canvases in drawing order (bottom first), backdrops included.
    static std::vector<Canvas*> RootCanvases();

    // The two render passes, registered when the first canvas is enabled: the backdrops under
    // the world, every other root canvas over it.
    static constexpr int kRenderPassOrder = 100;
    static constexpr int kBackdropPassOrder = -100;
    static void DrawAll(RenderDevice& device);
    static void DrawBackdrops(RenderDevice& device);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace pm::ui
