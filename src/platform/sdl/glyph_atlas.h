#pragma once
#include <memory>
#include <vector>

#include <SDL2/SDL.h>

namespace fh {

class TextureCache;

// The glyphs of every font size and weight, shelf-packed into shared 512 x 512 pages of
// transparent white; each glyph keeps a transparent texel around it so that its neighbours never
// bleed into it when it is sampled between pixels.
class GlyphAtlas {
public:
    static constexpr int kPageSize = 512;  // 1 MB: a scene's text fills one or two
    static constexpr size_t kMaxPages = 24;

    explicit GlyphAtlas(TextureCache& textures) : textures_(textures) {}
    ~GlyphAtlas() { Clear(); }
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // A place for a w x h bitmap; false when it is too large or no page can be made.
    bool Allocate(int w, int h, int& page, SDL_Rect& at);
    SDL_Texture* Page(int page) const { return pages_[size_t(page)]->texture; }
    // So many different glyphs came by that the atlas grew past its bound.
    bool Full() const { return pages_.size() > kMaxPages; }
    void Clear();

private:
    struct AtlasPage {
        struct Shelf {
            int y, height, x;
        };
        SDL_Texture* texture = nullptr;
        std::vector<Shelf> shelves;
        int nextY = 0;
    };
    TextureCache& textures_;
    std::vector<std::unique_ptr<AtlasPage>> pages_;
};

}  // namespace fh
