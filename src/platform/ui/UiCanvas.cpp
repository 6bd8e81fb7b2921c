/*
 * Walks each root canvas depth first and turns its widgets into triangles for the render device.
 * VisitNode carries placement, group state and clip down the tree in a UiNode; DrawCanvas draws
 * from that walk, and the event system's raycasts use the same walk through WalkCanvas, so drawing
 * order and hit order agree. Enabled canvases register in one shared list, from which RootCanvases
 * picks and sorts the roots. Layout has to run before rectangles are read, so both render passes
 * call UpdateAllCanvases first. The mesh and canvas group helpers at the end serve graphics and
 * widgets.
 */
#include "platform/ui/UiCanvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Texture.h"
#include "platform/ui/UiCanvasGroup.h"
#include "platform/ui/UiFocus.h"
#include "platform/ui/UiGraphic.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTree.h"

namespace pm::ui {

namespace {

// Enabled canvases, root or nested; the render pass and the raycaster pick the roots.
std::vector<Canvas*>& EnabledCanvases() {
    // Built at first use, so it exists whenever the first canvas registers. It holds plain
    // pointers: OnDisable has to remove what OnEnable added.
    static std::vector<Canvas*> canvases;
    return canvases;
}

// Stays 0 until the first canvas is enabled; after that it keeps later canvases from registering
// the two passes again.
int g_passToken = 0;

// Reads the current World, which is why the static entry points below check HasCurrent() before
// anything that needs the size.
glm::vec2 ScreenSize() {
    const World& w = World::Current();
    return {static_cast<float>(w.screenWidth()), static_cast<float>(w.screenHeight())};
}

// Visits an object before its children, and siblings in child order, so later visits lie on top.
// The parent node is passed by const reference and copied, so changes made for one branch never
// leak into its siblings.
void VisitNode(GameObject& object, const UiNode& parent, bool isRoot,
               const std::function<bool(const UiNode&)>& visit) {
    // An inactive or dying object takes its whole subtree out of drawing and hit testing.
    if (!object.activeSelf() || object.destroyMarked()) {
        return;
    }
    UiNode node = parent;
    node.object = &object;
    if (const auto* group = object.GetComponent<CanvasGroup>(); group && group->enabled()) {
        if (group->ignoreParentGroups) {
            node.alpha = group->alpha;
            node.blocksRaycasts = group->blocksRaycasts;
            node.interactable = group->interactable;
        } else {
            // Nested groups multiply: 0.5 inside 0.5 draws at 0.25. The two flags can only be
            // turned off on the way down, unless a group ignores its parents.
            node.alpha *= group->alpha;
            node.blocksRaycasts = node.blocksRaycasts && group->blocksRaycasts;
            node.interactable = node.interactable && group->interactable;
        }
    }
    // An object without a UiRect keeps the values copied from its parent, so its children are
    // placed against the nearest ancestor that has one.
    if (UiRect* rect = object.GetComponent<UiRect>()) {
        if (isRoot) {
            node.localRect = rect->rect();
            node.toCanvas = rect->localToCanvas();
        } else {
            // Placement is computed from the parent rectangle already at hand, so the walk needs
            // no climb back to the root for each node.
            const UiRect::Placement p = rect->PlaceIn(parent.localRect);
            node.toCanvas = parent.toCanvas * rect->LocalMatrix(p);
            node.localRect = p.local;
        }
        node.rect = rect;
    }
    if (!visit(node)) {
        return;
    }
    // The mask narrows only the copy handed to the children; the masked object itself was visited
    // with the clip from above. Nested masks intersect, so a clip can shrink but not grow.
    UiNode childBase = node;
    if (const auto* mask = object.GetComponent<RectMask>(); mask && mask->enabled() && node.rect) {
        const RectF bounds = TransformBounds(node.toCanvas, node.localRect);
        childBase.clip = node.clip ? RectF::Intersect(*node.clip, bounds) : bounds;
    }
    // A copy: a visitor may re-parent or create objects.
    const std::vector<Transform*> children = object.transform().children();
    for (Transform* child : children) {
        VisitNode(child->gameObject(), childBase, false, visit);
    }
}

// Whole window pixels covering a canvas-space rectangle.
ScreenRect ClipInWindow(const Canvas& canvas, const RectF& clip) {
    // Rounds outwards so that no partly covered pixel is lost: x 10.4 with width 20.2 ends at 30.6
    // and becomes x 10 with width 21.
    const ScreenRect r = canvas.CanvasToWindow(clip);
    const float x0 = std::floor(r.x);
    const float y0 = std::floor(r.y);
    const float x1 = std::ceil(r.x + r.w);
    const float y1 = std::ceil(r.y + r.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool SameRect(const ScreenRect& a, const ScreenRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

void DrawCanvas(Canvas& canvas, RenderDevice& device) {
    const DrawContext context{canvas.scaleFactor(), canvas.referencePixelsPerUnit};
    std::optional<ScreenRect> currentClip;
    // Puts the device in the state that the empty currentClip stands for; the change test below
    // relies on the two matching.
    device.SetClip(std::nullopt);
    UiMesh mesh;
    std::vector<Vertex> vertices;
    WalkCanvas(canvas, [&](const UiNode& node) {
        if (node.alpha <= 0.0f || !node.rect) {
            return true;  // children may still show: a group below can ignore this one
        }
        for (Graphic* g : node.object->GetComponents<Graphic>()) {
            if (!g->isActiveAndEnabled()) {
                continue;
            }
            // The graphic's own colour and tint are combined first, then faded by the alpha
            // gathered from the groups above.
            Color base = Modulate(g->color, g->tint);
            base.a *= node.alpha;
            if (base.a <= 0.0f) {
                continue;  // invisible hit areas cost nothing to draw
            }
            if (node.clip) {
                // Tested before Populate, so rows scrolled out of a list cost no mesh building.
                const RectF visible =
                    RectF::Intersect(*node.clip, TransformBounds(node.toCanvas, node.localRect));
                if (visible.w <= 0.0f || visible.h <= 0.0f) {
                    continue;  // wholly clipped away
                }
            }
            // One mesh and one vertex buffer are reused for the whole canvas, so both must be
            // emptied, and the snap flag reset, before each graphic.
            mesh.vertices.clear();
            mesh.indices.clear();
            mesh.pixelSnap = false;
            g->Populate(mesh, node.localRect, context);
            if (mesh.empty()) {
                continue;
            }
            std::optional<ScreenRect> clip;
            if (node.clip) {
                clip = ClipInWindow(canvas, *node.clip);
            }
            // The device is told only when the clip really changes, so neighbours under the same
            // mask share one setting.
            if (clip.has_value() != currentClip.has_value() || (clip && !SameRect(*clip, *currentClip))) {
                device.SetClip(clip);
                currentClip = clip;
            }
            vertices.clear();
            vertices.reserve(mesh.vertices.size());
            for (const UiVertex& v : mesh.vertices) {
                Vertex out;
                out.position = canvas.CanvasToWindow(Apply(node.toCanvas, v.position));
                out.color = Modulate(base, v.color);
                // Flips v: the mesh counts it from the bottom, the device vertex from the top.
                out.uv = {v.uv.x, 1.0f - v.uv.y};
                vertices.push_back(out);
            }
            if (mesh.pixelSnap && !vertices.empty()) {
                const glm::vec2 first = vertices.front().position;
                // Moves the whole mesh by one offset, which keeps its shape: a first vertex at
                // (10.3, 20.6) shifts everything by (-0.3, 0.4).
                const glm::vec2 shift = glm::round(first) - first;
                for (Vertex& v : vertices) {
                    v.position += shift;
                }
            }
            device.DrawTriangles(g->texture(), vertices, mesh.indices);
        }
        return true;
    });
    // Leaves no clip behind for whatever is drawn next, such as another canvas or the focus ring.
    if (currentClip) {
        device.SetClip(std::nullopt);
    }
}

}  // namespace

void WalkCanvas(Canvas& canvas, const std::function<bool(const UiNode&)>& visit) {
    VisitNode(canvas.gameObject(), UiNode{}, true, visit);
}

// --- Canvas -----------------------------------------------------------------------------------

void Canvas::Awake() {
    EnsureRect(gameObject());
}

void Canvas::OnEnable() {
    EnabledCanvases().push_back(this);
    if (g_passToken == 0) {
        g_passToken = RenderPasses::Add(kRenderPassOrder, &Canvas::DrawAll);
        RenderPasses::Add(kBackdropPassOrder, &Canvas::DrawBackdrops);
    }
}

void Canvas::OnDisable() {
    // The render passes stay registered; with no canvas in the list they find no roots to draw.
    std::erase(EnabledCanvases(), this);
}

float Canvas::scaleFactor() const {
    if (scaleMode == ScaleMode::ConstantPixelSize) {
        return constantScaleFactor > 0.0f ? constantScaleFactor : 1.0f;
    }
    // Guards the divisions and logarithms below against a zero or negative reference size.
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) {
        return 1.0f;
    }
    const glm::vec2 screen = ScreenSize();
    const float logWidth = std::log2(screen.x / referenceResolution.x);
    const float logHeight = std::log2(screen.y / referenceResolution.y);
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blends the exponents, not the factors. With twice the reference width and half its height
    // the logs are 1 and -1: match 0 gives 2, match 1 gives 0.5, and match 0.5 gives exactly 1.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

glm::vec2 Canvas::size() const {
    return ScreenSize() / scaleFactor();
}

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform().parent(); t; t = t->parent()) {
        // A disabled Canvas above counts as well, so switching off the outer one does not turn a
        // nested one into a root.
        if (t->gameObject().GetComponent<Canvas>()) {
            return false;
        }
    }
    return true;
}

UiRect& Canvas::rectTransform() const {
    return EnsureRect(gameObject());
}

glm::vec2 Canvas::CanvasToWindow(glm::vec2 p) const {
    const float s = scaleFactor();
    return {p.x * s, ScreenSize().y - p.y * s};
}

glm::vec2 Canvas::WindowToCanvas(glm::vec2 px) const {
    const float s = scaleFactor();
    return {px.x / s, (ScreenSize().y - px.y) / s};
}

ScreenRect Canvas::CanvasToWindow(const RectF& r) const {
    const float s = scaleFactor();
    // The window's y runs downwards, so the rectangle's upper edge becomes its origin: y 100,
    // height 50 and scale 2 on a 1920 pixel screen give top 1620 and height 100.
    const float top = ScreenSize().y - (r.y + r.h) * s;
    return {r.x * s, top, r.w * s, r.h * s};
}

std::vector<Canvas*> Canvas::RootCanvases() {
    std::vector<Canvas*> roots;
    for (Canvas* c : EnabledCanvases()) {
        if (c->isActiveAndEnabled() && !c->gameObject().destroyMarked() && c->isRootCanvas()) {
            roots.push_back(c);
        }
    }
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) {
            return a->sortingOrder < b->sortingOrder;
        }
        // Canvases join the list when enabled, so list order would move a re-enabled one to the
        // top; the id keeps ties steady.
        return a->instanceId() < b->instanceId();
    });
    return roots;
}

void Canvas::UpdateAllCanvases() {
    if (!World::HasCurrent()) {
        return;
    }
    for (Canvas* c : RootCanvases()) {
        RebuildLayout(c->rectTransform());
    }
}

void Canvas::DrawAll(RenderDevice& device) {
    if (!World::HasCurrent()) {
        return;
    }
    UpdateAllCanvases();
    for (Canvas* c : RootCanvases()) {
        if (!c->behindWorld) {
            DrawCanvas(*c, device);
        }
    }
    // Drawn after the last canvas so that no widget covers it.
    DrawFocusRing(device);
}

void Canvas::DrawBackdrops(RenderDevice& device) {
    if (!World::HasCurrent()) {
        return;
    }
    UpdateAllCanvases();
    for (Canvas* c : RootCanvases()) {
        if (c->behindWorld) {
            DrawCanvas(*c, device);
        }
    }
}

// --- Graphic and mesh --------------------------------------------------------------------------

UiRect* Graphic::rectTransform() const {
    // Null when the object has no UiRect; this only looks one up, unlike Canvas::rectTransform().
    return gameObject().GetComponent<UiRect>();
}

void Graphic::Awake() {
    EnsureRect(gameObject());
}

void UiMesh::AddQuad(const RectF& r, glm::vec2 uvMin, glm::vec2 uvMax, Color color) {
    // Indices count from the vertices already present, so calls can be chained: a second quad
    // starts at 4 and adds 4, 5, 6 and 4, 6, 7.
    const int base = static_cast<int>(vertices.size());
    vertices.push_back({{r.x, r.y}, {uvMin.x, uvMin.y}, color});
    vertices.push_back({{r.x + r.w, r.y}, {uvMax.x, uvMin.y}, color});
    vertices.push_back({{r.x + r.w, r.y + r.h}, {uvMax.x, uvMax.y}, color});
    vertices.push_back({{r.x, r.y + r.h}, {uvMin.x, uvMax.y}, color});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void UiMesh::AddConvex(const std::vector<UiVertex>& polygon) {
    if (polygon.size() < 3) {
        return;
    }
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), polygon.begin(), polygon.end());
    // Fans out from the first point, which covers the shape correctly only if it is convex. Five
    // points give the triangles 0-1-2, 0-2-3 and 0-3-4.
    for (int i = 1; i + 1 < static_cast<int>(polygon.size()); ++i) {
        indices.insert(indices.end(), {base, base + i, base + i + 1});
    }
}

bool GroupsAllowInteraction(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        if (const auto* group = t->gameObject().GetComponent<CanvasGroup>(); group && group->enabled()) {
            // A group's own flag is checked before ignoreParentGroups ends the climb, which gives
            // the same answer as the walk from the root.
            if (!group->interactable) {
                return false;
            }
            if (group->ignoreParentGroups) {
                return true;
            }
        }
    }
    return true;
}

}  // namespace pm::ui
