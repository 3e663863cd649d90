#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "canvas.h"

typedef struct _TTF_Font TTF_Font;

namespace assets {

// Coverage of ink, cropped tight to what was drawn.
struct Mask {
    int width = 0, height = 0;
    std::vector<float> alpha;

    float At(int x, int y) const { return alpha[std::size_t(y) * width + x]; }
};

// The DejaVu faces the pictures use.
enum class Face { Sans, SansBold, CondensedBold, SerifBold };

class Fonts {
public:
    explicit Fonts(std::string folder) : folder_(std::move(folder)) {}
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // Every font opened, or the first one that could not be.
    bool Check(std::string& missing);
    // The text's ink at a point size.
    Mask Render(Face face, int size, const std::string& utf8);
    // The point size at which the ink of `reference` is `height` pixels tall.
    int SizeForHeight(Face face, float height, const std::string& reference);
    // The text rendered so that its own ink is `height` pixels tall.
    Mask RenderHeight(Face face, float height, const std::string& utf8);

private:
    TTF_Font* Open(Face face, int size);

    std::string folder_;
    std::map<std::pair<Face, int>, TTF_Font*> open_;
};

Mask Rotate180(const Mask& mask);
Mask Dilate(const Mask& mask, int radius);  // grows the ink by radius pixels, for outlines
Mask Resize(const Mask& mask, int width, int height);
// Glyphs side by side with a fixed gap of ink between them (tighter than the font's own spacing).
Mask Join(const std::vector<Mask>& parts, int gap);

// Draws the mask with its top-left corner at (x, y).
void DrawMask(Canvas& canvas, const Mask& mask, float x, float y, Color color);
void DrawMask(Canvas& canvas, const Mask& mask, float x, float y, const Paint& paint);
// The same, centred on (cx, cy).
void DrawMaskCentred(Canvas& canvas, const Mask& mask, float cx, float cy, Color color);

}  // namespace assets
