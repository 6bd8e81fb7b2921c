// The player's own pictures: a file dropped on the window or named with --import reaches the menu
// through GalleryCallback, is shrunk to at most 512 pixels on its longer side and opens the
// selected-picture panel; its saved games go to the imported list. Also the sizer that fits the
// selected-picture widget to the picture.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/render/Texture.h"

namespace pm {

namespace ui {
class Image;
}

class MainMenu;

// Longest side of an imported picture.
inline constexpr int kImportMaxSide = 512;

struct ImportSize {
    int width = 0;
    int height = 0;
};

// The size an imported width × height picture is brought to: unchanged when both sides fit in
// 512; else the longer side becomes 512 and the other follows the ratio width / height, taken in
// single-precision floats before the resize and truncated.
[[nodiscard]] ImportSize ImportedPictureSize(int width, int height);

// Why a picture the import brought to width x height (ImportedPictureSize) cannot be played, as
// the key of the player's text; nullopt when it can. The board's own rule decides (BoardRefusal)
// at the smallest cut offered, 4 across: the picture must give at least one row and at most 56
// rows of pieces at least 8 pixels each way. So a picture needs at least 32 pixels across and 8
// down (one row of four 8 x 8 pieces); a wide one a height of more than an eighth of its width
// (a 512-wide import at least 65 pixels high), a tall one a width of about a fourteenth of its
// height (at least 37 pixels for 512 high). A strip that the resize makes 0 pixels high is refused here
// too, with the same words as any picture too wide to cut.
[[nodiscard]] std::optional<std::string> ImportRefusal(int width, int height);

// Files waiting for the menu: the command line's --import and the window's dropped files are put
// here, and the menu takes them one a frame once it runs (the splash may still be showing).
namespace ImportInbox {
void Post(std::filesystem::path path);
[[nodiscard]] std::optional<std::filesystem::path> Take();
}  // namespace ImportInbox

// The import itself, shared by the camera and the gallery: nullopt is a cancel; a file that
// cannot be read, or a picture that cannot be cut (ImportRefusal), is a cancel too, and the player
// is told why in the info box. The file is decoded upright (a photo's EXIF orientation applied)
// and reduced while it decodes, so a phone's panorama costs no more than a photo. True when the
// selected-picture panel opened with the picture.
bool GalleryCallback(MainMenu& menu, const std::optional<std::filesystem::path>& path);

// The state dump's "import" section: the imported textures still alive, the shared state's saved
// category and the picture the selected-picture panel shows.
void AddImportDumpSection();

// The desktop has no camera: the camera's permission is reported denied, so starting a camera
// import only hides the loading overlay.
void OpenCamera(MainMenu& menu);

// Takes the inbox's files to the menu, one a frame. Lives on the menu's object.
class ImportReceiver : public Component {
protected:
    void Update() override;
};

// Fits the selected-picture widget (its object's rectangle) to the picture it shows.
class ImageSizeSet : public Component {
public:
    bool useAspectRatio = true;
    ui::Image* image = nullptr;

    // The widget's width stays; its height follows the picture (a wide picture), or its width
    // shrinks by the ratio (a tall or square one).
    void Regular();
    // The widget takes the picture's ratio width / height, as large as its parent allows.
    void WithAspectRatio();

protected:
    void Start() override;
};

}  // namespace pm
