// The menu scene's references that other components reach: the category grid and the picture
// list, the selected-picture widget with its label, slider and cut-preview container.
#pragma once

#include "framework/SceneSingleton.h"

namespace pm {

namespace ui {
class Image;
class Text;
}  // namespace ui

class CategoryScroll;
class DificultySlider;

class ReferenceHolder : public SceneSingleton<ReferenceHolder> {
public:
    GameObject* CategoryObj = nullptr;             // the category grid
    GameObject* SingleCategoryObj = nullptr;       // the screen part holding one category's pictures
    pm::CategoryScroll* CategoryScroll = nullptr;  // its Content holds the category buttons
    pm::CategoryScroll* RegularPictureScroll = nullptr;
    ui::Image* SelectedImage = nullptr;
    GameObject* SelectedImageBox = nullptr;  // the area the selected picture is fitted into
    ui::Text* DifficultyText = nullptr;
    ui::Text* PieceCountText = nullptr;  // "columns × rows = pieces" of the slider's cut
    DificultySlider* DifficultySlider = nullptr;
    GameObject* DevisionMask = nullptr;
    GameObject* SettingsScreen = nullptr;
    ui::Text* ScreenTitle = nullptr;
};

}  // namespace pm
