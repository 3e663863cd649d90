#include "platform/sdl/sdl_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/log.h"

namespace fh {

namespace {

constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_ARGB8888;
// Glyph pages of 1 MB: a scene's text fills one or two, where 4 MB pages stood mostly empty.
constexpr int kAtlasSize = 512;
constexpr int kUploadPixels = 32 * 1024;  // the band of a texture converted at a time
constexpr size_t kMaxAtlasPages = 24;
constexpr int kMaxFontPixels = 256;
constexpr int kMaxDiscRadius = 256;
constexpr int kParticleDiscRadius = 16;
constexpr std::uint64_t kPictureIdleFrames = 600;  // a picture unseen this long gives its texture back
constexpr float kPi = 3.14159265358979f;

// Layout space (origin at the centre, y up) to screen space (top-left, y down) as an affine map.
constexpr Affine kLayoutToScreen{1, 0, 0, -1, kLogicalWidth / 2, kLogicalHeight / 2};

const Color kGold = Color::Rgb(0xF2C14E);
const Color kInk = Color::Rgb(0x1B1B1B);
const Color kPanel = Color::Rgb(0x1D2633);

Uint8 ToByte(float v) {
    return Uint8(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

// The colour a part is drawn in: its own, faded by the opacity groups above, greyed when the
// button it belongs to cannot be pressed.
SDL_Color Shade(Color c, float alpha, bool dim) {
    float k = dim ? 0.55f : 1.f;
    return {ToByte(c.r * k), ToByte(c.g * k), ToByte(c.b * k), ToByte(c.a * alpha * (dim ? 0.8f : 1.f))};
}

// Moves a vertex by far less than a pixel, so that SDL's software renderer does not take its
// triangles for an upright rectangle.
void SkewAway(SDL_Vertex& v) {
    v.position.x += 1.f / 1024;
    v.position.y += 1.f / 1024;
}

bool Finite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e6f && std::fabs(p.y) < 1e6f;
}

// Decodes UTF-8; a malformed sequence becomes U+FFFD and decoding goes on after its first byte.
void DecodeUtf8(const std::string& s, std::vector<char32_t>& out) {
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            cp = char32_t(c & 0x1F) << 6 | (p[i + 1] & 0x3F);
            len = cp >= 0x80 ? 2 : 1;
            if (len == 1) cp = 0xFFFD;
        } else if ((c >> 4) == 0xE && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
            cp = char32_t(c & 0x0F) << 12 | char32_t(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
            len = (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) ? 3 : 1;
            if (len == 1) cp = 0xFFFD;
        } else if ((c >> 3) == 0x1E && i + 3 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80 &&
                   (p[i + 3] & 0xC0) == 0x80) {
            cp = char32_t(c & 0x07) << 18 | char32_t(p[i + 1] & 0x3F) << 12 | char32_t(p[i + 2] & 0x3F) << 6 |
                 (p[i + 3] & 0x3F);
            len = (cp >= 0x10000 && cp <= 0x10FFFF) ? 4 : 1;
            if (len == 1) cp = 0xFFFD;
        }
        out.push_back(cp);
        i += len;
    }
}

// A file that opens and holds something.
bool Readable(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in && in.peek() != std::ifstream::traits_type::eof();
}

std::string BoldBeside(const std::string& regular) {
    auto dot = regular.rfind('.');
    auto slash = regular.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return regular + "-Bold";
    return regular.substr(0, dot) + "-Bold" + regular.substr(dot);
}

// One box pass along a line of `n` samples `stride` apart: each becomes the mean of the 2r + 1
// around it, those beyond the ends counting as none. A running sum: one add and one subtract a
// sample, whatever the radius.
void BoxPass(const float* in, float* out, int n, int stride, int radius, float inv) {
    float sum = 0;
    for (int k = 0; k < std::min(radius, n); ++k) sum += in[std::ptrdiff_t(k) * stride];
    for (int x = 0; x < n; ++x) {
        if (x + radius < n) sum += in[std::ptrdiff_t(x + radius) * stride];
        if (x - radius - 1 >= 0) sum -= in[std::ptrdiff_t(x - radius - 1) * stride];
        out[std::ptrdiff_t(x) * stride] = std::max(0.f, sum) * inv;  // rounding can leave -0.0001
    }
}

// Separable box blur of an alpha plane, run twice: close enough to a gaussian for a shadow.
void BlurAlpha(std::vector<float>& a, int w, int h, int radius) {
    std::vector<float> tmp(a.size());
    const float inv = 1.f / float(2 * radius + 1);
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y)
            BoxPass(&a[std::size_t(y) * w], &tmp[std::size_t(y) * w], w, 1, radius, inv);
        for (int x = 0; x < w; ++x) BoxPass(&tmp[std::size_t(x)], &a[std::size_t(x)], h, w, radius, inv);
    }
}

// Samples of the pixel buffer, so that a new picture decoded at a freed picture's address is
// not drawn with the old texture.
std::uint64_t Fingerprint(const PixelData& p) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(std::uint64_t(p.width));
    mix(std::uint64_t(p.height));
    mix(reinterpret_cast<std::uintptr_t>(p.rgba.data()));
    size_t pixels = p.rgba.size() / 4;
    if (pixels > 0) {
        for (int i = 0; i < 16; ++i) {
            size_t at = (pixels - 1) * size_t(i) / 15 * 4;
            std::uint32_t v;
            std::memcpy(&v, p.rgba.data() + at, 4);
            mix(v);
        }
    }
    return h;
}

}  // namespace

struct SdlRenderer::Glyph {
    int advance = 0;
    bool ink = false;  // whitespace has none
    int page = 0;
    SDL_Rect src{};      // in the atlas
    int ox = 0, oy = 0;  // bitmap's top-left from the pen (x) and the line's top (y), pixels
    bool shadowInk = false;
    int shadowPage = 0;
    SDL_Rect shadowSrc{};
    int sox = 0, soy = 0;
};

// One font file, opened at its first text; its sizes are FreeType size objects of this face.
struct SdlRenderer::FontFile {
    FT_Face face = nullptr;
    bool tried = false;
    ~FontFile() {
        if (face) FT_Done_Face(face);  // frees its sizes too
    }
};

// A font file at one pixel size (and weight).
struct SdlRenderer::Face {
    FT_Face file = nullptr;
    FT_Size size = nullptr;
    bool emboldened = false;  // no bold file: the regular outlines are thickened
    int pixels = 0;
    int ascent = 0;
    int height = 0, lineSkip = 0;
    int shadowOffset = 1, shadowBlur = 1;
    std::array<std::unique_ptr<Glyph>, 256> latin;
    std::unordered_map<char32_t, Glyph> others;
    std::unordered_map<std::uint64_t, int> kerning;
};

struct SdlRenderer::AtlasPage {
    struct Shelf {
        int y, height, x;
    };
    SDL_Texture* texture = nullptr;
    std::vector<Shelf> shelves;
    int nextY = 0;
};

struct SdlRenderer::PictureTexture {
    SDL_Texture* texture = nullptr;  // null: the picture could not be made a texture
    std::uint64_t fingerprint = 0;
    std::uint64_t lastFrame = 0;
    std::weak_ptr<const PixelData> owner;  // expired: the key's address may hold another buffer
};

struct SdlRenderer::TextLayout {
    struct Line {
        size_t begin, end;
        int width;
    };
    std::vector<char32_t> codepoints;
    std::vector<const Glyph*> glyphs;
    std::vector<int> pen;  // pen x of each glyph from its line's start, pixels
    std::vector<Line> lines;
    int width = 0;
};

// --- construction

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::string fontPath, std::string boldFontPath)
    : renderer_(renderer),
      regularFile_(std::make_unique<FontFile>()),
      boldFile_(std::make_unique<FontFile>()),
      layout_(std::make_unique<TextLayout>()) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0) {
        freetype_ = library;
    } else {
        LogWarning("text is off: FreeType did not start");
    }
    // FreeType reads each face from its file as glyphs are needed, rather than from a copy of the
    // whole file kept in memory.
    if (Readable(fontPath)) {
        regularFont_ = fontPath;
    } else {
        LogWarning("text is off: cannot read the font " + fontPath);
    }
    if (boldFontPath.empty()) boldFontPath = BoldBeside(fontPath);
    if (Readable(boldFontPath))
        boldFont_ = boldFontPath;
    else
        boldIsFaux_ = true;
    if (renderer_) {
        float sx = 1, sy = 1;
        SDL_RenderGetScale(renderer_, &sx, &sy);
        scale_ = std::max(0.05f, std::min(sx, sy));
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        offscreen_ = software_ && SDL_RenderGetWindow(renderer_) == nullptr;
    }
}

SdlRenderer::~SdlRenderer() {
    ClearCaches();
    regularFile_.reset();
    boldFile_.reset();
    if (freetype_) FT_Done_FreeType(static_cast<FT_Library>(freetype_));
    if (ownedRenderer_) SDL_DestroyRenderer(ownedRenderer_);
    if (ownedSurface_) SDL_FreeSurface(ownedSurface_);
}

std::unique_ptr<SdlRenderer> SdlRenderer::CreateOffscreen(const std::string& fontPath) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, int(kLogicalWidth), int(kLogicalHeight), 32, kTextureFormat);
    if (!surface) {
        LogError(std::string("no offscreen surface: ") + SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        LogError(std::string("no software renderer: ") + SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    auto result = std::make_unique<SdlRenderer>(renderer, fontPath);
    result->ownedSurface_ = surface;
    result->ownedRenderer_ = renderer;
    result->offscreen_ = true;
    return result;
}

void SdlRenderer::ClearCaches() {
    vertices_.clear();
    indices_.clear();
    batchTexture_ = nullptr;
    ClearFaces();
    for (auto& page : pages_)
        if (page->texture) SDL_DestroyTexture(page->texture);
    pages_.clear();
    for (auto& [key, entry] : scaled_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    scaled_.clear();
    for (auto& [key, entry] : pictures_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    pictures_.clear();
    opaqueTextures_.clear();
    for (auto& [key, texture] : discs_) SDL_DestroyTexture(texture);
    discs_.clear();
}

SDL_Texture* SdlRenderer::CreateTexture(int w, int h, const std::uint32_t* argb) {
    SDL_Texture* texture = SDL_CreateTexture(renderer_, kTextureFormat, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!texture) {
        LogWarning(std::string("cannot make a texture: ") + SDL_GetError());
        return nullptr;
    }
    ++texturesCreated_;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    if (argb) SDL_UpdateTexture(texture, nullptr, argb, w * 4);
    return texture;
}

SDL_Texture* SdlRenderer::CreateTexture(int w, int h,
                                        const std::function<void(int, int, std::uint32_t*)>& rows) {
    SDL_Texture* texture = CreateTexture(w, h, nullptr);
    if (!texture) return nullptr;
    // A band of rows at a time through one buffer kept for it: a texture's pixels are then the
    // only fresh memory its upload touches.
    const int band = std::max(1, kUploadPixels / w);
    if (upload_.size() < std::size_t(band) * std::size_t(w))
        upload_.resize(std::size_t(band) * std::size_t(w));
    for (int y = 0; y < h; y += band) {
        const int count = std::min(band, h - y);
        rows(y, count, upload_.data());
        const SDL_Rect area{0, y, w, count};
        SDL_UpdateTexture(texture, &area, upload_.data(), w * 4);
    }
    return texture;
}

// --- batching

void SdlRenderer::Push(SDL_Texture* texture, const SDL_Vertex* vertices, int count, const int* indices,
                       int indexCount) {
    for (int i = 0; i < count; ++i)
        if (!Finite({vertices[i].position.x, vertices[i].position.y})) return;
    // Opaque draws skip blending: a plain copy or fill is several times cheaper in software.
    bool opaque = !texture || opaqueTextures_.count(texture);
    for (int i = 0; i < count && opaque; ++i) opaque = vertices[i].color.a == 255;
    if (texture != batchTexture_ || opaque != batchOpaque_ || vertices_.size() > 60000) Flush();
    batchTexture_ = texture;
    batchOpaque_ = opaque;
    int base = int(vertices_.size());
    vertices_.insert(vertices_.end(), vertices, vertices + count);
    // SDL refuses a whole batch over one coordinate a rounding error put outside 0..1.
    for (auto it = vertices_.begin() + base; it != vertices_.end(); ++it) {
        it->tex_coord.x = std::clamp(it->tex_coord.x, 0.f, 1.f);
        it->tex_coord.y = std::clamp(it->tex_coord.y, 0.f, 1.f);
    }
    for (int i = 0; i < indexCount; ++i) indices_.push_back(base + indices[i]);
}

void SdlRenderer::PushQuad(SDL_Texture* texture, const Affine& toScreen, const Vec2 local[4],
                           const Vec2 uv[4], SDL_Color color) {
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

// localYUp: x, y = the left and the top (the larger y) of the rectangle; uv: u0, v0, u1, v1 as x, y, w, h.
void SdlRenderer::PushRect(SDL_Texture* texture, const Affine& toScreen, Rect r, Rect uv, SDL_Color color) {
    if (r.w <= 0 || r.h <= 0) return;
    Vec2 local[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y - r.h}, {r.x, r.y - r.h}};
    Vec2 tex[4] = {{uv.x, uv.y}, {uv.w, uv.y}, {uv.w, uv.h}, {uv.x, uv.h}};
    PushQuad(texture, toScreen, local, tex, color);
}

void SdlRenderer::Flush() {
    if (!indices_.empty()) {
        SDL_BlendMode mode = batchOpaque_ ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        if (!batchTexture_) {
            SDL_SetRenderDrawBlendMode(renderer_, mode);
        } else if (SDL_BlendMode current;
                   SDL_GetTextureBlendMode(batchTexture_, &current) == 0 && current != mode) {
            SDL_SetTextureBlendMode(batchTexture_, mode);
        }
        SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(), int(vertices_.size()), indices_.data(),
                           int(indices_.size()));
    }
    vertices_.clear();
    indices_.clear();
}

// --- the frame

void SdlRenderer::SyncScale() {
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    float scale = std::max(0.05f, std::min(sx, sy));
    // Glyphs and corners were rasterised for another size (the window was resized), or so many
    // different glyphs came by that the atlas grew past its bound: start the caches again.
    if (std::fabs(scale - scale_) > 1e-4f || pages_.size() > kMaxAtlasPages) {
        ClearFaces();
        for (auto& page : pages_)
            if (page->texture) SDL_DestroyTexture(page->texture);
        pages_.clear();
        for (auto& [key, texture] : discs_) SDL_DestroyTexture(texture);
        discs_.clear();
        scale_ = scale;
    }
}

void SdlRenderer::Draw(const Node& root, Color clear) {
    if (!renderer_) return;
    ++frame_;
    SyncScale();
    drawing_ = true;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, ToByte(clear.r), ToByte(clear.g), ToByte(clear.b), ToByte(clear.a));
    SDL_RenderClear(renderer_);
    if (root.active && !root.IsDestroyed()) {
        bool dim = root.button() && !root.button()->interactable;
        DrawSubtree(root, root.WorldMatrix(), root.EffectiveAlpha(), dim);
    }
    Flush();
    drawing_ = false;
    EvictUnusedScaledCopies();
    if (frame_ % 120 == 0) EvictUnusedPictures();
}

void SdlRenderer::DrawSubtree(const Node& node, const Affine& world, float alpha, bool dim) {
    if (alpha <= 0.f) return;  // an invisible group hides everything under it
    DrawNodeParts(node, kLayoutToScreen * world, alpha, dim);
    for (const auto& child : node.Children()) {
        if (!child->active || child->IsDestroyed()) continue;
        float childAlpha =
            alpha * (child->opacityGroup() ? std::clamp(child->opacityGroup()->alpha, 0.f, 1.f) : 1.f);
        bool childDim = dim || (child->button() && !child->button()->interactable);
        DrawSubtree(*child, world * child->LocalMatrix(), childAlpha, childDim);
    }
}

void SdlRenderer::DrawNodeParts(const Node& node, const Affine& toScreen, float alpha, bool dim) {
    if (const ImagePart* image = node.image()) DrawImage(node, *image, toScreen, alpha, dim);
    if (const SliderPart* slider = node.slider()) DrawSlider(node, *slider, toScreen, alpha, dim);
    if (const TogglePart* toggle = node.toggle()) DrawToggle(node, *toggle, toScreen, alpha, dim);
    if (const TextInputPart* input = node.textInput()) {
        DrawTextInput(node, *input, toScreen, alpha, dim);
    } else if (const TextPart* text = node.text(); text && !text->text.empty()) {
        float hw = node.size.x / 2, hh = node.size.y / 2;
        Color c = text->color;
        SDL_Color shaded = Shade(c, alpha, dim);
        c = {shaded.r / 255.f, shaded.g / 255.f, shaded.b / 255.f, shaded.a / 255.f};
        DrawText(toScreen, {-hw, hh, node.size.x, node.size.y}, *text, text->text, c, text->shadow,
                 text->wrap);
    }
    if (const ParticlePart* particles = node.particles(); particles && !particles->live.empty())
        DrawParticles(*particles, toScreen, alpha, dim);
}

// --- images

void SdlRenderer::DrawImage(const Node& node, const ImagePart& image, const Affine& toScreen, float alpha,
                            bool dim) {
    float w = node.size.x, h = node.size.y;
    if (w <= 0 || h <= 0) return;
    SDL_Color color = Shade(image.tint, alpha, dim);
    if (color.a == 0) return;
    float amount = image.fill == FillMethod::None ? 1.f : std::clamp(image.fillAmount, 0.f, 1.f);
    if (amount <= 0) return;
    float hw = w / 2, hh = h / 2;

    SDL_Texture* texture = image.picture ? PictureTextureFor(image.picture) : nullptr;
    if (image.picture && !texture) return;  // counts as missing

    // Region of the rectangle that the fill leaves visible, in local units (y up).
    float x0 = -hw, x1 = hw, y0 = -hh, y1 = hh;
    if (image.fill == FillMethod::Horizontal) x1 = x0 + w * amount;
    if (image.fill == FillMethod::Vertical) y1 = y0 + h * amount;

    if (!texture) {
        if (image.fill == FillMethod::Radial360) {
            DrawRadial(nullptr, toScreen, hw, hh, amount, {0, 0, 0, 0}, color);
        } else if (image.cornerRadius > 0) {
            DrawRoundedRect(toScreen, {x0, y1, x1 - x0, y1 - y0}, image.cornerRadius, color);
        } else {
            PushRect(nullptr, toScreen, {x0, y1, x1 - x0, y1 - y0}, {0, 0, 0, 0}, color);
        }
        return;
    }

    auto u = [&](float x) { return (x + hw) / w; };
    auto v = [&](float y) { return (hh - y) / h; };
    if (image.fill == FillMethod::Radial360) {
        DrawRadial(texture, toScreen, hw, hh, amount, {0, 0, 1, 1}, color);
        return;
    }
    const bool upright = toScreen.b == 0 && toScreen.c == 0 && toScreen.a > 0 && toScreen.d < 0;
    if (software_ && upright && image.fill == FillMethod::None) {
        // In whole output pixels, where SDL will put it: the copy then lands 1:1.
        Vec2 topLeft = toScreen.Apply({-hw, hh}), bottomRight = toScreen.Apply({hw, -hh});
        float left = std::round(topLeft.x * scale_), top = std::round(topLeft.y * scale_);
        int pw = int(std::round(bottomRight.x * scale_) - left),
            ph = int(std::round(bottomRight.y * scale_) - top);
        int tw = 0, th = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        if ((pw != tw || ph != th) && pw > 0 && ph > 0) {
            if (SDL_Texture* copy = ScaledCopy(texture, pw, ph)) {
                const Affine pixelsToScreen{1 / scale_, 0, 0, -1 / scale_, 0, 0};  // from y up, like layout
                PushRect(copy, pixelsToScreen, {left, -top, float(pw), float(ph)}, {0, 0, 1, 1}, color);
                return;
            }
        }
    }
    PushRect(texture, toScreen, {x0, y1, x1 - x0, y1 - y0}, {u(x0), v(y1), u(x1), v(y0)}, color);
}

SDL_Texture* SdlRenderer::ScaledCopy(SDL_Texture* source, int w, int h) {
    constexpr int kMaxPixels = 2048 * 2048;
    if (std::int64_t(w) * h > kMaxPixels) return nullptr;
    auto [it, fresh] = scaled_.try_emplace(ScaledKey{source, w, h});
    it->second.lastFrame = frame_;
    if (!fresh) return it->second.texture;
    SDL_Texture* copy = SDL_CreateTexture(renderer_, kTextureFormat, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!copy) return nullptr;  // stays null: drawn stretched while it lasts
    ++texturesCreated_;
    Flush();  // the batch so far belongs to the screen
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(source, &mode);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(source, 255, 255, 255);
    SDL_SetTextureAlphaMod(source, 255);
    SDL_SetRenderTarget(renderer_, copy);
    SDL_RenderCopy(renderer_, source, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, target);
    SDL_SetTextureBlendMode(source, mode);
    SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(copy, SDL_ScaleModeLinear);
    if (opaqueTextures_.count(source)) opaqueTextures_.insert(copy);
    it->second.texture = copy;
    return copy;
}

void SdlRenderer::DropScaledCopies(const std::function<bool(const ScaledKey&, const ScaledEntry&)>& drop) {
    std::erase_if(scaled_, [&](const auto& item) {
        const auto& [key, entry] = item;
        if (!drop(key, entry)) return false;
        if (entry.texture) {
            opaqueTextures_.erase(entry.texture);
            SDL_DestroyTexture(entry.texture);
        }
        return true;
    });
}

void SdlRenderer::EvictUnusedScaledCopies() {
    // A size seen in one frame only (a tween's step) is not worth keeping.
    DropScaledCopies(
        [&](const ScaledKey&, const ScaledEntry& entry) { return entry.lastFrame + 1 < frame_; });
}

void SdlRenderer::DestroyPictureTexture(SDL_Texture* texture) {
    DropScaledCopies([&](const ScaledKey& key, const ScaledEntry&) { return key.source == texture; });
    opaqueTextures_.erase(texture);
    SDL_DestroyTexture(texture);
}

// A pie of the rectangle, clockwise from twelve o'clock, as a triangle fan from its centre.
void SdlRenderer::DrawRadial(SDL_Texture* texture, const Affine& toScreen, float hw, float hh, float amount,
                             const Rect& uvBox, SDL_Color color) {
    auto border = [&](float angle) {
        Vec2 d{std::sin(angle), std::cos(angle)};
        float t = 1e9f;
        if (std::fabs(d.x) > 1e-6f) t = std::min(t, hw / std::fabs(d.x));
        if (std::fabs(d.y) > 1e-6f) t = std::min(t, hh / std::fabs(d.y));
        return d * t;
    };
    float end = amount * 2 * kPi;
    float corner = std::atan2(hw, hh);
    std::array<float, 4> corners = {corner, kPi - corner, kPi + corner, 2 * kPi - corner};
    std::vector<Vec2> rim;
    rim.reserve(6);
    rim.push_back(border(0));
    for (float c : corners)
        if (c < end) rim.push_back(border(c));
    rim.push_back(border(end));

    auto vertex = [&](Vec2 local) {
        Vec2 p = toScreen.Apply(local);
        float fu = (local.x + hw) / (2 * hw), fv = (hh - local.y) / (2 * hh);
        return SDL_Vertex{
            {p.x, p.y}, color, {uvBox.x + (uvBox.w - uvBox.x) * fu, uvBox.y + (uvBox.h - uvBox.y) * fv}};
    };
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    v.push_back(vertex({0, 0}));
    SkewAway(v[0]);  // a fan's pieces are no rectangles, whatever SDL's software renderer thinks
    for (Vec2 p : rim) v.push_back(vertex(p));
    for (int i = 1; i + 1 < int(v.size()); ++i) {
        idx.push_back(0);
        idx.push_back(i);
        idx.push_back(i + 1);
    }
    Push(texture, v.data(), int(v.size()), idx.data(), int(idx.size()));
}

SDL_Texture* SdlRenderer::PictureTextureFor(const Picture& picture) {
    // A deferred picture gave its pixels back once uploaded: find its texture without remaking them.
    if (picture.IsDeferred()) {
        auto it = pictures_.find(picture.Key());
        if (it != pictures_.end() && it->second.owner.lock().get() == picture.Key()) {
            it->second.lastFrame = frame_;
            return it->second.texture;
        }
    }
    const PixelData* pixels = picture.Pixels();
    std::uint64_t print = Fingerprint(*pixels);
    auto it = pictures_.find(pixels);
    if (it != pictures_.end() && it->second.fingerprint == print) {
        it->second.lastFrame = frame_;
        return it->second.texture;
    }
    if (it != pictures_.end() && it->second.texture) DestroyPictureTexture(it->second.texture);

    PictureTexture entry;
    entry.fingerprint = print;
    entry.lastFrame = frame_;
    int w = pixels->width, h = pixels->height;
    if (w > 0 && h > 0 && pixels->rgba.size() >= size_t(w) * size_t(h) * 4) {
        entry.texture = CreateTexture(w, h, [&](int y, int count, std::uint32_t* argb) {
            SDL_ConvertPixels(w, count, SDL_PIXELFORMAT_RGBA32,
                              &pixels->rgba[std::size_t(y) * std::size_t(w) * 4], w * 4, kTextureFormat, argb,
                              w * 4);
        });
        bool opaque = true;
        for (size_t i = 3; i < pixels->rgba.size() && opaque; i += 4) opaque = pixels->rgba[i] == 255;
        if (entry.texture && opaque) opaqueTextures_.insert(entry.texture);
    }
    entry.owner = picture.Owner();
    pictures_[pixels] = entry;
    // The texture holds a copy: a picture that can remake its pixels does not keep a second one.
    if (entry.texture) picture.ReleasePixels();
    return entry.texture;
}

void SdlRenderer::EvictUnusedPictures() {
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (it->second.lastFrame + kPictureIdleFrames < frame_) {
            if (it->second.texture) DestroyPictureTexture(it->second.texture);
            it = pictures_.erase(it);
        } else {
            ++it;
        }
    }
}

// A white disc with an anti-aliased rim, 2R pixels across: the corners of rounded panels,
// the round slider handle and the default particle.
SDL_Texture* SdlRenderer::DiscTexture(int radius) {
    radius = std::clamp(radius, 1, kMaxDiscRadius);
    if (auto it = discs_.find(radius); it != discs_.end()) return it->second;
    int size = 2 * radius;
    std::vector<std::uint32_t> argb(size_t(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float dx = float(x) + 0.5f - float(radius), dy = float(y) + 0.5f - float(radius);
            float a = std::clamp(float(radius) + 0.5f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
            argb[size_t(y) * size + x] = std::uint32_t(a * 255.f + 0.5f) << 24 | 0xFFFFFF;
        }
    }
    SDL_Texture* texture = CreateTexture(size, size, argb.data());
    if (texture) discs_[radius] = texture;
    return texture;
}

// Nine pieces cut from a disc texture: the corners from its quarters, the sides and the middle
// from its centre column and row.
void SdlRenderer::DrawRoundedRect(const Affine& toScreen, Rect r, float radius, SDL_Color color) {
    if (r.w <= 0 || r.h <= 0 || color.a == 0) return;
    radius = std::min({radius, r.w / 2, r.h / 2});
    int pixels = int(std::lround(radius * scale_));
    SDL_Texture* disc = pixels >= 1 ? DiscTexture(pixels) : nullptr;
    if (!disc) {
        PushRect(nullptr, toScreen, r, {0, 0, 0, 0}, color);
        return;
    }
    int rp = std::clamp(pixels, 1, kMaxDiscRadius);
    float e = 0.5f / float(2 * rp);
    float xs[4] = {r.x, r.x + radius, r.x + r.w - radius, r.x + r.w};
    float ys[4] = {r.y, r.y - radius, r.y - r.h + radius, r.y - r.h};
    if (std::fabs(toScreen.b) < 1e-6f && std::fabs(toScreen.c) < 1e-6f && toScreen.a != 0 &&
        toScreen.d != 0) {
        // Upright: cut on whole output pixels, so that no seam opens between the pieces.
        for (float& x : xs)
            x = (std::round((toScreen.a * x + toScreen.tx) * scale_) / scale_ - toScreen.tx) / toScreen.a;
        for (float& y : ys)
            y = (std::round((toScreen.d * y + toScreen.ty) * scale_) / scale_ - toScreen.ty) / toScreen.d;
    }
    float uc[3][2] = {{0, 0.5f}, {0.5f - e, 0.5f + e}, {0.5f, 1}};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            Rect piece{xs[col], ys[row], xs[col + 1] - xs[col], ys[row] - ys[row + 1]};
            if (piece.w <= 1e-4f || piece.h <= 1e-4f) continue;
            // The middle is the disc's solid centre: a plain fill, not a texel stretched over the
            // panel (in software, a large panel's whole cost).
            if (row == 1 && col == 1)
                PushRect(nullptr, toScreen, piece, {0, 0, 0, 0}, color);
            else
                PushRect(disc, toScreen, piece, {uc[col][0], uc[row][0], uc[col][1], uc[row][1]}, color);
        }
    }
}

void SdlRenderer::DrawDisc(const Affine& toScreen, Vec2 c, float radius, SDL_Color color) {
    if (radius <= 0) return;
    SDL_Texture* disc = DiscTexture(int(std::lround(radius * scale_)));
    PushRect(disc, toScreen, {c.x - radius, c.y + radius, 2 * radius, 2 * radius}, {0, 0, 1, 1}, color);
}

void SdlRenderer::DrawSegment(const Affine& toScreen, Vec2 a, Vec2 b, float thickness, SDL_Color color) {
    Vec2 d = b - a;
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len <= 0) return;
    Vec2 n{-d.y / len * thickness / 2, d.x / len * thickness / 2};
    Vec2 local[4] = {a + n, b + n, b - n, a - n};
    Vec2 uv[4] = {};
    PushQuad(nullptr, toScreen, local, uv, color);
}

// --- controls

void SdlRenderer::DrawSlider(const Node& node, const SliderPart& slider, const Affine& toScreen, float alpha,
                             bool dim) {
    float w = node.size.x, h = node.size.y;
    if (w <= 0 || h <= 0) return;
    bool off = dim || !slider.interactable;
    float span = slider.max - slider.min;
    float t = std::fabs(span) > 1e-9f ? std::clamp((slider.value - slider.min) / span, 0.f, 1.f) : 0.f;
    float knob = std::min(h / 2, w / 4);
    float track = std::max(4.f, h * 0.32f);
    float left = -w / 2, handleX = left + knob + (w - 2 * knob) * t;
    DrawRoundedRect(toScreen, {left, track / 2, w, track}, track / 2,
                    Shade(Color{0, 0, 0, 0.45f}, alpha, off));
    DrawRoundedRect(toScreen, {left, track / 2, handleX - left, track}, track / 2, Shade(kGold, alpha, off));
    DrawDisc(toScreen, {handleX + knob * 0.06f, -knob * 0.1f}, knob,
             Shade(Color{0, 0, 0, 0.35f}, alpha, off));
    DrawDisc(toScreen, {handleX, 0}, knob * 0.94f, Shade(Color{1, 1, 1, 1}, alpha, off));
}

void SdlRenderer::DrawToggle(const Node& node, const TogglePart& toggle, const Affine& toScreen, float alpha,
                             bool dim) {
    float side = std::min(node.size.x, node.size.y);
    if (side <= 0) return;
    bool off = dim || !toggle.interactable;
    float left = -node.size.x / 2;
    Rect box{left, side / 2, side, side};
    DrawRoundedRect(toScreen, box, side * 0.2f, Shade(Color{1, 1, 1, 1}, alpha, off));
    if (!toggle.isOn) {
        float inset = side * 0.1f;
        DrawRoundedRect(toScreen, {box.x + inset, box.y - inset, side - 2 * inset, side - 2 * inset},
                        side * 0.12f, Shade(Color{0.85f, 0.87f, 0.9f, 1}, alpha, off));
        return;
    }
    float inset = side * 0.1f;
    DrawRoundedRect(toScreen, {box.x + inset, box.y - inset, side - 2 * inset, side - 2 * inset},
                    side * 0.12f, Shade(kGold, alpha, off));
    Vec2 c{left + side / 2, 0};
    float thick = side * 0.13f;
    Vec2 a = c + Vec2{-side * 0.24f, side * 0.02f}, m = c + Vec2{-side * 0.06f, -side * 0.18f},
         b = c + Vec2{side * 0.26f, side * 0.22f};
    SDL_Color ink = Shade(kPanel, alpha, off);
    Vec2 d = m - a;
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    DrawSegment(toScreen, a, m + d * (thick / 2 / len), thick, ink);  // overlaps the joint
    DrawSegment(toScreen, m, b, thick, ink);
}

// The tail of a long text stays in view.
void SdlRenderer::DrawTextInput(const Node& node, const TextInputPart& input, const Affine& toScreen,
                                float alpha, bool dim) {
    float w = node.size.x, h = node.size.y;
    if (w <= 0 || h <= 0) return;
    if (!node.image()) {
        float radius = std::min(h * 0.2f, 10.f);
        float ring = input.focused ? 2.f : 0.f;  // a gold rim while typing
        if (input.focused) DrawRoundedRect(toScreen, {-w / 2, h / 2, w, h}, radius, Shade(kGold, alpha, dim));
        DrawRoundedRect(toScreen, {-w / 2 + ring, h / 2 - ring, w - 2 * ring, h - 2 * ring}, radius - ring,
                        Shade(Color{1, 1, 1, 1}, alpha, dim));
    }
    TextPart style;
    style.size = std::clamp(h * 0.5f, 10.f, 22.f);
    if (node.text()) style = *node.text();
    if (!node.image()) style.color = kInk;  // on our own white box
    style.align = HAlign::Left;
    style.valign = VAlign::Middle;
    style.wrap = false;
    float pad = std::min(12.f, w * 0.08f);
    Rect inner{-w / 2 + pad, h / 2, std::max(0.f, w - 2 * pad), h};

    bool empty = input.text.empty();
    const std::string& shown = empty ? input.placeholder : input.text;
    // Drop leading code points until the rest fits.
    TextPart probe = style;
    probe.text = shown;
    while (!probe.text.empty() && MeasureText(probe, 0).x > inner.w) {
        size_t cut = 1;
        while (cut < probe.text.size() && (static_cast<unsigned char>(probe.text[cut]) & 0xC0) == 0x80) ++cut;
        probe.text.erase(0, cut);
    }
    const std::string& visible = probe.text;
    Color color = style.color;
    if (empty) color.a *= 0.45f;
    SDL_Color shaded = Shade(color, alpha, dim);
    Color drawColor{shaded.r / 255.f, shaded.g / 255.f, shaded.b / 255.f, shaded.a / 255.f};
    Vec2 end{inner.x, 0};
    if (!visible.empty()) end = DrawText(toScreen, inner, style, visible, drawColor, false, false);
    if (input.focused) {
        float caretX = empty ? inner.x - 3 : end.x + 1;
        float caretH = std::min(h * 0.7f, style.size * 1.15f);
        PushRect(nullptr, toScreen, {caretX, caretH / 2, std::max(2.f, 2.f / scale_), caretH}, {0, 0, 0, 0},
                 Shade(style.color, alpha, dim));
    }
}

void SdlRenderer::DrawParticles(const ParticlePart& particles, const Affine& toScreen, float alpha,
                                bool dim) {
    SDL_Texture* texture = nullptr;
    Rect uv{0, 0, 1, 1};
    if (particles.picture) {
        texture = PictureTextureFor(particles.picture);
        if (!texture) return;
    } else {
        texture = DiscTexture(kParticleDiscRadius);
    }
    for (const Particle& p : particles.live) {
        float life = p.life > 0 ? p.life : 1;
        float left = 1.f - std::clamp(p.age / life, 0.f, 1.f);
        if (left <= 0) continue;
        SDL_Color color = Shade(particles.color, alpha * left, dim);
        float half = p.size / 2;
        Affine at = toScreen * Affine::Translate(p.position) * Affine::RotateDegrees(p.rotation);
        PushRect(texture, at, {-half, half, p.size, p.size}, uv, color);
    }
}

// --- text

FT_Face SdlRenderer::OpenFontFile(FontFile& file, const std::string& path) {
    if (!file.tried) {
        file.tried = true;
        FT_Face face = nullptr;
        if (FT_New_Face(static_cast<FT_Library>(freetype_), path.c_str(), 0, &face) == 0 && face &&
            FT_IS_SCALABLE(face)) {
            file.face = face;
        } else {
            if (face) FT_Done_Face(face);
            if (!fontWarned_) LogWarning("cannot open the font " + path);
            fontWarned_ = true;
        }
    }
    return file.face;
}

void SdlRenderer::ClearFaces() {
    for (auto& [key, face] : faces_)
        if (face->size) FT_Done_Size(face->size);
    faces_.clear();
}

SdlRenderer::Face* SdlRenderer::GetFace(float logicalSize, bool bold) {
    if (!freetype_ || regularFont_.empty()) return nullptr;
    if (!std::isfinite(logicalSize)) return nullptr;
    int pixels = std::clamp(int(std::lround(logicalSize * scale_)), 1, kMaxFontPixels);
    int key = pixels * 2 + (bold ? 1 : 0);
    if (auto it = faces_.find(key); it != faces_.end()) return it->second.get();

    const bool ownBold = bold && !boldIsFaux_;
    FT_Face file = ownBold ? OpenFontFile(*boldFile_, boldFont_) : OpenFontFile(*regularFile_, regularFont_);
    FT_Size size = nullptr;
    if (!file || FT_New_Size(file, &size) != 0) return nullptr;
    if (FT_Activate_Size(size) != 0 || FT_Set_Pixel_Sizes(file, 0, FT_UInt(pixels)) != 0) {
        FT_Done_Size(size);
        return nullptr;
    }
    auto face = std::make_unique<Face>();
    face->file = file;
    face->size = size;
    face->emboldened = bold && !ownBold;
    face->pixels = pixels;
    const FT_Size_Metrics& m = size->metrics;  // 26.6 fixed point, rounded to whole pixels
    face->ascent = int((m.ascender + 63) >> 6);
    face->height = face->ascent - int(m.descender >> 6);
    face->lineSkip = std::max(int((m.height + 63) >> 6), face->height);
    face->shadowOffset = std::max(1, int(std::lround(pixels / 18.f)));
    face->shadowBlur = std::max(1, int(std::lround(pixels / 11.f)));
    Face* result = face.get();
    faces_[key] = std::move(face);
    return result;
}

// Shelf packing into shared 512 x 512 pages; each glyph keeps a transparent texel around it.
bool SdlRenderer::Allocate(int w, int h, int& pageIndex, SDL_Rect& at) {
    int need = w + 2, needH = h + 2;
    if (need > kAtlasSize || needH > kAtlasSize) return false;
    for (size_t p = 0; p <= pages_.size(); ++p) {
        if (p == pages_.size()) {
            auto page = std::make_unique<AtlasPage>();
            page->texture = CreateTexture(kAtlasSize, kAtlasSize, [](int, int count, std::uint32_t* argb) {
                std::fill_n(argb, std::size_t(count) * kAtlasSize, 0x00FFFFFFu);  // transparent white
            });
            if (!page->texture) return false;
            pages_.push_back(std::move(page));
        }
        AtlasPage& page = *pages_[p];
        for (auto& shelf : page.shelves) {
            if (needH <= shelf.height && needH * 4 >= shelf.height * 3 && shelf.x + need <= kAtlasSize) {
                at = {shelf.x + 1, shelf.y + 1, w, h};
                shelf.x += need;
                pageIndex = int(p);
                return true;
            }
        }
        if (page.nextY + needH <= kAtlasSize) {
            page.shelves.push_back({page.nextY, needH, need});
            at = {1, page.nextY + 1, w, h};
            page.nextY += needH;
            pageIndex = int(p);
            return true;
        }
    }
    return false;
}

const SdlRenderer::Glyph* SdlRenderer::GetGlyph(Face& face, char32_t cp) {
    if (cp < 256) {
        if (face.latin[cp]) return face.latin[cp].get();
    } else if (auto it = face.others.find(cp); it != face.others.end()) {
        return &it->second;
    }
    Glyph g;
    FT_Activate_Size(face.size);
    FT_GlyphSlot slot = face.file->glyph;
    const bool inked = cp > 0x20 && cp != 0xA0;
    if (FT_Load_Char(face.file, FT_ULong(cp), FT_LOAD_DEFAULT) == 0) {
        if (face.emboldened) FT_GlyphSlot_Embolden(slot);
        g.advance = int((slot->advance.x + 32) >> 6);
        if (inked && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) RasteriseGlyph(face, *slot, g);
    }
    if (cp < 256) {
        face.latin[cp] = std::make_unique<Glyph>(g);
        return face.latin[cp].get();
    }
    return &face.others.emplace(cp, g).first->second;
}

// Puts the rendered bitmap and its soft shadow in the atlas.
void SdlRenderer::RasteriseGlyph(const Face& face, const FT_GlyphSlotRec_& slot, Glyph& g) {
    const FT_Bitmap& bitmap = slot.bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) return;
    const int w = int(bitmap.width), h = int(bitmap.rows);
    auto alphaAt = [&](int x, int y) { return bitmap.buffer[std::ptrdiff_t(y) * bitmap.pitch + x]; };
    std::vector<std::uint32_t> ink(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ink[size_t(y) * w + x] = std::uint32_t(alphaAt(x, y)) << 24 | 0xFFFFFF;
    if (Allocate(w, h, g.page, g.src)) {
        SDL_UpdateTexture(pages_[g.page]->texture, &g.src, ink.data(), w * 4);
        g.ink = true;
        g.ox = slot.bitmap_left;
        g.oy = face.ascent - slot.bitmap_top;
    }
    // The shadow: the same shape, spread and softened.
    int r = face.shadowBlur;
    int sw = w + 2 * r, sh = h + 2 * r;
    std::vector<float> soft(size_t(sw) * sh, 0.f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) soft[size_t(y + r) * sw + x + r] = alphaAt(x, y) / 255.f;
    BlurAlpha(soft, sw, sh, r);
    std::vector<std::uint32_t> shadow(soft.size());
    for (size_t i = 0; i < soft.size(); ++i)
        shadow[i] = std::uint32_t(std::clamp(soft[i] * 1.6f, 0.f, 1.f) * 255.f + 0.5f) << 24 | 0xFFFFFF;
    if (Allocate(sw, sh, g.shadowPage, g.shadowSrc)) {
        SDL_UpdateTexture(pages_[g.shadowPage]->texture, &g.shadowSrc, shadow.data(), sw * 4);
        g.shadowInk = true;
        g.sox = g.ox - r;
        g.soy = g.oy - r;
    }
}

int SdlRenderer::Kerning(const Face& face, char32_t left, char32_t right) {
    if (!FT_HAS_KERNING(face.file)) return 0;
    FT_Activate_Size(face.size);
    FT_Vector delta{};
    FT_Get_Kerning(face.file, FT_Get_Char_Index(face.file, FT_ULong(left)),
                   FT_Get_Char_Index(face.file, FT_ULong(right)), FT_KERNING_DEFAULT, &delta);
    return int(delta.x >> 6);
}

// Greedy lines: break at spaces, inside a word only when the word alone is too wide, and at '\n'.
void SdlRenderer::Layout(Face& face, const std::string& text, int wrap, TextLayout& out) {
    DecodeUtf8(text, out.codepoints);
    size_t n = out.codepoints.size();
    out.glyphs.assign(n, nullptr);
    out.pen.assign(n, 0);
    out.lines.clear();
    out.width = 0;
    size_t lineStart = 0, i = 0, lastBreak = 0;
    int pen = 0, inkEnd = 0;
    char32_t previous = 0;
    auto endLine = [&](size_t end, int width) {
        out.lines.push_back({lineStart, end, width});
        out.width = std::max(out.width, width);
    };
    while (i < n) {
        char32_t cp = out.codepoints[i];
        if (cp == '\n') {
            endLine(i, inkEnd);
            lineStart = lastBreak = ++i;
            pen = inkEnd = 0;
            previous = 0;
            continue;
        }
        if (cp == '\r' || cp == '\t') cp = ' ';
        const Glyph* g = GetGlyph(face, cp);
        int kern = 0;
        if (previous) {
            std::uint64_t key = std::uint64_t(previous) << 32 | cp;
            auto it = face.kerning.find(key);
            if (it == face.kerning.end()) it = face.kerning.emplace(key, Kerning(face, previous, cp)).first;
            kern = it->second;
        }
        int x = pen + kern;
        if (wrap > 0 && cp != ' ' && x + g->advance > wrap && inkEnd > 0) {
            if (lastBreak > lineStart) {
                // Back to the start of the word that does not fit.
                size_t end = lastBreak;
                int width = 0;
                for (size_t k = lineStart; k < end; ++k)
                    if (out.codepoints[k] != ' ' && out.glyphs[k])
                        width = std::max(width, out.pen[k] + out.glyphs[k]->advance);
                endLine(end, width);
                i = end;
            } else {
                endLine(i, inkEnd);
            }
            lineStart = lastBreak = i;
            pen = inkEnd = 0;
            previous = 0;
            while (i < n && out.codepoints[i] == ' ') lineStart = lastBreak = ++i;
            continue;
        }
        out.glyphs[i] = g;
        out.pen[i] = x;
        pen = x + g->advance;
        if (cp == ' ') {
            lastBreak = i + 1;
        } else {
            inkEnd = pen;
        }
        previous = cp;
        ++i;
    }
    endLine(n, inkEnd);
}

Vec2 SdlRenderer::DrawText(const Affine& toScreen, Rect box, const TextPart& style, const std::string& text,
                           Color color, bool shadow, bool wrap) {
    Face* face = GetFace(style.size, style.bold);
    if (!face || color.a <= 0) return {box.x, 0};
    float f = 1.f / scale_;  // logical units per glyph pixel
    int wrapPixels = wrap ? std::max(1, int(std::floor(box.w * scale_))) : 0;
    TextLayout& layout = *layout_;
    Layout(*face, text, wrapPixels, layout);

    int lines = int(layout.lines.size());
    float blockH = float((lines - 1) * face->lineSkip + face->height) * f;
    float top = box.y;
    if (style.valign == VAlign::Middle) top = box.y - box.h / 2 + blockH / 2;
    if (style.valign == VAlign::Bottom) top = box.y - box.h + blockH;

    SDL_Color ink{ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    SDL_Color dark{0, 0, 0, ToByte(color.a * 0.7f)};
    Vec2 end{box.x, 0};
    for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
        for (int li = 0; li < lines; ++li) {
            const auto& line = layout.lines[size_t(li)];
            float lineW = float(line.width) * f;
            float x = box.x;
            if (style.align == HAlign::Center) x = box.x + (box.w - lineW) / 2;
            if (style.align == HAlign::Right) x = box.x + box.w - lineW;
            float y = top - float(li * face->lineSkip) * f;
            // Glyph pixels (x right, y up from the line's top: glyphs sit at negative y) to the screen.
            Affine T = toScreen * Affine{f, 0, 0, f, x, y};
            if (std::fabs(T.b) < 1e-4f && std::fabs(T.c) < 1e-4f &&
                std::fabs(std::fabs(T.a) * scale_ - 1) < 1e-3f &&
                std::fabs(std::fabs(T.d) * scale_ - 1) < 1e-3f) {
                // Upright and unscaled: put the line on whole output pixels so every glyph is sharp.
                T.tx = std::round(T.tx * scale_) / scale_;
                T.ty = std::round(T.ty * scale_) / scale_;
            }
            for (size_t k = line.begin; k < line.end; ++k) {
                const Glyph* g = layout.glyphs[k];
                if (!g) continue;
                int pen = layout.pen[k];
                if (pass == 0) {
                    if (!g->shadowInk) continue;
                    const AtlasPage& page = *pages_[size_t(g->shadowPage)];
                    float d = float(face->shadowOffset);
                    Rect r{float(pen + g->sox) + d, -(float(g->soy) + d), float(g->shadowSrc.w),
                           float(g->shadowSrc.h)};
                    PushRect(page.texture, T, r,
                             Rect{float(g->shadowSrc.x) / kAtlasSize, float(g->shadowSrc.y) / kAtlasSize,
                                  float(g->shadowSrc.x + g->shadowSrc.w) / kAtlasSize,
                                  float(g->shadowSrc.y + g->shadowSrc.h) / kAtlasSize},
                             dark);
                } else {
                    if (!g->ink) continue;
                    const AtlasPage& page = *pages_[size_t(g->page)];
                    Rect r{float(pen + g->ox), -float(g->oy), float(g->src.w), float(g->src.h)};
                    PushRect(page.texture, T, r,
                             Rect{float(g->src.x) / kAtlasSize, float(g->src.y) / kAtlasSize,
                                  float(g->src.x + g->src.w) / kAtlasSize,
                                  float(g->src.y + g->src.h) / kAtlasSize},
                             ink);
                }
            }
            if (li == lines - 1) end = {x + lineW, y - float(face->height) * f / 2};
        }
    }
    return end;
}

Vec2 SdlRenderer::MeasureText(const TextPart& text, float wrapWidth) {
    if (text.text.empty()) return {0, 0};
    if (renderer_ && !drawing_) SyncScale();
    Face* face = GetFace(text.size, text.bold);
    if (!face) {
        std::vector<char32_t> cps;
        DecodeUtf8(text.text, cps);
        return {float(cps.size()) * text.size * 0.55f, text.size * 1.2f};
    }
    TextLayout layout;
    int wrapPixels = wrapWidth > 0 ? std::max(1, int(std::floor(wrapWidth * scale_))) : 0;
    Layout(*face, text.text, wrapPixels, layout);
    int lines = int(layout.lines.size());
    return {float(layout.width) / scale_, float((lines - 1) * face->lineSkip + face->height) / scale_};
}

// --- output

void SdlRenderer::Present() {
    if (renderer_ && !offscreen_) SDL_RenderPresent(renderer_);
}

std::optional<PixelData> SdlRenderer::Capture() {
    if (!renderer_) return std::nullopt;
    const int W = int(kLogicalWidth), H = int(kLogicalHeight);
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return std::nullopt;
    PixelData out;
    out.width = W;
    out.height = H;
    out.rgba.assign(size_t(W) * H * 4, 0);

    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(renderer_, &lw, &lh);
    if (ow == W && oh == H && std::fabs(sx - 1) < 1e-6f && std::fabs(sy - 1) < 1e-6f) {
        if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), W * 4) != 0)
            return std::nullopt;
    } else {
        // The whole output, then the logical area (centred, as SDL letterboxes it) scaled to size.
        std::vector<std::uint8_t> full(size_t(ow) * oh * 4, 0);
        SDL_Rect all{0, 0, ow, oh};
        if (SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_RGBA32, full.data(), ow * 4) != 0)
            return std::nullopt;
        float vw = lw > 0 ? std::floor(float(W) * sx) : float(std::min(ow, W));
        float vh = lh > 0 ? std::floor(float(H) * sy) : float(std::min(oh, H));
        float vx = lw > 0 ? std::floor((float(ow) - vw) / 2) : 0,
              vy = lh > 0 ? std::floor((float(oh) - vh) / 2) : 0;
        float kx = vw / float(W), ky = vh / float(H);
        auto at = [&](int x, int y, int c) {
            x = std::clamp(x, 0, ow - 1);
            y = std::clamp(y, 0, oh - 1);
            return float(full[(size_t(y) * ow + x) * 4 + c]);
        };
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                std::uint8_t* d = &out.rgba[(size_t(y) * W + x) * 4];
                if (kx >= 1 && ky >= 1) {
                    int ax = int(vx + float(x) * kx), bx = std::max(ax + 1, int(vx + float(x + 1) * kx));
                    int ay = int(vy + float(y) * ky), by = std::max(ay + 1, int(vy + float(y + 1) * ky));
                    for (int c = 0; c < 3; ++c) {
                        float sum = 0;
                        for (int yy = ay; yy < by; ++yy)
                            for (int xx = ax; xx < bx; ++xx) sum += at(xx, yy, c);
                        d[c] = std::uint8_t(sum / float((bx - ax) * (by - ay)) + 0.5f);
                    }
                } else {
                    float fx = vx + (float(x) + 0.5f) * kx - 0.5f, fy = vy + (float(y) + 0.5f) * ky - 0.5f;
                    int ix = int(std::floor(fx)), iy = int(std::floor(fy));
                    float tx = fx - float(ix), ty = fy - float(iy);
                    for (int c = 0; c < 3; ++c) {
                        float top = at(ix, iy, c) * (1 - tx) + at(ix + 1, iy, c) * tx;
                        float bottom = at(ix, iy + 1, c) * (1 - tx) + at(ix + 1, iy + 1, c) * tx;
                        d[c] = std::uint8_t(top * (1 - ty) + bottom * ty + 0.5f);
                    }
                }
            }
        }
    }
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;  // a screenshot is opaque
    return out;
}

}  // namespace fh
