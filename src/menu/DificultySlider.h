// The menu's piece-count slider: the platform slider with a bar drawn by fill amount and a
// handle placed along the bar by code, so both follow the value exactly. The platform slider's
// handleRect is the same handle: its parent is the area a press or a drag is measured in.
#pragma once

#include "platform/ui/UiSlider.h"

namespace pm {

namespace ui {
class Image;
class UiRect;
}  // namespace ui

class DificultySlider : public ui::Slider {
public:
    ui::Image* _FillImage = nullptr;
    ui::UiRect* _Handle = nullptr;

    void OnPointerDown(ui::PointerEventData& e) override;
    void OnDrag(ui::PointerEventData& e) override;
    // Places the fill and the handle for the current value.
    void Refresh();

protected:
    void OnEnable() override;
};

}  // namespace pm
