#pragma once
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/renderer.h"
#include "platform/sdl/draw_batch.h"
#include "platform/sdl/text_renderer.h"
#include "platform/sdl/texture_cache.h"

namespace fh {

// Draws the node tree with SDL_RenderGeometry: every part becomes textured or coloured triangles
// under the node's world matrix, so rotation, scale and the x/y tilt all apply. It walks the tree
// and draws the parts and the controls as their nodes say; the textures come from its
// `TextureCache`, the glyphs and their layout from its `TextRenderer`, and the triangles go out
// through its `DrawBatch`.
//
// A node with a text input shows its box (its own unless the node has an image for it), its text
// or the dim placeholder in the size and weight of the node's text part (whose own text is then
// not drawn; its colour too when the node brings its own box), and the caret while focused.
//
// Capture() reads the whole output and scales the 1280 x 720 logical area to exactly that size
// (box filter when the window is larger, bilinear when smaller); offscreen it is a plain copy.
//
// With SDL's software renderer (offscreen, or a window without a graphics device), an upright
// picture drawn at another size than its own is drawn from a copy stretched once to that size.
//
// Dirty rectangles, in software: every frame first traces what each node would draw (its screen
// box and a print of its triangles, textures and colours) and compares that with the node's
// trace of the frame before. Only the boxes of what differs (where it was and where it is, and
// where a node went) are cleared and redrawn, clipped, over the previous frame, which the surface
// keeps; more than 80 % of the screen, a new output size or scale, or a new clear colour redraws
// everything. A software window then presents those rectangles only. An accelerated renderer
// leaves its back buffer undefined after a present, so it draws into a canvas texture of the
// logical area's output size, which keeps the previous frame, and presents a copy of it whole.
class SdlRenderer final : public Renderer {
public:
    // `renderer` is borrowed (a window's renderer with SDL_RenderSetLogicalSize(1280, 720), or a
    // software renderer on a 1280 x 720 surface). The fonts: see TextRenderer.
    SdlRenderer(SDL_Renderer* renderer, std::string fontPath, std::string boldFontPath = {});
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // A software renderer on its own surface (1280 x 720 unless told; another size shows the
    // logical 1280 x 720 scaled, as a window of that size would); needs no video subsystem and no
    // display. Null only when SDL cannot make a surface or a software renderer.
    static std::unique_ptr<SdlRenderer> CreateOffscreen(const std::string& fontPath, int width = 1280,
                                                        int height = 720);

    void Draw(const Node& root, Color clear) override;
    void Present() override;
    std::optional<PixelData> Capture() override;
    Vec2 MeasureText(const TextPart& text, float wrapWidth) override;
    // The glyphs start again and, after the next frame, the textures it did not draw go: the
    // lobby's pictures and text do not stay in memory through a game at the table.
    void SceneChanged() override {
        sceneChanged_ = true;
        redrawAll_ = true;
        hovered_ = nullptr;
    }

    SDL_Renderer* Handle() const { return renderer_; }
    // Redraws only what changed (on by default). Off, every frame is drawn whole.
    void SetDirtyRects(bool on);
    // The next frame is drawn whole, e.g. after something else drew into the output.
    void InvalidateAll() { redrawAll_ = true; }
    // The logical area the last Draw cleared and drew (1280 x 720 for a whole frame), and its
    // rectangles (empty for a whole frame): for tests and benchmarks.
    float LastDrawnArea() const { return lastArea_; }
    const std::vector<SDL_Rect>& LastDirtyRects() const { return dirty_; }
    // Every texture this renderer has made so far (pictures, atlas pages, discs): for tests.
    int TexturesCreated() const { return textures_.Created(); }
    // Forgets every texture and glyph, e.g. after SDL_RENDER_DEVICE_RESET lost them.
    void ClearCaches();
    // The button under the mouse: its pictures and theirs below it drawn in a light tint (null:
    // none). Only compared with the nodes drawn, never read.
    void SetHovered(const Node* node) { hovered_ = node; }
    const Node* Hovered() const { return hovered_; }
    // Whether frames are drawn into the canvas (accelerated, dirty rectangles on): for tests.
    bool DrawsOnCanvas() const { return canvas_ != nullptr; }

private:
    // The colour a part is drawn in: its own, faded by the opacity groups above, greyed when the
    // button it belongs to cannot be pressed.
    static SDL_Color Shade(Color c, float alpha, bool dim);

    // What one node draws this frame, in drawing order; box and print come from its trace.
    struct Item {
        const Node* node;
        Affine toScreen;
        float alpha;
        bool dim;
        SDL_Rect box{0, 0, 0, 0};  // logical units, grown by a margin; empty when nothing is drawn
        std::uint64_t print = 0;
    };

    bool SyncScale();  // true when the output scale changed
    // Accelerated: makes (or remakes, at a new output size) the canvas and draws into it; false
    // when the frame goes straight to the output.
    bool BeginCanvas();
    void ReleaseCanvas();
    void Collect(const Node& node, const Affine& world, float alpha, bool dim);
    void DrawItem(Item& item, const Node* before);  // draws (or measures) and traces it
    void DrawWhole(Color clear, bool traced);
    void DrawDirty(Color clear);
    void FindDirty();
    void DrawNodeParts(const Node& node, const Affine& toScreen, float alpha, bool dim);
    void DrawImage(const Node& node, const ImagePart& image, const Affine& toScreen, float alpha, bool dim);
    void DrawRadial(SDL_Texture* texture, const Affine& toScreen, float hw, float hh, float amount,
                    const Rect& uvBox, SDL_Color color);
    void DrawRoundedRect(const Affine& toScreen, Rect localYUp, float radius, SDL_Color color);
    void DrawDisc(const Affine& toScreen, Vec2 centre, float radius, SDL_Color color);
    void DrawRoundedOutline(const Affine& toScreen, Rect localYUp, float radius, float width,
                            SDL_Color color);
    void DrawSegment(const Affine& toScreen, Vec2 a, Vec2 b, float thickness, SDL_Color color);
    void DrawParticles(const ParticlePart& particles, const Affine& toScreen, float alpha, bool dim);
    // The controls (sdl_widgets.cpp), in the colours of their parts.
    void DrawSlider(const Node& node, const SliderPart& slider, const Affine& toScreen, float alpha,
                    bool dim);
    void DrawToggle(const Node& node, const TogglePart& toggle, const Affine& toScreen, float alpha,
                    bool dim);
    void DrawTextInput(const Node& node, const TextInputPart& input, const Affine& toScreen, float alpha,
                       bool dim);
    // Lays `text` out in the local rectangle (y up) and draws it; returns the pen's end in local
    // units (for the caret).
    Vec2 DrawText(const Affine& toScreen, Rect localYUp, const TextPart& style, const std::string& text,
                  Color color, bool shadow, bool wrap);
    static int TurnOf(const Affine& glyphPixelsToScreen, float scale);
    void DrawTurnedLine(TextRenderer::Face& face, const TextRenderer::Layout& layout, size_t begin,
                        size_t end, const Affine& glyphPixelsToScreen, int turn, SDL_Color color,
                        bool shadow);

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* ownedSurface_ = nullptr;  // offscreen only
    SDL_Renderer* ownedRenderer_ = nullptr;
    bool offscreen_ = false;
    bool software_ = false;  // SDL's own rasteriser: stretching is its dearest operation
    float scale_ = 1;        // output pixels per logical unit
    bool drawing_ = false;

    bool dirtyRects_ = true;
    bool redrawAll_ = true;
    bool sceneChanged_ = false;
    Color lastClear_;
    int outputW_ = 0, outputH_ = 0;
    float lastArea_ = 0;
    std::vector<Item> items_, shown_;  // this frame's and the previous frame's
    std::unordered_map<const Node*, size_t> shownAt_;
    struct Blit {
        SDL_Rect box;  // like an item's
        bool alongX, alongY;
    };
    std::vector<Blit> stretched_;  // this frame's stretched blits (see DrawBatch::Stretched)
    std::vector<SDL_Rect> dirty_;
    SDL_Texture* canvas_ = nullptr;  // accelerated only, see above
    const Node* hovered_ = nullptr;
    int canvasW_ = 0, canvasH_ = 0;
    bool canvasFailed_ = false;  // no render targets: whole frames, as before

    // Declared in the order they depend on each other: the batch is flushed by the cache, the
    // glyph atlas makes its pages in the cache.
    DrawBatch batch_;
    TextureCache textures_;
    TextRenderer text_;
    TextRenderer::Layout layout_;  // scratch, reused every text
};

}  // namespace fh
