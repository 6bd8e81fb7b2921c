// Interface art drawn with cairo when first asked for: rounded panels, soft shadows, round
// buttons and a set of line icons. Everything is drawn white on transparent, so an Image's colour
// gives it its colour; results are cached for the rest of the run.
//
// Sizes are canvas units at the reference resolution, which are also the sprites' pixels at
// detail scale 1. A larger detail scale draws more pixels for the same size (the sprites'
// pixels-per-unit grows with it), for screens larger than the reference; set it once at start-up.
#pragma once

#include <memory>
#include <string>

#include "platform/render/Sprite.h"

namespace pm::ui::Art {

void SetDetailScale(float scale);
float DetailScale();

// A filled rounded rectangle as a 9-slice sprite: stretched by a sliced Image it keeps its corner
// radius at any size (a rect 2 × radius tall is a pill).
std::shared_ptr<Sprite> RoundedRect(float radius);
// The outline of a rounded rectangle, `width` thick, as a 9-slice sprite.
std::shared_ptr<Sprite> RoundedOutline(float radius, float width);
// The blurred shape a Shadow component draws: a rounded rectangle of `radius` whose blur reaches
// `spread` past its edge. Use the same spread on the Shadow.
std::shared_ptr<Sprite> SoftShadow(float radius, float spread);
// A disc (or, with strokeWidth > 0, a ring) of `diameter`, sliced so it stretches into a pill.
std::shared_ptr<Sprite> Circle(float diameter, float strokeWidth = 0.0f);
// A round soft glow fading to transparent at its edge, for particles. `sizePx` texture pixels.
std::shared_ptr<Sprite> SoftDot(int sizePx);

enum class Icon {
    Back,   // arrow pointing left
    Exit,   // door bracket with an arrow leaving it
    Close,  // ×
    LockClosed,
    LockOpen,
    Eye,  // preview
    StarFilled,
    StarEmpty,
    Coin,
    Hint,  // light bulb
    Save,  // disk
    Play,
    Settings,  // gear
    Check,
    SoundOn,
    SoundOff,
    Rotate,  // circular arrow
    Camera,
    Gallery,  // framed picture
    Share,
    Menu,  // three bars
    Home,
    Folder,
    Pause,  // two bars
    Fit,    // four corners around a square: the whole board in view
};
const char* IconName(Icon icon);
// An icon filling a `size` × `size` square (canvas units).
std::shared_ptr<Sprite> IconSprite(Icon icon, float size);

}  // namespace pm::ui::Art
