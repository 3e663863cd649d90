#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/geometry.h"
#include "platform/node.h"
#include "platform/sdl/glyph_atlas.h"

struct FT_FaceRec_;
struct FT_SizeRec_;
struct FT_GlyphSlotRec_;

namespace fh {

class TextureCache;

// Text on FreeType: the font files, one face per pixel size and weight, each glyph rasterised
// once in white into the atlas (with a blurred copy beside it for the shadow), the layout of a
// text into lines, and its measure. Drawing the laid-out glyphs is the renderer's.
//
// Sizes are output pixels: a logical size times the scale of the output, so text stays crisp in
// a large window. A new scale drops every face and glyph.
class TextRenderer {
public:
    struct Glyph {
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

    // A font file at one pixel size (and weight).
    struct Face {
        FT_FaceRec_* file = nullptr;
        FT_SizeRec_* size = nullptr;
        bool emboldened = false;  // no bold file: the regular outlines are thickened
        int pixels = 0;
        int ascent = 0;
        int height = 0, lineSkip = 0;
        int shadowOffset = 1, shadowBlur = 1;
        std::array<std::unique_ptr<Glyph>, 256> latin;
        std::unordered_map<char32_t, Glyph> others;
        std::unordered_map<std::uint64_t, int> kerning;
        // Glyphs outlined already turned, by turn and code point (TurnedGlyph).
        std::unordered_map<std::uint64_t, Glyph> turned;
    };

    // Eighths of a degree, counterclockwise: the steps a turned text is outlined at.
    static constexpr int kTurnSteps = 360 * 8;

    struct Layout {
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

    // The bold face is looked up beside `fontPath` (DejaVuSans.ttf -> DejaVuSans-Bold.ttf) unless
    // `boldFontPath` names it; without it the regular face is emboldened. A font that cannot be
    // read is a warning; texts then have no face.
    TextRenderer(TextureCache& textures, const std::string& fontPath, std::string boldFontPath);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    float Scale() const { return scale_; }
    // Output pixels per logical unit; a change, or an overfull atlas, starts the glyphs again.
    // True when it did.
    bool SetScale(float scale);
    // Forgets every face and glyph.
    void Clear();

    // Null without a usable font.
    Face* GetFace(float logicalSize, bool bold);
    // Greedy lines: break at spaces, inside a word only when the word alone is too wide, and at
    // '\n'. `wrapPixels` 0 does not wrap.
    void LayOut(Face& face, const std::string& text, int wrapPixels, Layout& out);
    // Width and height in logical units (wrapped at wrapWidth when > 0).
    Vec2 Measure(const TextPart& text, float wrapWidth);
    SDL_Texture* Page(int page) const { return atlas_.Page(page); }
    // The glyph rasterised from its outline turned by `turn` steps (0 < turn < kTurnSteps): a
    // turned text drawn from upright bitmaps would be resampled on the way and lose its thin
    // strokes. Its bitmap is upright in output pixels; ox, and ascent - oy, place its top-left
    // from the turned pen (x right, y up). Its advance is the upright one.
    const Glyph* TurnedGlyph(Face& face, char32_t codepoint, int turn);

private:
    struct FontFile;
    FT_FaceRec_* OpenFontFile(FontFile& file, const std::string& path);
    void ClearFaces();
    const Glyph* GetGlyph(Face& face, char32_t codepoint);
    void RasteriseGlyph(const Face& face, const FT_GlyphSlotRec_& slot, Glyph& glyph);
    static int Kerning(const Face& face, char32_t left, char32_t right);

    GlyphAtlas atlas_;
    void* freetype_ = nullptr;            // FT_Library; null when FreeType did not start
    std::string regularFont_, boldFont_;  // font files, empty when unreadable
    std::unique_ptr<FontFile> regularFile_, boldFile_;
    bool boldIsFaux_ = false;
    bool fontWarned_ = false;
    float scale_ = 1;
    std::unordered_map<int, std::unique_ptr<Face>> faces_;
};

}  // namespace fh
