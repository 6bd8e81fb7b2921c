// Draws one frame: the background, the passes under the world (backdrop canvases), every world
// sprite through the main camera, then the passes over the world (the UI canvases).
#pragma once

#include <vector>

#include "platform/render/RenderDevice.h"

namespace pm {

class Camera;
class SpriteRenderer;

class WorldRenderer {
public:
    // Clears to the main camera's background colour (black without a camera), draws
    // RenderPasses::DrawUnderWorld, the sprites in SpriteRenderer::DrawList() order with their
    // full transforms, then RenderPasses::DrawOverWorld.
    void Draw(RenderDevice& device);

    // Only the sprites, through `camera` (no clear, no passes).
    void DrawSprites(RenderDevice& device, const Camera& camera);

    // Sprites drawn and draw calls made by the last Draw, for benchmarks.
    int spritesDrawn() const { return spritesDrawn_; }
    int batches() const { return batches_; }

private:
    void Flush(RenderDevice& device);

    // Consecutive sprites with the same texture go to the device as one batch. Kept between
    // frames so a steady frame allocates nothing.
    const Texture* batchTexture_ = nullptr;
    std::vector<SpriteRenderer*> drawList_;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
    int spritesDrawn_ = 0;
    int batches_ = 0;
};

}  // namespace pm
