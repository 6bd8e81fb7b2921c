// The drawing interface over an SDL renderer. The app's window, headless runs (the software
// renderer on the dummy video driver) and offscreen tests all draw through this one class.
//
// Textures are uploaded on first use into the Texture's gpuCache slot and uploaded again when
// their revision changes. A frame is drawn into an offscreen target and copied to the window on
// Present, so the frame can still be read back (screenshots, save thumbnails) after it was shown,
// whatever the GPU does with its back buffer.
//
// The software renderer blends a scaled copy at roughly five times the cost of an unscaled one,
// and a rotated one through its triangle rasteriser at thirty times. So on a software renderer a
// quad that stays axis-aligned on screen (any quarter turn, any mirror) is drawn from a copy
// resampled to its on-screen size, orientation and colour, and a quad turned by any other angle
// from a copy of its bounding box; each is reused while its placement stays the same. A copy is
// made the first time a placement is drawn: draws are queued, and on Submit (or Present,
// ReadPixels, the next BeginFrame) the frame's new copies are resampled on several cores, then
// the queue is drawn in order. Each copy is resampled from the level of the texture's chain of
// halvings nearest its size (made once per texture revision), so a zoom frame costs the same for
// a large picture as for a small one. Other triangles go to SDL_RenderGeometry, also from the
// level nearest their size.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/RenderDevice.h"
#include "platform/render/Screen.h"
#include "platform/render/Texture.h"

struct SDL_Renderer;

namespace pm {

class SdlRenderDevice final : public RenderDevice, public Screen::Reader {
public:
    enum class QuadPath {
        Auto,      // prepared copies on software renderers, plain geometry on the GPU
        Prepared,  // always prepared copies for axis-aligned quads
        Geometry,  // always SDL_RenderGeometry
    };

    // What the last frame cost, for benchmarks and tests. Reset by BeginFrame.
    struct Stats {
        int geometryCalls = 0;  // SDL_RenderGeometry calls
        int copiedQuads = 0;    // quads drawn by a plain copy (prepared or 1:1)
        int preparedMade = 0;   // prepared copies resampled this frame
        int uploads = 0;        // whole textures uploaded this frame
        int copyTextures = 0;   // SDL textures made for prepared copies this frame
    };

    // Takes ownership of `renderer`.
    explicit SdlRenderDevice(SDL_Renderer* renderer, QuadPath path = QuadPath::Auto);
    ~SdlRenderDevice() override;
    SdlRenderDevice(const SdlRenderDevice&) = delete;
    SdlRenderDevice& operator=(const SdlRenderDevice&) = delete;

    // A software renderer drawing into a surface of its own (no window, no video driver needed);
    // for tests and benchmarks. nullptr, with the reason in `error`, when SDL cannot make one.
    static std::unique_ptr<SdlRenderDevice> CreateOffscreen(int width, int height,
                                                            QuadPath path = QuadPath::Auto,
                                                            std::string* error = nullptr);

    // --- RenderDevice -------------------------------------------------------------------
    int width() const override;
    int height() const override;
    void DrawTriangles(const Texture* texture, const std::vector<Vertex>& vertices,
                       const std::vector<int>& indices) override;
    void SetClip(std::optional<ScreenRect> rect) override;
    void Clear(Color color) override;
    void Submit() override;

    // --- Frames -------------------------------------------------------------------------
    // Points drawing at the frame target (made or remade at the renderer's output size).
    void BeginFrame();
    // Copies the frame target to the window and shows it.
    void Present();

    // --- Screen::Reader -----------------------------------------------------------------
    // Pixels of the frame drawn last (or being drawn); see Screen.h for the region's origin.
    std::optional<Texture> ReadPixels(int x, int y, int w, int h, std::string* error) override;
    int screenWidth() const override { return width(); }
    int screenHeight() const override { return height(); }

    // Makes every device blend a turned sprite's whole box, not only its part that is not
    // transparent, while `on` (the tests compare the two).
    static void BlendWholeTurnedBoxes(bool on);

    SDL_Renderer* renderer() const;
    bool usesPreparedQuads() const;
    const Stats& stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pm
