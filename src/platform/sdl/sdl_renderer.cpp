/*
 * Draws a tree of layout nodes through SDL, into a window or an offscreen surface. Draw flattens
 * the visible tree into a back-to-front item list, traces each item into a bounding box and a
 * fingerprint, and compares these with the frame before, so that just the changed rectangles are
 * painted again when that is possible and pays. The last picture survives in a canvas texture on a
 * hardware renderer and in the output itself in software; Present brings it to the window and
 * Capture reads it back. Geometry gathers in one batch, which is flushed before the clip or the
 * render target changes.
 */
#include "platform/sdl/sdl_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/log.h"

namespace fh {

namespace {

// Particles without a picture share one disc texture of this pixel radius, scaled to each
// particle's size.
constexpr int kParticleDiscRadius = 16;
constexpr float kPi = 3.14159265358979f;

// Layout space (origin at the centre, y up) to screen space (top-left, y down) as an affine map.
constexpr Affine kLayoutToScreen{1, 0, 0, -1, kLogicalWidth / 2, kLogicalHeight / 2};

// Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The clamp comes first, so 1 gives
// 255.5, cut to 255, and an overbright colour cannot wrap round.
Uint8 ToByte(float v) {
    return Uint8(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

}  // namespace

// Dimming darkens the colour to 55% and thins the alpha to 80%: opaque white becomes 140, 140, 140
// with alpha 204. The node's inherited alpha multiplies the colour's own.
SDL_Color SdlRenderer::Shade(Color c, float alpha, bool dim) {
    float k = dim ? 0.55f : 1.f;
    return {ToByte(c.r * k), ToByte(c.g * k), ToByte(c.b * k), ToByte(c.a * alpha * (dim ? 0.8f : 1.f))};
}

// --- construction

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::string fontPath, std::string boldFontPath)
    : renderer_(renderer),
      batch_(renderer, textures_),
      textures_(renderer, [this] { batch_.Flush(); }),
      text_(textures_, fontPath, std::move(boldFontPath)) {
    // A null renderer is allowed: Draw, Present and Capture then return at once, and text is
    // measured at the scale the members started with.
    if (renderer_) {
        float sx = 1, sy = 1;
        SDL_RenderGetScale(renderer_, &sx, &sy);
        // The smaller axis decides, and the floor of 0.05 keeps the many divisions by scale_
        // finite when the window is tiny.
        scale_ = std::max(0.05f, std::min(sx, sy));
        text_.SetScale(scale_);
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        // A software renderer without a window draws to a plain surface, so Present has nothing to
        // show.
        offscreen_ = software_ && SDL_RenderGetWindow(renderer_) == nullptr;
    }
}

// The owned pointers are set by CreateOffscreen alone; a renderer handed to the constructor stays
// the caller's to destroy, after this object.
SdlRenderer::~SdlRenderer() {
    ClearCaches();  // while the renderer that owns the textures is there
    // The software renderer draws into the surface, so it goes before the surface does.
    if (ownedRenderer_) SDL_DestroyRenderer(ownedRenderer_);
    if (ownedSurface_) SDL_FreeSurface(ownedSurface_);
}

// Makes a renderer that owns its surface. Returns null, with the reason logged and nothing leaked,
// when SDL refuses either of the two.
std::unique_ptr<SdlRenderer> SdlRenderer::CreateOffscreen(const std::string& fontPath, int width,
                                                          int height) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, TextureCache::kFormat);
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
    // Must come before the constructor below, which reads the scale from the renderer: a 640 x 360
    // surface gives 0.5, so glyphs and discs are made at half size.
    if (width != int(kLogicalWidth) || height != int(kLogicalHeight))
        SDL_RenderSetLogicalSize(renderer, int(kLogicalWidth), int(kLogicalHeight));
    auto result = std::make_unique<SdlRenderer>(renderer, fontPath);
    // Ownership passes to the object here; from now on its destructor frees both.
    result->ownedSurface_ = surface;
    result->ownedRenderer_ = renderer;
    result->offscreen_ = true;
    return result;
}

// The batch is dropped before the textures its queued geometry may refer to. With the canvas gone
// as well there is no last picture to patch, hence the full redraw next time.
void SdlRenderer::ClearCaches() {
    redrawAll_ = true;
    ReleaseCanvas();
    batch_.Drop();
    text_.Clear();
    textures_.Clear();
}

// --- the frame

bool SdlRenderer::SyncScale() {
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    float scale = std::max(0.05f, std::min(sx, sy));
    // Glyphs and corners were rasterised for another size (the window was resized), or the atlas
    // grew past its bound: start them again.
    if (text_.SetScale(scale)) {
        // Discs are made for a radius in output pixels, so they are as stale as the glyphs once
        // the scale changes. Returning true makes Draw repaint everything.
        textures_.DropDiscs();
        scale_ = scale;
        return true;
    }
    return false;
}

// Switching either way forces one whole frame, since the place where the last picture is kept
// changes. Without a canvas, frames go straight to the output.
void SdlRenderer::SetDirtyRects(bool on) {
    dirtyRects_ = on;
    redrawAll_ = true;
    if (!on) ReleaseCanvas();
}

// Leaves canvas_ null, which BeginCanvas takes as the order to make a new one and which sends
// Present and Capture to the output instead.
void SdlRenderer::ReleaseCanvas() {
    if (canvas_) SDL_DestroyTexture(canvas_);
    canvas_ = nullptr;
    canvasW_ = canvasH_ = 0;
}

// Makes the canvas the render target and returns true, or returns false when the frame goes
// straight to the output. Software needs no canvas, as its own surface keeps the last frame. After
// true, the caller has to set the target back.
bool SdlRenderer::BeginCanvas() {
    if (software_ || !dirtyRects_ || canvasFailed_) return false;
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    // The canvas has the logical area's size in output pixels, without the letterbox: at a scale
    // of 1.5 it is 1920 x 1080. It is made again whenever the window's scale changes that size.
    const int w = std::max(1, int(std::floor(kLogicalWidth * sx))),
              h = std::max(1, int(std::floor(kLogicalHeight * sy)));
    if (!canvas_ || w != canvasW_ || h != canvasH_) {
        ReleaseCanvas();
        canvas_ = SDL_RenderTargetSupported(renderer_)
                      ? SDL_CreateTexture(renderer_, TextureCache::kFormat, SDL_TEXTUREACCESS_TARGET, w, h)
                      : nullptr;
        if (!canvas_) {
            // Remembered, so that a renderer without target textures is not asked again, and the
            // log not written again, at every frame.
            canvasFailed_ = true;
            LogInfo("no canvas texture: every frame is drawn whole");
            return false;
        }
        // Present then copies the canvas over the window as it is; with blending, the alpha left
        // in it would mix with the clear colour.
        SDL_SetTextureBlendMode(canvas_, SDL_BLENDMODE_NONE);
        canvasW_ = w;
        canvasH_ = h;
        // A new canvas holds no earlier frame, so there is nothing a partial redraw could build
        // on.
        redrawAll_ = true;
    }
    // A target has its own viewport and scale: the logical area fills it at the window's scale.
    SDL_SetRenderTarget(renderer_, canvas_);
    SDL_RenderSetScale(renderer_, sx, sy);
    return true;
}

// One frame: settle the scale and target, collect the items, find what changed, paint it, then
// keep the item list as the measure for the next frame. It shows nothing by itself; Present does
// that.
void SdlRenderer::Draw(const Node& root, Color clear) {
    if (!renderer_) return;
    textures_.BeginFrame();
    if (sceneChanged_) text_.Clear();
    if (SyncScale()) redrawAll_ = true;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // The difference search sees nodes only. A new output size or clear colour alters pixels that
    // belong to no node, so these ask for a whole redraw themselves.
    if (ow != outputW_ || oh != outputH_ || !(clear == lastClear_)) redrawAll_ = true;
    outputW_ = ow;
    outputH_ = oh;
    lastClear_ = clear;
    // While this is set, MeasureText leaves the scale alone; a sync in the middle of the frame
    // could throw away glyphs and discs that are in use.
    drawing_ = true;
    const bool onCanvas = BeginCanvas();
    batch_.SetPixelScale(scale_);
    items_.clear();
    stretched_.clear();
    // Collect tests the children but not the node it is given, so the root is tested here. An
    // inactive root gives an empty list and so a screen of the clear colour.
    if (root.active && !root.IsDestroyed()) {
        bool dim = root.button() && !root.button()->interactable;
        Collect(root, root.WorldMatrix(), root.EffectiveAlpha(), dim);
    }
    // A partial redraw needs the last picture, which only a canvas or a software surface keeps.
    // Everything else is drawn whole, and traced on the way so that the next frame has boxes and
    // prints to compare with.
    if (!dirtyRects_ || !(software_ || onCanvas) || redrawAll_) {
        DrawWhole(clear, false);
    } else {
        // Runs the same drawing code as a real pass, but only to trace it: boxes and prints must
        // be known before the clear and the first pixel.
        batch_.SetMeasuring(true);
        const Node* before = nullptr;
        for (Item& item : items_) {
            DrawItem(item, before);
            // Nodes that draw nothing are passed over, so an invisible one appearing in between
            // does not change the print of its neighbour.
            if (item.box.w > 0) before = item.node;
        }
        batch_.SetMeasuring(false);
        FindDirty();
        // The rectangles do not overlap once FindDirty is done, so the plain sum is the area
        // covered. The limit is 0.8 x 1280 x 720 = 737280 square units.
        float area = 0;
        for (const SDL_Rect& r : dirty_) area += float(r.w) * float(r.h);
        // A clipped redraw costs about its share of a whole one, so only changes over most of the
        // screen (the hands spreading after a deal cover two thirds of it) are drawn whole.
        if (area > 0.8f * kLogicalWidth * kLogicalHeight)
            DrawWhole(clear, true);
        else
            DrawDirty(clear);
    }
    // The queued geometry belongs to the canvas, so it goes out before the target is set back to
    // the window.
    batch_.Flush();
    if (onCanvas) SDL_SetRenderTarget(renderer_, nullptr);
    // This frame becomes the one to compare with, and the older list's storage serves the next.
    // The node pointers in shown_ are just compared in FindDirty, not followed, so a node may be
    // destroyed between two frames.
    std::swap(shown_, items_);
    shownAt_.clear();
    for (size_t i = 0; i < shown_.size(); ++i) shownAt_[shown_[i].node] = i;
    redrawAll_ = false;
    drawing_ = false;
    textures_.EndFrame();
    // Pictures of the scene left behind go after the new scene's first frame, not before it, so
    // those that both scenes show keep their textures.
    if (std::exchange(sceneChanged_, false)) textures_.DropPicturesNotDrawnThisFrame();
}

// Walks the tree with parents before children and siblings in order, which is the painting order:
// later items cover earlier ones. Matrices and alphas are multiplied on the way down, so a group
// at 0.5 inside another at 0.5 ends at 0.25.
void SdlRenderer::Collect(const Node& node, const Affine& world, float alpha, bool dim) {
    if (alpha <= 0.f) return;  // an invisible group hides everything under it
    items_.push_back({&node, kLayoutToScreen * world, alpha, dim});
    for (const auto& child : node.Children()) {
        if (!child->active || child->IsDestroyed()) continue;
        float childAlpha =
            alpha * (child->opacityGroup() ? std::clamp(child->opacityGroup()->alpha, 0.f, 1.f) : 1.f);
        // Dimming is inherited: everything below a button that cannot be pressed is dim, and a
        // child has no way to undo it.
        bool childDim = dim || (child->button() && !child->button()->interactable);
        Collect(*child, world * child->LocalMatrix(), childAlpha, childDim);
    }
}

// Draws one node while the batch traces it, then stores the screen box and the fingerprint by
// which FindDirty tells whether the node looks the same as before. `before` is the last node that
// drew something.
void SdlRenderer::DrawItem(Item& item, const Node* before) {
    batch_.BeginTrace();
    DrawNodeParts(*item.node, item.toScreen, item.alpha, item.dim);
    if (batch_.TraceEmpty()) {
        // A width of 0 marks a node that drew nothing; the painting and comparing loops skip it by
        // that.
        item.box = {0, 0, 0, 0};
        item.print = 0;
        return;
    }
    // Room for what SDL rounds outwards, a whole output pixel even when the window is small.
    const float margin = 2 + std::ceil(1 / scale_);
    // Turns traced bounds into a whole-number rectangle with the margin, 3 units at scale 1 and 4
    // at scale 0.5. Sides beyond the screen are first pulled in to one unit outside it. Bounds far
    // off to the left, ending at x = -50, give x0 = -4 and x1 = -47 and therefore an empty box.
    auto box = [&](Vec2 lo, Vec2 hi) {
        const int x0 = int(std::floor(std::max(lo.x, -1.f) - margin)),
                  y0 = int(std::floor(std::max(lo.y, -1.f) - margin));
        const int x1 = int(std::ceil(std::min(hi.x, kLogicalWidth + 1) + margin)),
                  y1 = int(std::ceil(std::min(hi.y, kLogicalHeight + 1) + margin));
        return x1 > x0 && y1 > y0 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{0, 0, 0, 0};
    };
    item.box = box(batch_.TraceMin(), batch_.TraceMax());
    // FindDirty needs these later, as a stretched copy cut by a clip has to be repainted over its
    // whole stretch.
    for (const DrawBatch::StretchedBlit& blit : batch_.Stretched())
        if (SDL_Rect b = box(blit.min, blit.max); b.w > 0)
            stretched_.push_back({b, blit.alongX, blit.alongY});
    // Who is drawn just before counts too: two overlapping nodes that swap places look different.
    item.print = batch_.TracePrint() ^
                 (std::uint64_t(reinterpret_cast<std::uintptr_t>(before)) * 0x9E3779B97F4A7C15ull);
}

// With `traced`, the measuring pass has already filled the boxes and prints, so the nodes are just
// drawn; tracing again would add their stretched blits twice. Without it, drawing and tracing
// happen in one go.
void SdlRenderer::DrawWhole(Color clear, bool traced) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, ToByte(clear.r), ToByte(clear.g), ToByte(clear.b), ToByte(clear.a));
    SDL_RenderClear(renderer_);
    const Node* before = nullptr;
    for (Item& item : items_) {
        if (traced) {
            DrawNodeParts(*item.node, item.toScreen, item.alpha, item.dim);
        } else {
            DrawItem(item, before);
            if (item.box.w > 0) before = item.node;
        }
    }
    // An empty list tells Present that there are no single rectangles to send, so it shows the
    // whole output.
    dirty_.clear();
    lastArea_ = kLogicalWidth * kLogicalHeight;
}

namespace {

// Rectangles that merely touch do not overlap: one from 0 to 10 and one from 10 to 20 share no
// pixel and stay apart.
bool Overlap(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect r;
    SDL_UnionRect(&a, &b, &r);
    return r;
}

}  // namespace

// Fills dirty_ with the parts of the screen that differ from the last frame, as separate
// rectangles within the logical screen. Needs the boxes and prints of items_ and shown_ to be
// complete.
void SdlRenderer::FindDirty() {
    dirty_.clear();
    const SDL_Rect screen{0, 0, int(kLogicalWidth), int(kLogicalHeight)};
    // Clips to the screen and leaves out empty boxes, so the callers can pass the box of a node
    // that drew nothing.
    auto add = [&](const SDL_Rect& box) {
        SDL_Rect r;
        if (box.w > 0 && SDL_IntersectRect(&box, &screen, &r)) dirty_.push_back(r);
    };
    std::vector<bool> seen(shown_.size(), false);
    for (const Item& item : items_) {
        auto it = shownAt_.find(item.node);
        // A node that was not there last time has no old place to repair, only its new one to
        // paint.
        if (it == shownAt_.end()) {
            add(item.box);
            continue;
        }
        const Item& old = shown_[it->second];
        seen[it->second] = true;
        // Both places count: the old one has to show again what lay beneath the node, the new one
        // has to show the node. A changed print with an equal box covers new colours, text or
        // neighbours.
        if (old.print != item.print || !SDL_RectEquals(&old.box, &item.box)) {
            add(old.box);
            add(item.box);
        }
    }
    // What was shown last time and was not met above has gone; its place is repainted without it.
    for (size_t i = 0; i < shown_.size(); ++i)
        if (!seen[i]) add(shown_[i].box);

    // Overlapping rectangles become one, so no pixel is drawn twice. Each joins the few merged so
    // far, so forty moving cards cost forty passes over a handful and the hands stay apart instead
    // of one box round them all; past a few hundred changes, one box.
    if (dirty_.size() > 256) {
        // Joining hundreds of rectangles pairwise would cost more than the larger redraw saves.
        SDL_Rect all = dirty_.front();
        for (const SDL_Rect& r : dirty_) all = Union(all, r);
        dirty_.assign(1, all);
    }
    auto merge = [&] {
        std::vector<SDL_Rect> merged;
        for (SDL_Rect r : dirty_) {
            for (std::size_t i = 0; i < merged.size();) {
                if (!Overlap(merged[i], r)) {
                    ++i;
                    continue;
                }
                r = Union(r, merged[i]);  // grown: it may reach those already passed
                // The order of the merged list does not matter, so its last entry fills the gap.
                // The search then starts again, because the box round two rectangles can cover a
                // third that neither of them touched.
                merged[i] = merged.back();
                merged.pop_back();
                i = 0;
            }
            merged.push_back(r);
        }
        dirty_ = std::move(merged);
    };
    merge();
    // A stretched blit that a rectangle cuts across its stretch is taken whole that way (which may
    // reach further ones).
    for (bool grown = true; grown;) {
        // Repeats until a full round changes nothing. It must end, since the rectangles only grow
        // or join and cannot pass the screen's edge.
        grown = false;
        for (SDL_Rect& rect : dirty_) {
            for (const Blit& blit : stretched_) {
                if (!Overlap(blit.box, rect)) continue;
                SDL_Rect wider = rect, clipped;
                // Takes in the blit's full length along its stretch and leaves the other axis
                // alone. A rectangle at x = 300, 50 wide, that cuts a blit at x = 100, 400 wide,
                // becomes x = 100, 400 wide.
                if (blit.alongX) {
                    wider.x = std::min(rect.x, blit.box.x);
                    wider.w = std::max(rect.x + rect.w, blit.box.x + blit.box.w) - wider.x;
                }
                if (blit.alongY) {
                    wider.y = std::min(rect.y, blit.box.y);
                    wider.h = std::max(rect.y + rect.h, blit.box.y + blit.box.h) - wider.y;
                }
                SDL_IntersectRect(&wider, &screen, &clipped);
                if (!SDL_RectEquals(&clipped, &rect)) {
                    rect = clipped;
                    grown = true;
                }
            }
        }
        // A widened rectangle may now overlap its neighbours, and Draw's area sum and the painting
        // both count on rectangles that do not.
        if (grown) merge();
    }
    // Each rectangle costs another pass over the items and a flush, so more than eight are painted
    // as one box.
    if (dirty_.size() > 8) {
        SDL_Rect all = dirty_.front();
        for (const SDL_Rect& r : dirty_) all = Union(all, r);
        dirty_.assign(1, all);
    }
}

// Repaints each changed rectangle from the clear colour up: whatever touches it is drawn again in
// the usual order, cut off at the clip. Nodes that did not change are included, as they may lie
// under or over one that did.
void SdlRenderer::DrawDirty(Color clear) {
    lastArea_ = 0;
    for (const SDL_Rect& rect : dirty_) {
        lastArea_ += float(rect.w) * float(rect.h);
        SDL_RenderSetClipRect(renderer_, &rect);
        batch_.SetClip(rect);
        // SDL_RenderClear ignores the clip: a plain fill, a little larger than the clip.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, ToByte(clear.r), ToByte(clear.g), ToByte(clear.b), ToByte(clear.a));
        const SDL_Rect fill{rect.x - 2, rect.y - 2, rect.w + 4, rect.h + 4};
        SDL_RenderFillRect(renderer_, &fill);
        // The fill replaces pixels without blending; the nodes drawn on it need blending again for
        // their soft edges and transparency.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        for (const Item& item : items_)
            if (item.box.w > 0 && Overlap(item.box, rect))
                DrawNodeParts(*item.node, item.toScreen, item.alpha, item.dim);
        // The queued geometry must be drawn under this rectangle's clip, before the next turn of
        // the loop sets another.
        batch_.Flush();
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    // An empty rectangle lifts the batch's clip, as the null does for SDL; otherwise the next
    // frame would still be cut to the last one.
    batch_.SetClip({0, 0, 0, 0});
}

void SdlRenderer::DrawNodeParts(const Node& node, const Affine& toScreen, float alpha, bool dim) {
    // The parts of one node are painted in a fixed order: image at the back, then slider, toggle,
    // text, and particles in front. Measuring and painting both come through here, so a part has
    // to draw the same in both passes of a frame.
    if (const ImagePart* image = node.image()) {
        DrawImage(node, *image, toScreen, alpha, dim);
        // A picture keeps its own colours under a white tint: the hovered button's round or
        // rounded face gets a faint white veil of its shape instead.
        if (&node == hovered_ && !dim && image->picture && image->cornerRadius > 0 && image->tint.r >= 1 &&
            image->tint.g >= 1 && image->tint.b >= 1)
            DrawRoundedRect(toScreen, {-node.size.x / 2, node.size.y / 2, node.size.x, node.size.y},
                            image->cornerRadius, Shade(Color{1, 1, 1, 0.16f}, alpha, false));
    }
    if (const SliderPart* slider = node.slider()) DrawSlider(node, *slider, toScreen, alpha, dim);
    if (const TogglePart* toggle = node.toggle()) DrawToggle(node, *toggle, toScreen, alpha, dim);
    // A text input draws its own content, so a text part on the same node is not drawn besides.
    if (const TextInputPart* input = node.textInput()) {
        DrawTextInput(node, *input, toScreen, alpha, dim);
    } else if (const TextPart* text = node.text(); text && !text->text.empty()) {
        float hw = node.size.x / 2, hh = node.size.y / 2;
        Color c = text->color;
        SDL_Color shaded = Shade(c, alpha, dim);
        // DrawText takes a float colour, so the shaded bytes go back to the range 0 to 1; its own
        // rounding gives the same bytes again.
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
    // The cheap reasons to draw nothing come first: no size, no alpha, nothing filled, off the
    // screen. Only then is a texture asked for.
    float w = node.size.x, h = node.size.y;
    if (w <= 0 || h <= 0) return;
    SDL_Color color = Shade(image.tint, alpha, dim);
    if (color.a == 0) return;
    // The highlight covers everything inside the hovered node, so the parents are searched up to
    // the root, not just this node.
    auto underHover = [&] {
        for (const Node* n = &node; n; n = n->Parent())
            if (n == hovered_) return true;
        return false;
    };
    if (hovered_ && !dim && underHover()) {
        // Hover: an eighth of the way to white, enough to show what a click would press.
        auto lighter = [](Uint8 c) { return Uint8(c + (255 - c) / 8); };
        color = {lighter(color.r), lighter(color.g), lighter(color.b), color.a};
    }
    // fillAmount counts only with a fill method; a plain image is drawn in full whatever it holds.
    float amount = image.fill == FillMethod::None ? 1.f : std::clamp(image.fillAmount, 0.f, 1.f);
    if (amount <= 0) return;
    float hw = w / 2, hh = h / 2;
    // A picture wholly off the screen (a panel waiting beyond its edge) is neither drawn nor
    // made: its pixels and texture wait until it first comes into view.
    {
        // All four corners are mapped, so a turned picture is judged by the upright box round it.
        const Vec2 corners[4] = {toScreen.Apply({-hw, hh}), toScreen.Apply({hw, hh}),
                                 toScreen.Apply({hw, -hh}), toScreen.Apply({-hw, -hh})};
        float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
        for (const Vec2& c : corners) {
            x0 = std::min(x0, c.x);
            x1 = std::max(x1, c.x);
            y0 = std::min(y0, c.y);
            y1 = std::max(y1, c.y);
        }
        if (x1 <= 0 || y1 <= 0 || x0 >= kLogicalWidth || y0 >= kLogicalHeight) return;
    }

    SDL_Texture* texture = image.picture ? textures_.PictureTexture(image.picture) : nullptr;
    if (image.picture && !texture) return;  // counts as missing

    // Region of the rectangle that the fill leaves visible, in local units (y up).
    float x0 = -hw, x1 = hw, y0 = -hh, y1 = hh;
    // Horizontal fills grow from the left and vertical ones from the bottom: 200 units wide at
    // 0.25 runs from x = -100 to -50.
    if (image.fill == FillMethod::Horizontal) x1 = x0 + w * amount;
    if (image.fill == FillMethod::Vertical) y1 = y0 + h * amount;

    // Without a picture the tint paints a plain shape: a pie first, else an outline, else rounded
    // corners, else a rectangle. The rectangles passed on start at the top left with y up, hence
    // y1 and not y0.
    if (!texture) {
        if (image.fill == FillMethod::Radial360) {
            DrawRadial(nullptr, toScreen, hw, hh, amount, {0, 0, 0, 0}, color);
        } else if (image.outline > 0) {
            DrawRoundedOutline(toScreen, {x0, y1, x1 - x0, y1 - y0}, image.cornerRadius, image.outline,
                               color);
        } else if (image.cornerRadius > 0) {
            DrawRoundedRect(toScreen, {x0, y1, x1 - x0, y1 - y0}, image.cornerRadius, color);
        } else {
            batch_.PushRect(nullptr, toScreen, {x0, y1, x1 - x0, y1 - y0}, {0, 0, 0, 0}, color);
        }
        return;
    }

    // Texture coordinates follow the visible region, so a partial fill cuts the picture instead of
    // squeezing it. Half a vertical fill has y1 = 0 and shows v from 0.5 to 1, the lower half.
    auto u = [&](float x) { return (x + hw) / w; };
    auto v = [&](float y) { return (hh - y) / h; };
    if (image.fill == FillMethod::Radial360) {
        DrawRadial(texture, toScreen, hw, hh, amount, {0, 0, 1, 1}, color);
        return;
    }
    // Neither turned nor mirrored: d is negative because layout y points up and screen y down.
    const bool upright = toScreen.b == 0 && toScreen.c == 0 && toScreen.a > 0 && toScreen.d < 0;
    if (software_ && upright && image.fill == FillMethod::None) {
        // In whole output pixels, where SDL will put it: the copy then lands 1:1.
        Vec2 topLeft = toScreen.Apply({-hw, hh}), bottomRight = toScreen.Apply({hw, -hh});
        // The edges are rounded, and the size is their difference, so pictures that share an edge
        // still meet. A left edge at 10.4 and a right one at 20.6 become 10 and 21, a width of 11
        // pixels.
        float left = std::round(topLeft.x * scale_), top = std::round(topLeft.y * scale_);
        int pw = int(std::round(bottomRight.x * scale_) - left),
            ph = int(std::round(bottomRight.y * scale_) - top);
        int tw = 0, th = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        // A texture that already has the output size needs no copy. If no copy can be made, the
        // scaled draw at the end does the job.
        if ((pw != tw || ph != th) && pw > 0 && ph > 0) {
            if (SDL_Texture* copy = textures_.ScaledCopy(texture, pw, ph)) {
                const Affine pixelsToScreen{1 / scale_, 0, 0, -1 / scale_, 0, 0};  // from y up, like layout
                batch_.PushRect(copy, pixelsToScreen, {left, -top, float(pw), float(ph)}, {0, 0, 1, 1},
                                color);
                return;
            }
        }
    }
    batch_.PushRect(texture, toScreen, {x0, y1, x1 - x0, y1 - y0}, {u(x0), v(y1), u(x1), v(y0)}, color);
}

// A pie of the rectangle, clockwise from twelve o'clock, as a triangle fan from its centre.
void SdlRenderer::DrawRadial(SDL_Texture* texture, const Affine& toScreen, float hw, float hh, float amount,
                             const Rect& uvBox, SDL_Color color) {
    // Where a ray from the centre at this clockwise angle meets the rectangle's edge: the nearer
    // of its crossings with the side lines and with the top and bottom lines. With hh = 30, angle
    // 0 gives (0, 30). A direction almost parallel to an edge skips that division.
    auto border = [&](float angle) {
        Vec2 d{std::sin(angle), std::cos(angle)};
        float t = 1e9f;
        if (std::fabs(d.x) > 1e-6f) t = std::min(t, hw / std::fabs(d.x));
        if (std::fabs(d.y) > 1e-6f) t = std::min(t, hh / std::fabs(d.y));
        return d * t;
    };
    float end = amount * 2 * kPi;
    // The angle from twelve o'clock to the top right corner; the others follow by symmetry. A
    // square has its corners at 45, 135, 225 and 315 degrees.
    float corner = std::atan2(hw, hh);
    std::array<float, 4> corners = {corner, kPi - corner, kPi + corner, 2 * kPi - corner};
    std::vector<Vec2> rim;
    rim.reserve(6);
    rim.push_back(border(0));
    // Corners the sweep has passed become rim points, since a straight line between its ends would
    // cut them off. Half a square gives top, top right, bottom right and bottom.
    for (float c : corners)
        if (c < end) rim.push_back(border(c));
    rim.push_back(border(end));

    auto vertex = [&](Vec2 local) {
        Vec2 p = toScreen.Apply(local);
        // fu and fv run from 0 to 1 across the whole rectangle. uvBox holds two corners, so its w
        // and h are the right and bottom coordinates, not a width and a height.
        float fu = (local.x + hw) / (2 * hw), fv = (hh - local.y) / (2 * hh);
        return SDL_Vertex{
            {p.x, p.y}, color, {uvBox.x + (uvBox.w - uvBox.x) * fu, uvBox.y + (uvBox.h - uvBox.y) * fv}};
    };
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    v.push_back(vertex({0, 0}));
    SkewAway(v[0]);  // a fan's pieces are no rectangles, whatever SDL's software renderer thinks
    for (Vec2 p : rim) v.push_back(vertex(p));
    // Every triangle joins the centre at index 0 with two neighbouring rim points, so four rim
    // points give three triangles.
    for (int i = 1; i + 1 < int(v.size()); ++i) {
        idx.push_back(0);
        idx.push_back(i);
        idx.push_back(i + 1);
    }
    batch_.Push(texture, v.data(), int(v.size()), idx.data(), int(idx.size()));
}

// Nine pieces: the corners cut from a disc texture's quarters, the sides and the middle filled.
void SdlRenderer::DrawRoundedRect(const Affine& toScreen, Rect r, float radius, SDL_Color color) {
    if (r.w <= 0 || r.h <= 0 || color.a == 0) return;
    // Opposite corners may meet but not cross: a radius of 30 on a 100 x 40 rectangle becomes 20.
    radius = std::min({radius, r.w / 2, r.h / 2});
    int pixels = int(std::lround(radius * scale_));
    // Below one output pixel the rounding would not be seen, so a plain rectangle serves; the same
    // holds when no disc is to be had.
    SDL_Texture* disc = pixels >= 1 ? textures_.Disc(pixels) : nullptr;
    if (!disc) {
        batch_.PushRect(nullptr, toScreen, r, {0, 0, 0, 0}, color);
        return;
    }
    // Cut lines from left to right and, with y up, from top to bottom, so ys falls.
    float xs[4] = {r.x, r.x + radius, r.x + r.w - radius, r.x + r.w};
    float ys[4] = {r.y, r.y - radius, r.y - r.h + radius, r.y - r.h};
    // At a scale of 1.5 an edge at 10.2 lies at pixel 15.3, is rounded to 15 and comes back as 10.
    // The pieces on both sides take the same cut value. A turned rectangle has no pixel columns to
    // meet, so it keeps its exact cuts.
    if (std::fabs(toScreen.b) < 1e-6f && std::fabs(toScreen.c) < 1e-6f && toScreen.a != 0 &&
        toScreen.d != 0) {
        // Upright: cut on whole output pixels, so that no seam opens between the pieces.
        for (float& x : xs)
            x = (std::round((toScreen.a * x + toScreen.tx) * scale_) / scale_ - toScreen.tx) / toScreen.a;
        for (float& y : ys)
            y = (std::round((toScreen.d * y + toScreen.ty) * scale_) / scale_ - toScreen.ty) / toScreen.d;
    }
    const float half[2][2] = {{0, 0.5f}, {0.5f, 1}};  // a corner's texture coordinates, per side
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            Rect piece{xs[col], ys[row], xs[col + 1] - xs[col], ys[row] - ys[row + 1]};
            // With the radius at half a side the middle row or column has no extent and is left
            // out.
            if (piece.w <= 1e-4f || piece.h <= 1e-4f) continue;
            // The disc's centre column and row are opaque to its edge: the sides are plain fills
            // like the middle, not texels stretched along the panel (in software, a stretched
            // blend costs a large panel many times its fill).
            if (row == 1 || col == 1)
                batch_.PushRect(nullptr, toScreen, piece, {0, 0, 0, 0}, color);
            else
                batch_.PushRect(disc, toScreen, piece,
                                {half[col / 2][0], half[row / 2][0], half[col / 2][1], half[row / 2][1]},
                                color);
        }
    }
}

// A rim of `width` inside the rectangle: four sides, and each corner a quarter ring in steps.
void SdlRenderer::DrawRoundedOutline(const Affine& toScreen, Rect r, float radius, float width,
                                     SDL_Color color) {
    if (r.w <= 0 || r.h <= 0 || color.a == 0) return;
    // The width is limited first, by the same half sides, so the clamp below gets a lower bound
    // that does not exceed its upper one.
    width = std::min({width, r.w / 2, r.h / 2});
    radius = std::clamp(radius, width, std::min(r.w / 2, r.h / 2));
    // Not negative, as the radius is at least the width. A square-cornered outline of width 4 gets
    // radius 4 and inner 0, so its corners are filled quarter discs.
    const float inner = radius - width;
    // Top, bottom, left and right stop where the corner rings begin. Nothing overlaps, so a
    // translucent colour is not blended twice.
    const Rect sides[4] = {{r.x + radius, r.y, r.w - 2 * radius, width},
                           {r.x + radius, r.y - r.h + width, r.w - 2 * radius, width},
                           {r.x, r.y - radius, width, r.h - 2 * radius},
                           {r.x + r.w - width, r.y - radius, width, r.h - 2 * radius}};
    const Vec2 uv[4] = {};
    // Triangles like the corners, not plain fills (the batch fills an upright quad given from its
    // top-left corner): a fill is rasterised otherwise, and a hairline would open between them.
    for (const Rect& side : sides)
        if (side.w > 1e-4f && side.h > 1e-4f) {
            const Vec2 quad[4] = {{side.x + side.w, side.y},
                                  {side.x + side.w, side.y - side.h},
                                  {side.x, side.y - side.h},
                                  {side.x, side.y}};
            batch_.PushQuad(nullptr, toScreen, quad, uv, color);
        }
    // Counter-clockwise from the top right, to match the angles below: corner 0 sweeps from 0 to
    // 90 degrees, corner 1 from there to 180.
    const Vec2 centres[4] = {{r.x + r.w - radius, r.y - radius},
                             {r.x + radius, r.y - radius},
                             {r.x + radius, r.y - r.h + radius},
                             {r.x + r.w - radius, r.y - r.h + radius}};
    constexpr int kSteps = 8;
    constexpr float kQuarter = 3.14159265f / 2;
    for (int corner = 0; corner < 4; ++corner) {
        const Vec2 c = centres[corner];
        for (int i = 0; i < kSteps; ++i) {
            // Eight steps of 11.25 degrees. Each step ends at the very angle where the next one
            // starts, so neighbouring pieces share an edge.
            const float a0 = kQuarter * (float(corner) + float(i) / kSteps),
                        a1 = kQuarter * (float(corner) + float(i + 1) / kSteps);
            const Vec2 d0{std::cos(a0), std::sin(a0)}, d1{std::cos(a1), std::sin(a1)};
            const Vec2 quad[4] = {c + d0 * radius, c + d1 * radius, c + d1 * inner, c + d0 * inner};
            batch_.PushQuad(nullptr, toScreen, quad, uv, color);
        }
    }
}

// The disc texture is asked for at its radius in output pixels, so it is drawn close to its own
// size and keeps a crisp rim.
void SdlRenderer::DrawDisc(const Affine& toScreen, Vec2 c, float radius, SDL_Color color) {
    if (radius <= 0) return;
    SDL_Texture* disc = textures_.Disc(int(std::lround(radius * scale_)));
    batch_.PushRect(disc, toScreen, {c.x - radius, c.y + radius, 2 * radius, 2 * radius}, {0, 0, 1, 1},
                    color);
}

// Widens the line by half the thickness to each side: from (0, 0) to (10, 0) at thickness 4 the
// corners lie at y = 2 and y = -2. Equal ends have no direction and draw nothing, which also
// avoids dividing by a zero length.
void SdlRenderer::DrawSegment(const Affine& toScreen, Vec2 a, Vec2 b, float thickness, SDL_Color color) {
    Vec2 d = b - a;
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len <= 0) return;
    Vec2 n{-d.y / len * thickness / 2, d.x / len * thickness / 2};
    Vec2 local[4] = {a + n, b + n, b - n, a - n};
    Vec2 uv[4] = {};
    batch_.PushQuad(nullptr, toScreen, local, uv, color);
}

void SdlRenderer::DrawParticles(const ParticlePart& particles, const Affine& toScreen, float alpha,
                                bool dim) {
    SDL_Texture* texture = nullptr;
    Rect uv{0, 0, 1, 1};
    // A missing picture draws no particles at all; the disc stands in only where none was asked
    // for.
    if (particles.picture) {
        texture = textures_.PictureTexture(particles.picture);
        if (!texture) return;
    } else {
        texture = textures_.Disc(kParticleDiscRadius);
    }
    for (const Particle& p : particles.live) {
        // A lifetime of zero counts as 1, so the division below is always defined.
        float life = p.life > 0 ? p.life : 1;
        // Particles fade evenly with age: at 1.5 of a life of 2 a quarter of the alpha is left.
        float left = 1.f - std::clamp(p.age / life, 0.f, 1.f);
        if (left <= 0) continue;
        SDL_Color color = Shade(particles.color, alpha * left, dim);
        float half = p.size / 2;
        // Read from the right: the particle turns about its own centre, moves to its place in the
        // node, and then goes to the screen.
        Affine at = toScreen * Affine::Translate(p.position) * Affine::RotateDegrees(p.rotation);
        batch_.PushRect(texture, at, {-half, half, p.size, p.size}, uv, color);
    }
}

// --- text

Vec2 SdlRenderer::DrawText(const Affine& toScreen, Rect box, const TextPart& style, const std::string& text,
                           Color color, bool shadow, bool wrap) {
    // Lays the text out in glyph pixels and draws it line by line in the box. The result is the
    // right end of the last line at half its height, in the node's units; with no face or no alpha
    // it is the box's left edge.
    TextRenderer::Face* face = text_.GetFace(style.size, style.bold);
    if (!face || color.a <= 0) return {box.x, 0};
    float f = 1.f / scale_;  // logical units per glyph pixel
    int wrapPixels = wrap ? std::max(1, int(std::floor(box.w * scale_))) : 0;
    // The layout is a member so that its storage is used again from one text to the next; it holds
    // good until the next LayOut.
    TextRenderer::Layout& layout = layout_;
    text_.LayOut(*face, text, wrapPixels, layout);

    int lines = int(layout.lines.size());
    // The last line counts with its height and the ones above with the line step: three lines of
    // step 30 and height 26 make 86 glyph pixels.
    float blockH = float((lines - 1) * face->lineSkip + face->height) * f;
    // With y up, the block's top is sought. A box with its top at 50 and a height of 100 places a
    // block of 40 at 50, at 20 when centred and at -10 at the bottom.
    float top = box.y;
    if (style.valign == VAlign::Middle) top = box.y - box.h / 2 + blockH / 2;
    if (style.valign == VAlign::Bottom) top = box.y - box.h + blockH;

    SDL_Color ink{ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    SDL_Color dark{0, 0, 0, ToByte(color.a * 0.7f)};
    Vec2 end{box.x, 0};
    // Pass 0 lays down the shadows of the whole text and pass 1 the letters, so that no shadow
    // falls on a neighbouring letter. Without a shadow the loop starts at 1.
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
            // Text that is only turned takes its own path, with glyphs made for that angle,
            // instead of stretching the upright bitmaps.
            if (const int turn = TurnOf(T, scale_); turn != 0) {
                DrawTurnedLine(*face, layout, line.begin, line.end, T, turn, pass == 0 ? dark : ink,
                               pass == 0);
                if (li == lines - 1) end = {x + lineW, y - float(face->height) * f / 2};
                continue;
            }
            // Rounding the origin helps only where one glyph pixel is one output pixel. The line
            // moves as a whole, so the spacing of its letters is kept.
            if (std::fabs(T.b) < 1e-4f && std::fabs(T.c) < 1e-4f &&
                std::fabs(std::fabs(T.a) * scale_ - 1) < 1e-3f &&
                std::fabs(std::fabs(T.d) * scale_ - 1) < 1e-3f) {
                // Upright and unscaled: put the line on whole output pixels so every glyph is sharp.
                T.tx = std::round(T.tx * scale_) / scale_;
                T.ty = std::round(T.ty * scale_) / scale_;
            }
            for (size_t k = line.begin; k < line.end; ++k) {
                const TextRenderer::Glyph* g = layout.glyphs[k];
                if (!g) continue;
                int pen = layout.pen[k];
                if (pass == 0) {
                    // Blank glyphs have no pixels to copy; their advance is already in the pen
                    // positions.
                    if (!g->shadowInk) continue;
                    SDL_Texture* page = text_.Page(g->shadowPage);
                    // The offset goes right and, with y negative below the line's top, down. It is
                    // in glyph pixels, so the shadow keeps its distance in proportion to the text.
                    float d = float(face->shadowOffset);
                    Rect r{float(pen + g->sox) + d, -(float(g->soy) + d), float(g->shadowSrc.w),
                           float(g->shadowSrc.h)};
                    batch_.PushRect(page, T, r,
                                    Rect{float(g->shadowSrc.x) / GlyphAtlas::kPageSize,
                                         float(g->shadowSrc.y) / GlyphAtlas::kPageSize,
                                         float(g->shadowSrc.x + g->shadowSrc.w) / GlyphAtlas::kPageSize,
                                         float(g->shadowSrc.y + g->shadowSrc.h) / GlyphAtlas::kPageSize},
                                    dark);
                } else {
                    if (!g->ink) continue;
                    SDL_Texture* page = text_.Page(g->page);
                    Rect r{float(pen + g->ox), -float(g->oy), float(g->src.w), float(g->src.h)};
                    batch_.PushRect(
                        page, T, r,
                        Rect{float(g->src.x) / GlyphAtlas::kPageSize, float(g->src.y) / GlyphAtlas::kPageSize,
                             float(g->src.x + g->src.w) / GlyphAtlas::kPageSize,
                             float(g->src.y + g->src.h) / GlyphAtlas::kPageSize},
                        ink);
                }
            }
            if (li == lines - 1) end = {x + lineW, y - float(face->height) * f / 2};
        }
    }
    return end;
}

// A turn in TextRenderer steps when `T` only turns glyph pixels onto output pixels (no scale, tilt
// or mirror); 0 otherwise, and when upright.
int SdlRenderer::TurnOf(const Affine& T, float scale) {
    // In output pixels with y up, as FreeType has it: [a c; -b -d] × scale.
    const float xx = T.a * scale, xy = T.c * scale, yx = -T.b * scale, yy = -T.d * scale;
    // A pure turn has equal diagonal terms and opposite off-diagonal ones. A mirror, a tilt or
    // unequal scales fail here, and a uniform scale fails the length test on the next line.
    if (std::fabs(xx - yy) > 1e-3f || std::fabs(xy + yx) > 1e-3f) return 0;
    if (std::fabs(xx * xx + yx * yx - 1) > 2e-3f) return 0;
    const double degrees = std::atan2(double(yx), double(xx)) * 180 / 3.14159265358979323846;
    const int steps = TextRenderer::kTurnSteps;
    // The remainder of a negative number is negative in C++, so the steps are added and the
    // remainder taken again: -1 becomes steps - 1. Less than half a step rounds to 0 and is drawn
    // as upright text.
    return int(((std::lround(degrees * steps / 360) % steps) + steps) % steps);
}

// One line of a turned text: each glyph outlined at the turn, its bitmap put upright on whole
// output pixels at its pen's turned place.
void SdlRenderer::DrawTurnedLine(TextRenderer::Face& face, const TextRenderer::Layout& layout, size_t begin,
                                 size_t end, const Affine& T, int turn, SDL_Color color, bool shadow) {
    const Affine pixelsToScreen{1 / scale_, 0, 0, -1 / scale_, 0, 0};  // output pixels, y up
    const float d = shadow ? float(face.shadowOffset) : 0.f;
    for (size_t k = begin; k < end; ++k) {
        const TextRenderer::Glyph* upright = layout.glyphs[k];
        // Blanks are known from the upright glyph, so none is made at this angle for them.
        if (!upright || !(shadow ? upright->shadowInk : upright->ink)) continue;
        const TextRenderer::Glyph* g = text_.TurnedGlyph(face, layout.codepoints[k], turn);
        if (!(shadow ? g->shadowInk : g->ink)) continue;
        // The pen on the baseline (the shadow's offset down and right in the text's own frame).
        const Vec2 pen = T.Apply({float(layout.pen[k]) + d, -float(face.ascent) - d});
        // Each pen is rounded by itself, so every bitmap lands on whole pixels; the minus changes
        // screen y, which points down, into y up.
        const float px = std::round(pen.x * scale_), py = std::round(-pen.y * scale_);
        const SDL_Rect& src = shadow ? g->shadowSrc : g->src;
        const int ox = shadow ? g->sox : g->ox, oy = shadow ? g->soy : g->oy;
        // oy counts down from the line's top and the pen stands on the baseline, so ascent - oy is
        // the bitmap's top edge above the baseline.
        const Rect r{px + float(ox), py + float(face.ascent - oy), float(src.w), float(src.h)};
        const float page = float(GlyphAtlas::kPageSize);
        batch_.PushRect(text_.Page(shadow ? g->shadowPage : g->page), pixelsToScreen, r,
                        Rect{float(src.x) / page, float(src.y) / page, float(src.x + src.w) / page,
                             float(src.y + src.h) / page},
                        color);
    }
}

Vec2 SdlRenderer::MeasureText(const TextPart& text, float wrapWidth) {
    if (text.text.empty()) return {0, 0};
    // Between frames the window may have been resized, so the scale is brought up to date before
    // measuring. During Draw that has been done already.
    if (renderer_ && !drawing_) SyncScale();
    return text_.Measure(text, wrapWidth);
}

// --- output

void SdlRenderer::Present() {
    // Shows what the last Draw painted; an offscreen picture stays in its surface.
    if (!renderer_ || offscreen_) return;
    if (canvas_) {
        // The letterbox in the clear colour, the logical area from the canvas, pixel for pixel.
        SDL_SetRenderDrawColor(renderer_, ToByte(lastClear_.r), ToByte(lastClear_.g), ToByte(lastClear_.b),
                               255);
        SDL_RenderClear(renderer_);
        const SDL_Rect area{0, 0, int(kLogicalWidth), int(kLogicalHeight)};
        SDL_RenderCopy(renderer_, canvas_, nullptr, &area);
        SDL_RenderPresent(renderer_);
        return;
    }
    SDL_Window* window = SDL_RenderGetWindow(renderer_);
    // dirty_ is empty after a whole redraw and after a frame without changes; either way SDL
    // presents in full. Partial updates are for the software window only.
    if (!software_ || dirty_.empty() || !window) {
        SDL_RenderPresent(renderer_);
        return;
    }
    // What SDL_RenderPresent does in software, for the redrawn rectangles only (output pixels,
    // letterboxed as SDL centres the logical screen).
    SDL_RenderFlush(renderer_);
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(renderer_, &lw, &lh);
    // The width of the bars SDL leaves at the sides and the top. An output of 1600 x 1000 has the
    // scale 1.25 and a picture of 1600 x 900, so vx = 0 and vy = 50.
    const float vx = lw > 0 ? std::floor((float(outputW_) - std::floor(kLogicalWidth * sx)) / 2) : 0,
                vy = lh > 0 ? std::floor((float(outputH_) - std::floor(kLogicalHeight * sy)) / 2) : 0;
    const SDL_Rect output{0, 0, outputW_, outputH_};
    std::vector<SDL_Rect> rects;
    for (const SDL_Rect& r : dirty_) {
        // Rounded outwards with one more pixel all round, so that an edge that falls between
        // pixels is sent too.
        const int x0 = int(std::floor(vx + float(r.x) * sx)) - 1,
                  y0 = int(std::floor(vy + float(r.y) * sy)) - 1;
        const int x1 = int(std::ceil(vx + float(r.x + r.w) * sx)) + 1,
                  y1 = int(std::ceil(vy + float(r.y + r.h) * sy)) + 1;
        SDL_Rect wide{x0, y0, x1 - x0, y1 - y0}, clipped;
        if (SDL_IntersectRect(&wide, &output, &clipped)) rects.push_back(clipped);
    }
    if (SDL_UpdateWindowSurfaceRects(window, rects.data(), int(rects.size())) != 0)
        SDL_RenderPresent(renderer_);
}

std::optional<PixelData> SdlRenderer::Capture() {
    // The result is an opaque picture of the logical size, whatever the window's size, or nothing
    // when the pixels cannot be read. Without a canvas the output itself is read, and SDL does not
    // promise its content after a present.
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
    if (canvas_) {
        // The frame is the canvas: the logical area alone, at the window's scale.
        ow = canvasW_;
        oh = canvasH_;
        // The canvas has no letterbox; a logical size of zero makes the offsets below zero.
        lw = lh = 0;
    }
    // Reads the frame: the canvas, or the output.
    auto read = [&](const SDL_Rect* area, void* pixels, int pitch) {
        // SDL reads from the current target, so the canvas is set for the read and the window put
        // back even when it fails.
        if (canvas_) SDL_SetRenderTarget(renderer_, canvas_);
        const bool ok = SDL_RenderReadPixels(renderer_, area, SDL_PIXELFORMAT_RGBA32, pixels, pitch) == 0;
        if (canvas_) SDL_SetRenderTarget(renderer_, nullptr);
        return ok;
    };
    // At exactly the logical size the pixels are taken over without scaling.
    if (ow == W && oh == H && (canvas_ || (std::fabs(sx - 1) < 1e-6f && std::fabs(sy - 1) < 1e-6f))) {
        if (!read(nullptr, out.rgba.data(), W * 4)) return std::nullopt;
    } else {
        // The whole output, then the logical area (centred, as SDL letterboxes it) scaled to size.
        std::vector<std::uint8_t> full(size_t(ow) * oh * 4, 0);
        SDL_Rect all{0, 0, ow, oh};
        if (!read(&all, full.data(), ow * 4)) return std::nullopt;
        // vw and vh are the picture's size within the pixels read, and kx and ky the pixels read
        // per pixel written: an output of 1600 x 1000 gives 1600 x 900 and 1.25 for both.
        float vw = lw > 0 ? std::floor(float(W) * sx) : float(canvas_ ? ow : std::min(ow, W));
        float vh = lh > 0 ? std::floor(float(H) * sy) : float(canvas_ ? oh : std::min(oh, H));
        float vx = lw > 0 ? std::floor((float(ow) - vw) / 2) : 0,
              vy = lh > 0 ? std::floor((float(oh) - vh) / 2) : 0;
        float kx = vw / float(W), ky = vh / float(H);
        // Positions outside repeat the edge pixel, so the filters below need no special case at
        // the border.
        auto at = [&](int x, int y, int c) {
            x = std::clamp(x, 0, ow - 1);
            y = std::clamp(y, 0, oh - 1);
            return float(full[(size_t(y) * ow + x) * 4 + c]);
        };
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                std::uint8_t* d = &out.rgba[(size_t(y) * W + x) * 4];
                if (kx >= 1 && ky >= 1) {
                    // When shrinking, the pixels that fall on one result pixel are averaged. At kx
                    // = 1.25 column 3 takes source columns 3 and 4 and column 0 takes just column
                    // 0; the max keeps at least one, so the divisor is not zero.
                    int ax = int(vx + float(x) * kx), bx = std::max(ax + 1, int(vx + float(x + 1) * kx));
                    int ay = int(vy + float(y) * ky), by = std::max(ay + 1, int(vy + float(y + 1) * ky));
                    for (int c = 0; c < 3; ++c) {
                        float sum = 0;
                        for (int yy = ay; yy < by; ++yy)
                            for (int xx = ax; xx < bx; ++xx) sum += at(xx, yy, c);
                        d[c] = std::uint8_t(sum / float((bx - ax) * (by - ay)) + 0.5f);
                    }
                } else {
                    // When enlarging, the four nearest pixels are mixed by distance, measured
                    // between pixel centres. At kx = 0.5 column 0 gives -0.25, so ix = -1 and tx =
                    // 0.75, and both neighbours clamp to column 0.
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
