#include "platform/sdl/draw_batch.h"

#include <algorithm>
#include <cmath>

#include "platform/sdl/texture_cache.h"

namespace fh {

namespace {

bool Finite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e6f && std::fabs(p.y) < 1e6f;
}

}  // namespace

void DrawBatch::Push(SDL_Texture* texture, const SDL_Vertex* vertices, int count, const int* indices,
                     int indexCount) {
    for (int i = 0; i < count; ++i)
        if (!Finite({vertices[i].position.x, vertices[i].position.y})) return;
    // Opaque draws skip blending: a plain copy or fill is several times cheaper in software.
    bool opaque = !texture || textures_.IsOpaque(texture);
    for (int i = 0; i < count && opaque; ++i) opaque = vertices[i].color.a == 255;
    if (texture != texture_ || opaque != opaque_ || vertices_.size() > 60000) Flush();
    texture_ = texture;
    opaque_ = opaque;
    int base = int(vertices_.size());
    vertices_.insert(vertices_.end(), vertices, vertices + count);
    // SDL refuses a whole batch over one coordinate a rounding error put outside 0..1.
    for (auto it = vertices_.begin() + base; it != vertices_.end(); ++it) {
        it->tex_coord.x = std::clamp(it->tex_coord.x, 0.f, 1.f);
        it->tex_coord.y = std::clamp(it->tex_coord.y, 0.f, 1.f);
    }
    for (int i = 0; i < indexCount; ++i) indices_.push_back(base + indices[i]);
}

void DrawBatch::PushQuad(SDL_Texture* texture, const Affine& toScreen, const Vec2 local[4], const Vec2 uv[4],
                         SDL_Color color) {
    if (color.a == 0) return;
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 p = toScreen.Apply(local[i]);
        v[i] = {{p.x, p.y}, color, {uv[i].x, uv[i].y}};
    }
    bool upright = v[0].position.x == v[3].position.x && v[1].position.x == v[2].position.x &&
                   v[0].position.y == v[1].position.y && v[2].position.y == v[3].position.y &&
                   v[0].position.x < v[1].position.x && v[0].position.y < v[3].position.y;
    if (!texture && upright) {
        // A plain fill: software rasterises rectangles far faster than triangles.
        if (!Finite({v[0].position.x, v[0].position.y}) || !Finite({v[2].position.x, v[2].position.y}))
            return;
        Flush();
        SDL_SetRenderDrawBlendMode(renderer_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
        SDL_FRect rect{v[0].position.x, v[0].position.y, v[1].position.x - v[0].position.x,
                       v[3].position.y - v[0].position.y};
        SDL_RenderFillRectF(renderer_, &rect);
        return;
    }
    if (texture) {
        // SDL's software renderer blits any two triangles that form an upright rectangle as a plain
        // copy of the texture, losing a turn or a mirror of the picture on the way; an invisible
        // nudge keeps such a quad on the triangle path.
        if (!upright) SkewAway(v[0]);
    }
    static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
    Push(texture, v, 4, kQuad, 6);
}

void DrawBatch::PushRect(SDL_Texture* texture, const Affine& toScreen, Rect r, Rect uv, SDL_Color color) {
    if (r.w <= 0 || r.h <= 0) return;
    Vec2 local[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y - r.h}, {r.x, r.y - r.h}};
    Vec2 tex[4] = {{uv.x, uv.y}, {uv.w, uv.y}, {uv.w, uv.h}, {uv.x, uv.h}};
    PushQuad(texture, toScreen, local, tex, color);
}

void DrawBatch::Flush() {
    if (!indices_.empty()) {
        SDL_BlendMode mode = opaque_ ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        if (!texture_) {
            SDL_SetRenderDrawBlendMode(renderer_, mode);
        } else if (SDL_BlendMode current;
                   SDL_GetTextureBlendMode(texture_, &current) == 0 && current != mode) {
            SDL_SetTextureBlendMode(texture_, mode);
        }
        SDL_RenderGeometry(renderer_, texture_, vertices_.data(), int(vertices_.size()), indices_.data(),
                           int(indices_.size()));
    }
    vertices_.clear();
    indices_.clear();
}

void DrawBatch::Drop() {
    vertices_.clear();
    indices_.clear();
    texture_ = nullptr;
}

}  // namespace fh
