#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/renderer.h"

struct FT_FaceRec_;
struct FT_GlyphSlotRec_;

namespace fh {

// Draws the node tree with SDL_RenderGeometry: every part becomes textured or coloured triangles
// under the node's world matrix, so rotation, scale and the x/y tilt all apply.
//
// Caches (none is rebuilt per frame once warm): one texture per picture's pixel buffer, one glyph
// atlas shared by every font size and weight (each glyph rendered once in white and tinted per
// draw, a blurred copy beside it for the shadow), and one disc texture per corner radius.
//
// Text is rasterised at the size it has on the output (logical size times the renderer's scale),
// so it stays crisp in a large window; a window resize that changes the scale drops the glyphs.
//
// A node with a text input shows its box (a white one unless the node has an image for it), its
// text or the dim placeholder in the size and weight of the node's text part (whose own text is
// then not drawn; its colour too when the node brings its own box), and the caret while focused.
//
// Capture() reads the whole output and scales the 1280 x 720 logical area to exactly that size
// (box filter when the window is larger, bilinear when smaller); offscreen it is a plain copy.
//
// With SDL's software renderer (offscreen, or a window without a graphics device), an upright
// picture drawn at another size than its own is drawn from a copy stretched once to that size.
class SdlRenderer final : public Renderer {
public:
    // `renderer` is borrowed (a window's renderer with SDL_RenderSetLogicalSize(1280, 720), or a
    // software renderer on a 1280 x 720 surface). The bold face is looked up beside `fontPath`
    // (DejaVuSans.ttf -> DejaVuSans-Bold.ttf) unless `boldFontPath` names it; without it the
    // regular face is emboldened. A font that cannot be read is a warning; texts then draw nothing.
    SdlRenderer(SDL_Renderer* renderer, std::string fontPath, std::string boldFontPath = {});
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // A software renderer on its own 1280 x 720 surface; needs no video subsystem and no display.
    // Null only when SDL cannot make a surface or a software renderer.
    static std::unique_ptr<SdlRenderer> CreateOffscreen(const std::string& fontPath);

    void Draw(const Node& root, Color clear) override;
    void Present() override;
    std::optional<PixelData> Capture() override;
    Vec2 MeasureText(const TextPart& text, float wrapWidth) override;

    SDL_Renderer* Handle() const { return renderer_; }
    // Every texture this renderer has made so far (pictures, atlas pages, discs): for tests.
    int TexturesCreated() const { return texturesCreated_; }
    // Forgets every texture and glyph, e.g. after SDL_RENDER_DEVICE_RESET lost them.
    void ClearCaches();

private:
    struct Glyph;
    struct FontFile;
    struct Face;
    struct AtlasPage;
    struct PictureTexture;
    struct TextLayout;

    // One draw call's worth of triangles on one texture (null: untextured).
    void Push(SDL_Texture* texture, const SDL_Vertex* vertices, int count, const int* indices,
              int indexCount);
    void PushQuad(SDL_Texture* texture, const Affine& toScreen, const Vec2 local[4], const Vec2 uv[4],
                  SDL_Color color);
    void PushRect(SDL_Texture* texture, const Affine& toScreen, Rect localYUp, Rect uv, SDL_Color color);
    void Flush();

    void SyncScale();
    void DrawSubtree(const Node& node, const Affine& world, float alpha, bool dim);
    void DrawNodeParts(const Node& node, const Affine& toScreen, float alpha, bool dim);
    void DrawImage(const Node& node, const ImagePart& image, const Affine& toScreen, float alpha, bool dim);
    void DrawRadial(SDL_Texture* texture, const Affine& toScreen, float hw, float hh, float amount,
                    const Rect& uvBox, SDL_Color color);
    void DrawRoundedRect(const Affine& toScreen, Rect localYUp, float radius, SDL_Color color);
    void DrawDisc(const Affine& toScreen, Vec2 centre, float radius, SDL_Color color);
    void DrawSegment(const Affine& toScreen, Vec2 a, Vec2 b, float thickness, SDL_Color color);
    void DrawSlider(const Node& node, const SliderPart& slider, const Affine& toScreen, float alpha,
                    bool dim);
    void DrawToggle(const Node& node, const TogglePart& toggle, const Affine& toScreen, float alpha,
                    bool dim);
    void DrawTextInput(const Node& node, const TextInputPart& input, const Affine& toScreen, float alpha,
                       bool dim);
    void DrawParticles(const ParticlePart& particles, const Affine& toScreen, float alpha, bool dim);
    // Lays `text` out in the local rectangle (y up) and draws it; returns the pen's end in local
    // units (for the caret).
    Vec2 DrawText(const Affine& toScreen, Rect localYUp, const TextPart& style, const std::string& text,
                  Color color, bool shadow, bool wrap);

    Face* GetFace(float logicalSize, bool bold);
    ::FT_FaceRec_* OpenFontFile(FontFile& file, const std::string& path);
    void ClearFaces();
    const Glyph* GetGlyph(Face& face, char32_t codepoint);
    void RasteriseGlyph(const Face& face, const FT_GlyphSlotRec_& slot, Glyph& glyph);
    static int Kerning(const Face& face, char32_t left, char32_t right);
    bool Allocate(int w, int h, int& page, SDL_Rect& at);
    void Layout(Face& face, const std::string& text, int wrapPixels, TextLayout& out);
    SDL_Texture* PictureTextureFor(const Picture& picture);
    void DestroyPictureTexture(SDL_Texture* texture);
    SDL_Texture* ScaledCopy(SDL_Texture* source, int w, int h);
    struct ScaledKey;
    struct ScaledEntry;
    void DropScaledCopies(const std::function<bool(const ScaledKey&, const ScaledEntry&)>& drop);
    void EvictUnusedScaledCopies();
    SDL_Texture* DiscTexture(int radiusPixels);
    SDL_Texture* CreateTexture(int w, int h, const std::uint32_t* argb);
    // Its pixels from `rows(y, count, argb)`, which writes rows y .. y + count - 1.
    SDL_Texture* CreateTexture(int w, int h, const std::function<void(int, int, std::uint32_t*)>& rows);
    void EvictUnusedPictures();

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* ownedSurface_ = nullptr;  // offscreen only
    SDL_Renderer* ownedRenderer_ = nullptr;
    bool offscreen_ = false;
    bool software_ = false;     // SDL's own rasteriser: stretching is its dearest operation
    void* freetype_ = nullptr;  // FT_Library; null when FreeType did not start

    std::string regularFont_, boldFont_;  // font files, empty when unreadable
    std::unique_ptr<FontFile> regularFile_, boldFile_;
    bool boldIsFaux_ = false;
    bool fontWarned_ = false;

    float scale_ = 1;  // output pixels per logical unit
    bool drawing_ = false;
    std::uint64_t frame_ = 0;
    int texturesCreated_ = 0;

    std::unordered_map<int, std::unique_ptr<Face>> faces_;
    std::vector<std::unique_ptr<AtlasPage>> pages_;
    std::unordered_map<const PixelData*, PictureTexture> pictures_;
    std::unordered_map<int, SDL_Texture*> discs_;
    std::unique_ptr<TextLayout> layout_;  // scratch, reused every text

    std::unordered_set<SDL_Texture*> opaqueTextures_;  // pictures without a transparent pixel

    // Software only: pictures already stretched to the pixel size they are drawn at, so that a
    // redraw copies them 1:1 instead of stretching them again, through a temporary surface, every
    // frame. A copy lives while it is drawn in consecutive frames.
    struct ScaledKey {
        SDL_Texture* source;
        int w, h;
        bool operator==(const ScaledKey&) const = default;
    };
    struct ScaledKeyHash {
        size_t operator()(const ScaledKey& k) const {
            return std::hash<const void*>()(k.source) ^ (size_t(k.w) << 20) ^ size_t(k.h);
        }
    };
    struct ScaledEntry {
        SDL_Texture* texture = nullptr;
        std::uint64_t lastFrame = 0;
    };
    std::unordered_map<ScaledKey, ScaledEntry, ScaledKeyHash> scaled_;

    SDL_Texture* batchTexture_ = nullptr;
    bool batchOpaque_ = false;
    std::vector<std::uint32_t> upload_;  // see CreateTexture
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace fh
