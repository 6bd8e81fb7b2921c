#include "framework/CloseOnBack.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiTree.h"

namespace pm {

bool CloseOnBack::CloseTopmost() {
    std::vector<ui::Canvas*> canvases = ui::Canvas::RootCanvases();
    std::reverse(canvases.begin(), canvases.end());  // the top canvas first
    for (ui::Canvas* canvas : canvases) {
        // The walk visits shown objects in drawing order, so the last card met is on top.
        CloseOnBack* top = nullptr;
        ui::WalkCanvas(*canvas, [&top](const ui::UiNode& node) {
            if (auto* card = node.object->GetComponent<CloseOnBack>();
                card && card->enabled() && card->close) {
                top = card;
            }
            return true;
        });
        if (top) {
            const std::function<void()> close = top->close;  // closing may destroy the card
            close();
            return true;
        }
    }
    return false;
}

}  // namespace pm
