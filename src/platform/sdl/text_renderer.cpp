/*
 * Turns UTF-8 text into positioned glyphs, using FreeType for the outlines and an atlas of
 * textures for the pixels. A text's logical size times the output scale selects a cached face in
 * whole pixels, and that face caches its glyphs and kerning as layout asks for them. Faces of
 * different sizes share one FreeType face per font file, so the right size must be activated
 * before glyphs are loaded or kerning is read. Changing the scale or clearing drops faces and
 * atlas together, and glyph pointers from earlier layouts must not be used afterwards. Without a
 * usable font, measuring falls back to an estimate.
 */
#include "platform/sdl/text_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/log.h"

namespace fh {

namespace {

// Upper limit for a face's pixel size; larger requests get the face of this size.
constexpr int kMaxFontPixels = 256;

// Decodes UTF-8; a malformed sequence becomes U+FFFD and decoding goes on after its first byte.
void DecodeUtf8(const std::string& s, std::vector<char32_t>& out) {
    // A sequence counts only if its continuation bytes are there and the value needs that length:
    // E2 82 AC gives U+20AC, while the overlong C0 80 gives two U+FFFD, one for each byte.
    // Surrogates and values above U+10FFFF are refused as well.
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

// A regular file that opens and holds something: a FIFO or a device at the path would block the
// open, or never end.
bool Readable(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    return in && in.peek() != std::ifstream::traits_type::eof();
}

// "fonts/Sans.ttf" becomes "fonts/Sans-Bold.ttf". A dot before the last slash belongs to a
// directory, so "a.b/Sans" becomes "a.b/Sans-Bold".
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
        // Rows go from `a` to `tmp` and columns from `tmp` back to `a`, so every pass ends with
        // its result in `a`.
        for (int y = 0; y < h; ++y)
            BoxPass(&a[std::size_t(y) * w], &tmp[std::size_t(y) * w], w, 1, radius, inv);
        for (int x = 0; x < w; ++x) BoxPass(&tmp[std::size_t(x)], &a[std::size_t(x)], h, w, radius, inv);
    }
}

}  // namespace

// One font file, opened at its first text; its sizes are FreeType size objects of this face.
struct TextRenderer::FontFile {
    FT_Face face = nullptr;
    // Set at the first attempt, so a font that fails to open is not tried again for every text.
    bool tried = false;
    ~FontFile() {
        if (face) FT_Done_Face(face);  // frees its sizes too
    }
};

// Failures here only switch text off: GetFace then returns null and Measure estimates. The font
// files are checked but not opened yet.
TextRenderer::TextRenderer(TextureCache& textures, const std::string& fontPath, std::string boldFontPath)
    : atlas_(textures), regularFile_(std::make_unique<FontFile>()), boldFile_(std::make_unique<FontFile>()) {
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
    // Without a bold file, given or found beside the regular one, bold text uses the regular
    // outlines thickened by FreeType.
    if (boldFontPath.empty()) boldFontPath = BoldBeside(fontPath);
    if (Readable(boldFontPath))
        boldFont_ = boldFontPath;
    else
        boldIsFaux_ = true;
}

// The order matters: sizes belong to their font face and faces to the library. Closing a parent
// first would free its children, and releasing them afterwards would free them twice.
TextRenderer::~TextRenderer() {
    Clear();
    regularFile_.reset();
    boldFile_.reset();
    if (freetype_) FT_Done_FreeType(static_cast<FT_Library>(freetype_));
}

void TextRenderer::Clear() {
    ClearFaces();
    atlas_.Clear();
}

bool TextRenderer::SetScale(float scale) {
    // A full atlas forces a fresh start even at an unchanged scale. True tells the caller that all
    // cached faces and glyphs are gone.
    if (std::fabs(scale - scale_) <= 1e-4f && !atlas_.Full()) return false;
    Clear();
    scale_ = scale;
    return true;
}

FT_Face TextRenderer::OpenFontFile(FontFile& file, const std::string& path) {
    if (!file.tried) {
        file.tried = true;
        FT_Face face = nullptr;
        // Checked again at the opening: the file may have been replaced since start-up.
        if (Readable(path) && FT_New_Face(static_cast<FT_Library>(freetype_), path.c_str(), 0, &face) == 0 &&
            face && FT_IS_SCALABLE(face)) {
            file.face = face;
        } else {
            // A face can open and still be refused for having no scalable outlines, so it is
            // closed here.
            if (face) FT_Done_Face(face);
            if (!fontWarned_) LogWarning("cannot open the font " + path);
            fontWarned_ = true;
        }
    }
    return file.face;
}

void TextRenderer::ClearFaces() {
    // The sizes are released while their font file's face is still open; the files themselves stay
    // open for the next GetFace.
    for (auto& [key, face] : faces_)
        if (face->size) FT_Done_Size(face->size);
    faces_.clear();
}

TextRenderer::Face* TextRenderer::GetFace(float logicalSize, bool bold) {
    if (!freetype_ || regularFont_.empty()) return nullptr;
    // Rounding an infinity or NaN to an integer has no defined result.
    if (!std::isfinite(logicalSize)) return nullptr;
    int pixels = std::clamp(int(std::lround(logicalSize * scale_)), 1, kMaxFontPixels);
    // Size and weight share one key: size 12 at scale 1.5 is 18 pixels, so regular is 36 and bold
    // 37. Logical sizes that round to the same pixels share a face.
    int key = pixels * 2 + (bold ? 1 : 0);
    if (auto it = faces_.find(key); it != faces_.end()) return it->second.get();

    const bool ownBold = bold && !boldIsFaux_;
    FT_Face file = ownBold ? OpenFontFile(*boldFile_, boldFont_) : OpenFontFile(*regularFile_, regularFont_);
    FT_Size size = nullptr;
    if (!file || FT_New_Size(file, &size) != 0) return nullptr;
    // FT_Set_Pixel_Sizes changes the active size of the font face, so the new size object has to
    // be activated first, or another Face's size would be altered.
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
    // The ascender is rounded up and the descender, which is negative, down, so no part is cut
    // off: 928 (14.5 pixels) becomes 15 and -230 becomes -4, giving a height of 19.
    face->ascent = int((m.ascender + 63) >> 6);
    face->height = face->ascent - int(m.descender >> 6);
    // Lines are at least one height apart, even if the font asks for less.
    face->lineSkip = std::max(int((m.height + 63) >> 6), face->height);
    // The shadow grows with the text: 18 pixels give an offset of 1 and a blur of 2, 36 pixels
    // give 2 and 3.
    face->shadowOffset = std::max(1, int(std::lround(pixels / 18.f)));
    face->shadowBlur = std::max(1, int(std::lround(pixels / 11.f)));
    Face* result = face.get();
    faces_[key] = std::move(face);
    return result;
}

// Returns the cached glyph or makes it, with code points below 256 in a directly indexed table. A
// glyph that fails to load is cached too, so it is not retried. LayOut holds these pointers while
// it fetches more glyphs, so cached glyphs must keep their addresses.
const TextRenderer::Glyph* TextRenderer::GetGlyph(Face& face, char32_t cp) {
    if (cp < 256) {
        if (face.latin[cp]) return face.latin[cp].get();
    } else if (auto it = face.others.find(cp); it != face.others.end()) {
        return &it->second;
    }
    Glyph g;
    FT_Activate_Size(face.size);
    FT_GlyphSlot slot = face.file->glyph;
    // Spaces, control characters and the no-break space have an advance but nothing to rasterise.
    const bool inked = cp > 0x20 && cp != 0xA0;
    if (FT_Load_Char(face.file, FT_ULong(cp), FT_LOAD_DEFAULT) == 0) {
        if (face.emboldened) FT_GlyphSlot_Embolden(slot);
        // Rounds 26.6 fixed point to the nearest pixel: 730 (11.4) gives 11 and 736 (11.5) gives
        // 12. It is read after emboldening, which can widen the advance.
        g.advance = int((slot->advance.x + 32) >> 6);
        if (inked && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) RasteriseGlyph(face, *slot, g);
    }
    if (cp < 256) {
        face.latin[cp] = std::make_unique<Glyph>(g);
        return face.latin[cp].get();
    }
    return &face.others.emplace(cp, g).first->second;
}

// Rasterises the outline already rotated, by turn / kTurnSteps of a full circle, instead of
// rotating finished pixels. The cache key holds the turn above the code point.
const TextRenderer::Glyph* TextRenderer::TurnedGlyph(Face& face, char32_t cp, int turn) {
    const std::uint64_t key = std::uint64_t(turn) << 32 | cp;
    if (auto it = face.turned.find(key); it != face.turned.end()) return &it->second;
    Glyph g;
    FT_Activate_Size(face.size);
    const double radians = double(turn) / kTurnSteps * 2 * 3.14159265358979323846;
    const auto fixed = [](double v) { return FT_Fixed(std::lround(v * 65536)); };
    // FreeType wants the matrix as xx, xy, yx, yy in 16.16 fixed point, where 65536 is 1; a
    // quarter turn is 0, -65536, 65536, 0.
    FT_Matrix turning{fixed(std::cos(radians)), fixed(-std::sin(radians)), fixed(std::sin(radians)),
                      fixed(std::cos(radians))};
    FT_Set_Transform(face.file, &turning, nullptr);
    FT_GlyphSlot slot = face.file->glyph;
    const bool inked = cp > 0x20 && cp != 0xA0;
    if (FT_Load_Char(face.file, FT_ULong(cp), FT_LOAD_DEFAULT) == 0) {
        if (face.emboldened) FT_GlyphSlot_Embolden(slot);
        if (inked && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) RasteriseGlyph(face, *slot, g);
    }
    FT_Set_Transform(face.file, nullptr, nullptr);  // the face is shared with the upright glyphs
    // The slot's own advance has been rotated, so its x part is not the distance along the
    // baseline; the upright glyph supplies that. This call may overwrite the shared slot, so it
    // comes after rasterising and after the transform is reset.
    if (const Glyph* upright = GetGlyph(face, cp)) g.advance = upright->advance;
    return &face.turned.emplace(key, g).first->second;
}

// Puts the rendered bitmap and its soft shadow in the atlas.
void TextRenderer::RasteriseGlyph(const Face& face, const FT_GlyphSlotRec_& slot, Glyph& g) {
    const FT_Bitmap& bitmap = slot.bitmap;
    // Without pixels the glyph gets no place in the atlas and keeps just its advance.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) return;
    const int w = int(bitmap.width), h = int(bitmap.rows);
    auto alphaAt = [&](int x, int y) { return bitmap.buffer[std::ptrdiff_t(y) * bitmap.pitch + x]; };
    std::vector<std::uint32_t> ink(size_t(w) * h);
    // The texels are white with the coverage as alpha, which leaves the text colour to the
    // drawing. Source rows are found by the bitmap's pitch, which may differ from its width.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ink[size_t(y) * w + x] = std::uint32_t(alphaAt(x, y)) << 24 | 0xFFFFFF;
    if (atlas_.Allocate(w, h, g.page, g.src)) {
        SDL_UpdateTexture(atlas_.Page(g.page), &g.src, ink.data(), w * 4);
        g.ink = true;
        g.ox = slot.bitmap_left;
        // bitmap_top counts upwards from the baseline, while oy counts down from the top of the
        // line: an ascent of 15 and a top of 11 give 4.
        g.oy = face.ascent - slot.bitmap_top;
    }
    // The shadow: the same shape, spread and softened.
    int r = face.shadowBlur;
    // Room for the blur on every side: a 10 x 12 glyph with a blur of 2 needs 14 x 16. The
    // shadow's offsets are moved back by the same radius so that it stays centred on the ink.
    int sw = w + 2 * r, sh = h + 2 * r;
    std::vector<float> soft(size_t(sw) * sh, 0.f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) soft[size_t(y + r) * sw + x + r] = alphaAt(x, y) / 255.f;
    BlurAlpha(soft, sw, sh, r);
    std::vector<std::uint32_t> shadow(soft.size());
    // The gain makes up for the blur thinning the shape: 0.5 becomes 0.8, or alpha 204, and from
    // 0.625 upwards the shadow is opaque.
    for (size_t i = 0; i < soft.size(); ++i)
        shadow[i] = std::uint32_t(std::clamp(soft[i] * 1.6f, 0.f, 1.f) * 255.f + 0.5f) << 24 | 0xFFFFFF;
    if (atlas_.Allocate(sw, sh, g.shadowPage, g.shadowSrc)) {
        SDL_UpdateTexture(atlas_.Page(g.shadowPage), &g.shadowSrc, shadow.data(), sw * 4);
        g.shadowInk = true;
        g.sox = g.ox - r;
        g.soy = g.oy - r;
    }
}

// Whole pixels to add between two characters, negative to pull them together. The result depends
// on the active size; LayOut caches it per pair in the face.
int TextRenderer::Kerning(const Face& face, char32_t left, char32_t right) {
    if (!FT_HAS_KERNING(face.file)) return 0;
    FT_Activate_Size(face.size);
    FT_Vector delta{};
    FT_Get_Kerning(face.file, FT_Get_Char_Index(face.file, FT_ULong(left)),
                   FT_Get_Char_Index(face.file, FT_ULong(right)), FT_KERNING_DEFAULT, &delta);
    return int(delta.x >> 6);
}

// Breaks text greedily into lines, recording a glyph and pen position per code point and a
// half-open index range per line. A wrap of 0 breaks at newlines alone. Entries for newlines keep
// a null glyph, so readers of the layout must check for it.
void TextRenderer::LayOut(Face& face, const std::string& text, int wrap, Layout& out) {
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
        // Reads lineStart by reference, so a line has to be closed before lineStart moves on.
        out.lines.push_back({lineStart, end, width});
        out.width = std::max(out.width, width);
    };
    while (i < n) {
        char32_t cp = out.codepoints[i];
        if (cp == '\n') {
            endLine(i, inkEnd);
            // The newline belongs to neither line, and kerning does not reach across it.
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
        // Spaces may run past the edge without wrapping. Requiring ink on the line lets a glyph
        // wider than the limit be placed anyway; otherwise the loop would break before it forever.
        if (wrap > 0 && cp != ' ' && x + g->advance > wrap && inkEnd > 0) {
            if (lastBreak > lineStart) {
                // Back to the start of the word that does not fit.
                size_t end = lastBreak;
                // With advances of 10, no kerning and a wrap of 50, "abc defg" overflows at "e".
                // The line ends after the space with width 30, and layout resumes at "d" with the
                // pen at 0.
                int width = 0;
                for (size_t k = lineStart; k < end; ++k)
                    if (out.codepoints[k] != ' ' && out.glyphs[k])
                        width = std::max(width, out.pen[k] + out.glyphs[k]->advance);
                endLine(end, width);
                i = end;
            } else {
                // A single word longer than the line is split before the character that does not
                // fit.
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
            // Only visible characters move inkEnd, so trailing spaces do not count towards a
            // line's width and do not shift aligned text.
            inkEnd = pen;
        }
        previous = cp;
        ++i;
    }
    // Always closes the last line, so even an empty text has one line and Measure gives it a
    // height.
    endLine(n, inkEnd);
}

Vec2 TextRenderer::Measure(const TextPart& text, float wrapWidth) {
    Face* face = GetFace(text.size, text.bold);
    if (!face) {
        // The estimate takes 0.55 of the size per code point on a single line: "Hello" at size 20
        // gives 55 x 24.
        std::vector<char32_t> cps;
        DecodeUtf8(text.text, cps);
        return {float(cps.size()) * text.size * 0.55f, text.size * 1.2f};
    }
    Layout layout;
    // Rounded down so lines stay within the asked width, but kept at 1 or more, because 0 would
    // turn wrapping off.
    int wrapPixels = wrapWidth > 0 ? std::max(1, int(std::floor(wrapWidth * scale_))) : 0;
    LayOut(*face, text.text, wrapPixels, layout);
    int lines = int(layout.lines.size());
    // The last line counts its height rather than the line skip: three lines with a skip of 22 and
    // a height of 19 take 63 pixels, which is 42 units at scale 1.5.
    return {float(layout.width) / scale_, float((lines - 1) * face->lineSkip + face->height) / scale_};
}

}  // namespace fh
