// A small sparkle played on a piece when its group grows: a few soft dots that fly out from
// the piece's centre and fade.
#pragma once

#include <memory>

#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/render/Sprite.h"

namespace pm {

class ConnectEffect : public Component {
public:
    int particleCount = 6;
    float durationSec = 0.45f;
    float speed = 1.4f;          // world units per second at the start
    float particleSize = 0.16f;  // world units
    int sortingOrder = 100000;   // above every piece

    void Play();

    // The shared dot sprite (a soft white disc), made once.
    static std::shared_ptr<Sprite> DotSprite();

private:
    Routine Burst(glm::vec3 origin);
};

}  // namespace pm
