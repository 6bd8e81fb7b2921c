// The glow of a join: a soft warm streak laid along the seam that just closed, which flares and
// fades within a moment, beside the sparkles of the grown group. One small object per join,
// gone when it has faded; a drop that closes many seams at once shows at most kMaxAlive of them,
// so a big board's cascades stay cheap.
#pragma once

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/render/Sprite.h"

namespace pm {

class SpriteRenderer;

class JoinGlow : public Component {
public:
    static constexpr float kDurationSec = 0.4f;
    static constexpr float kPeakAlpha = 0.85f;
    static constexpr int kMaxAlive = 64;
    // Drawn above every piece and below the sparkles (ConnectEffect).
    static constexpr int kSortingOrder = 99999;

    // A glow along the seam between two joined pieces' centres `a` and `b` (one cell apart);
    // null when kMaxAlive glows already shine.
    static JoinGlow* Play(const glm::vec3& a, const glm::vec3& b);
    // Glows shining now.
    static int Alive();

    float age() const { return age_; }

    // The shared streak sprite (soft across and at its ends), made once.
    static std::shared_ptr<Sprite> StreakSprite();

protected:
    void Update() override;

private:
    SpriteRenderer* renderer_ = nullptr;
    float age_ = 0.0f;
    // The glows made and not yet known to be gone (a scene load takes them too).
    static inline std::vector<Ref<JoinGlow>> live_;
};

}  // namespace pm
