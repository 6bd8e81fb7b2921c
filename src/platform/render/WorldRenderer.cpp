#include "platform/render/WorldRenderer.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"

namespace pm {

void WorldRenderer::Draw(RenderDevice& device) {
    Camera* camera = Camera::main();
    device.Clear(camera ? camera->backgroundColor : Color::black);
    spritesDrawn_ = 0;
    batches_ = 0;
    RenderPasses::DrawUnderWorld(device);
    device.SetClip(std::nullopt);
    if (camera) {
        DrawSprites(device, *camera);
    }
    device.SetClip(std::nullopt);
    RenderPasses::DrawOverWorld(device);
    device.Submit();
}

void WorldRenderer::DrawSprites(RenderDevice& device, const Camera& camera) {
    // The camera's orthographic view, mapped onto the device's pixels (top-left origin). Same
    // mapping as Camera::WorldToScreenPoint, taken from the device's own size, which is what the
    // window shows even in the frame where a resize has not reached the world yet.
    const float w = static_cast<float>(device.width());
    const float h = static_cast<float>(device.height());
    if (w <= 0.0f || h <= 0.0f || camera.orthographicSize <= 0.0f) {
        return;
    }
    const glm::vec3 eye = camera.transform().position();
    const float pixelsPerUnit = h / (2.0f * camera.orthographicSize);
    const float originX = w * 0.5f - eye.x * pixelsPerUnit;
    const float originY = h * 0.5f + eye.y * pixelsPerUnit;

    SpriteRenderer::DrawList(drawList_);
    for (SpriteRenderer* renderer : drawList_) {
        const Sprite& sprite = *renderer->sprite;
        const Texture* texture = sprite.texture.get();
        const float texW = static_cast<float>(texture->width());
        const float texH = static_cast<float>(texture->height());
        if (texW <= 0.0f || texH <= 0.0f) {
            continue;
        }
        const std::array<glm::vec3, 4> corners = renderer->WorldCorners();  // BL, BR, TR, TL
        glm::vec2 screen[4];
        float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
        for (int i = 0; i < 4; ++i) {
            screen[i] = {originX + corners[i].x * pixelsPerUnit, originY - corners[i].y * pixelsPerUnit};
            minX = std::min(minX, screen[i].x);
            maxX = std::max(maxX, screen[i].x);
            minY = std::min(minY, screen[i].y);
            maxY = std::max(maxY, screen[i].y);
        }
        if (maxX <= 0.0f || maxY <= 0.0f || minX >= w || minY >= h) {
            continue;  // off screen
        }
        if (texture != batchTexture_) {
            Flush(device);
            batchTexture_ = texture;
        }
        // The sprite's rectangle counts rows from the texture's bottom; uv v = 0 is its top row.
        const float u0 = static_cast<float>(sprite.rect.x) / texW;
        const float u1 = static_cast<float>(sprite.rect.x + sprite.rect.w) / texW;
        const float vBottom = 1.0f - static_cast<float>(sprite.rect.y) / texH;
        const float vTop = 1.0f - static_cast<float>(sprite.rect.y + sprite.rect.h) / texH;
        const glm::vec2 uv[4] = {{u0, vBottom}, {u1, vBottom}, {u1, vTop}, {u0, vTop}};
        const int base = static_cast<int>(vertices_.size());
        for (int i = 0; i < 4; ++i) {
            vertices_.push_back({screen[i], renderer->color, uv[i]});
        }
        for (int k : {0, 1, 2, 0, 2, 3}) {
            indices_.push_back(base + k);
        }
        ++spritesDrawn_;
    }
    Flush(device);
    device.Submit();  // the draw list's textures are alive until here
}

void WorldRenderer::Flush(RenderDevice& device) {
    if (!indices_.empty()) {
        device.DrawTriangles(batchTexture_, vertices_, indices_);
        ++batches_;
    }
    vertices_.clear();
    indices_.clear();
    batchTexture_ = nullptr;
}

}  // namespace pm
