#include "platform/sdl/draw_batch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sdl/texture_cache.h"

namespace fh {

namespace {

bool Finite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e6f && std::fabs(p.y) < 1e6f;
}

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0xFF51AFD7ED558CCDull;
}

std::uint64_t Bits(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

}  // namespace

void DrawBatch::BeginTrace() {
    traceMin_ = {1e9f, 1e9f};
    traceMax_ = {-1e9f, -1e9f};
    stretched_.clear();
    tracePrint_ = 0x6A09E667F3BCC908ull;
}

void DrawBatch::Trace(const void* texture, const SDL_Vertex* vertices, int count, const int* indices,
                      int indexCount) {
    std::uint64_t h = Mix(tracePrint_, std::uint64_t(reinterpret_cast<std::uintptr_t>(texture)));
    for (int i = 0; i < count; ++i) {
        const SDL_Vertex& v = vertices[i];
        traceMin_ = {std::min(traceMin_.x, v.position.x), std::min(traceMin_.y, v.position.y)};
        traceMax_ = {std::max(traceMax_.x, v.position.x), std::max(traceMax_.y, v.position.y)};
        h = Mix(h, Bits(v.position.x) | Bits(v.position.y) << 32);
        h = Mix(h, Bits(v.tex_coord.x) | Bits(v.tex_coord.y) << 32);
        h = Mix(h, std::uint64_t(v.color.r) | std::uint64_t(v.color.g) << 8 | std::uint64_t(v.color.b) << 16 |
                       std::uint64_t(v.color.a) << 24);
    }
    for (int i = 0; i < indexCount; ++i) h = Mix(h, std::uint64_t(indices[i]));
    tracePrint_ = Mix(h, std::uint64_t(count));
}

void DrawBatch::Push(SDL_Texture* texture, const SDL_Vertex* vertices, int count, const int* indices,
                     int indexCount) {
    for (int i = 0; i < count; ++i)
        if (!Finite({vertices[i].position.x, vertices[i].position.y})) return;
    Trace(texture, vertices, count, indices, indexCount);
    if (measuring_) return;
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
    // A picture already placed pixel for pixel (a stretched copy drawn 1:1) stays so: moved by a
    // part of a pixel, SDL would stretch it again at every draw.
    auto pixelForPixel = [&] {
        if (!texture) return false;
        int tw = 0, th = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        auto whole = [&](float a) {
            return std::fabs(a * pixelScale_ - std::round(a * pixelScale_)) < 1e-3f;
        };
        return whole(v[0].position.x) && whole(v[0].position.y) &&
               std::fabs((v[1].position.x - v[0].position.x) * pixelScale_ -
                         std::fabs(uv[1].x - uv[0].x) * float(tw)) < 1e-2f &&
               std::fabs((v[3].position.y - v[0].position.y) * pixelScale_ -
                         std::fabs(uv[3].y - uv[0].y) * float(th)) < 1e-2f;
    };
    if (upright && pixelScale_ != 1 && !pixelForPixel()) {
        // SDL truncates a scaled rectangle's corner and size each on its own: an edge at 99.9999
        // output pixels lands on 99 and a gap opens between pieces that meet. Each edge goes to its
        // nearest whole output pixel, plus a part of a pixel that truncation of the corner and of
        // the size, and a pixel-centre rasteriser, all take as that pixel.
        auto snap = [this](float a, float past) {
            return (std::round(a * pixelScale_) + past) / pixelScale_;
        };
        v[0].position.x = v[3].position.x = snap(v[0].position.x, 0.2f);
        v[1].position.x = v[2].position.x = snap(v[1].position.x, 0.4f);
        v[0].position.y = v[1].position.y = snap(v[0].position.y, 0.2f);
        v[2].position.y = v[3].position.y = snap(v[2].position.y, 0.4f);
        if (v[1].position.x <= v[0].position.x || v[3].position.y <= v[0].position.y) return;
    }
    if (!texture && upright) {
        // A plain fill: software rasterises rectangles far faster than triangles.
        if (!Finite({v[0].position.x, v[0].position.y}) || !Finite({v[2].position.x, v[2].position.y}))
            return;
        // Traced as the two triangles it stands for.
        static constexpr int kFill[6] = {0, 1, 2, 0, 2, 3};
        Trace(nullptr, v, 4, kFill, 6);
        if (measuring_) return;
        Flush();
        SDL_SetRenderDrawBlendMode(renderer_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
        SDL_FRect rect{v[0].position.x, v[0].position.y, v[1].position.x - v[0].position.x,
                       v[3].position.y - v[0].position.y};
        SDL_RenderFillRectF(renderer_, &rect);
        return;
    }
    if (texture && upright) {
        int tw = 0, th = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        const float sw = std::fabs(uv[1].x - uv[0].x) * float(tw),
                    sh = std::fabs(uv[3].y - uv[0].y) * float(th);
        const float dw = (v[1].position.x - v[0].position.x) * pixelScale_,
                    dh = (v[3].position.y - v[0].position.y) * pixelScale_;
        bool alongX = std::fabs(sw - dw) > 0.01f, alongY = std::fabs(sh - dh) > 0.01f;
        // One texel drawn long on whole pixels (a rounded panel's side) looks the same however
        // much of it is drawn: cut to the clip here, SDL blits it uncut.
        auto whole = [](float a) { return std::fabs(a - std::round(a)) < 1e-4f; };
        const bool exact = pixelScale_ == 1 && whole(v[0].position.x) && whole(v[0].position.y) &&
                           whole(v[2].position.x) && whole(v[2].position.y);
        const bool thinX = alongX && exact && sw <= 1.001f, thinY = alongY && exact && sh <= 1.001f;
        if (clip_.w > 0 && !measuring_) {
            if (thinX) {
                const float x0 = std::max(v[0].position.x, float(clip_.x)),
                            x1 = std::min(v[1].position.x, float(clip_.x + clip_.w));
                if (x1 <= x0) return;
                v[0].position.x = v[3].position.x = x0;
                v[1].position.x = v[2].position.x = x1;
            }
            if (thinY) {
                const float y0 = std::max(v[0].position.y, float(clip_.y)),
                            y1 = std::min(v[3].position.y, float(clip_.y + clip_.h));
                if (y1 <= y0) return;
                v[0].position.y = v[1].position.y = y0;
                v[2].position.y = v[3].position.y = y1;
            }
        }
        alongX = alongX && !thinX;
        alongY = alongY && !thinY;
        if (alongX || alongY)
            stretched_.push_back(
                {{v[0].position.x, v[0].position.y}, {v[2].position.x, v[2].position.y}, alongX, alongY});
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
