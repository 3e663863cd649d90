#pragma once
#include <cstdint>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/geometry.h"

namespace fh {

class TextureCache;

// Triangles gathered into as few SDL_RenderGeometry calls as the drawing order allows: a batch
// lasts while the texture and the need for blending stay the same. Upright untextured rectangles
// skip it, as plain fills.
class DrawBatch {
public:
    DrawBatch(SDL_Renderer* renderer, const TextureCache& textures)
        : renderer_(renderer), textures_(textures) {}

    // One draw call's worth of triangles on one texture (null: untextured).
    void Push(SDL_Texture* texture, const SDL_Vertex* vertices, int count, const int* indices,
              int indexCount);
    void PushQuad(SDL_Texture* texture, const Affine& toScreen, const Vec2 local[4], const Vec2 uv[4],
                  SDL_Color color);
    // localYUp: x, y = the left and the top (the larger y) of the rectangle; uv: u0, v0, u1, v1 as
    // x, y, w, h.
    void PushRect(SDL_Texture* texture, const Affine& toScreen, Rect localYUp, Rect uv, SDL_Color color);
    // Draws what is gathered.
    void Flush();
    // Forgets what is gathered without drawing it.
    void Drop();

    // A trace follows every push since BeginTrace: the screen box it covers and a print of the
    // triangles, textures and colours, so a frame can tell which nodes look different. While
    // measuring, pushes are traced and not drawn.
    void BeginTrace();
    bool TraceEmpty() const { return traceMin_.x > traceMax_.x; }
    Vec2 TraceMin() const { return traceMin_; }
    Vec2 TraceMax() const { return traceMax_; }
    std::uint64_t TracePrint() const { return tracePrint_; }
    // The traced pictures SDL's software renderer will stretch as blits, in screen units: clipped
    // across a stretched axis, such a blit samples its picture differently, so a clip must take
    // it whole along that axis (along an unstretched one it is cut exactly).
    struct StretchedBlit {
        Vec2 min, max;
        bool alongX, alongY;
    };
    const std::vector<StretchedBlit>& Stretched() const { return stretched_; }
    void SetMeasuring(bool on) { measuring_ = on; }
    void SetPixelScale(float scale) { pixelScale_ = scale; }
    // The renderer's clip (logical units; empty: none), for the pictures cut here (see above).
    void SetClip(SDL_Rect clip) { clip_ = clip; }

private:
    void Trace(const void* texture, const SDL_Vertex* vertices, int count, const int* indices,
               int indexCount);

    SDL_Renderer* renderer_;
    const TextureCache& textures_;
    SDL_Texture* texture_ = nullptr;
    bool opaque_ = false;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    bool measuring_ = false;
    float pixelScale_ = 1;
    SDL_Rect clip_{0, 0, 0, 0};
    Vec2 traceMin_, traceMax_;
    std::vector<StretchedBlit> stretched_;
    std::uint64_t tracePrint_ = 0;
};

// Moves a vertex by far less than a pixel, so that SDL's software renderer does not take its
// triangles for an upright rectangle.
inline void SkewAway(SDL_Vertex& v) {
    v.position.x += 1.f / 1024;
    v.position.y += 1.f / 1024;
}

}  // namespace fh
