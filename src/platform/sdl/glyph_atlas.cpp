/*
 * Finds room for glyph bitmaps by first fit: through the pages in order, on an existing shelf if
 * one suits, else on a new shelf below the last. Space is given back only by Clear, which destroys
 * the textures and makes earlier page indices invalid.
 */
#include "platform/sdl/glyph_atlas.h"

#include <algorithm>
#include <cstdint>

#include "platform/sdl/texture_cache.h"

namespace fh {

void GlyphAtlas::Clear() {
    for (auto& page : pages_)
        if (page->texture) SDL_DestroyTexture(page->texture);
    pages_.clear();
}

bool GlyphAtlas::Allocate(int w, int h, int& pageIndex, SDL_Rect& at) {
    int need = w + 2, needH = h + 2;
    if (need > kPageSize || needH > kPageSize) return false;
    for (size_t p = 0; p <= pages_.size(); ++p) {
        // Reached when no existing page had room; the new page is then searched like the others.
        if (p == pages_.size()) {
            auto page = std::make_unique<AtlasPage>();
            page->texture =
                textures_.CreateTexture(kPageSize, kPageSize, [](int, int count, std::uint32_t* argb) {
                    std::fill_n(argb, std::size_t(count) * kPageSize, 0x00FFFFFFu);  // transparent white
                });
            if (!page->texture) return false;
            pages_.push_back(std::move(page));
        }
        AtlasPage& page = *pages_[p];
        for (auto& shelf : page.shelves) {
            // A shelf must be filled to at least three quarters of its height: one of 16 takes
            // needH 12 to 16, while 11 goes elsewhere.
            if (needH <= shelf.height && needH * 4 >= shelf.height * 3 && shelf.x + need <= kPageSize) {
                at = {shelf.x + 1, shelf.y + 1, w, h};
                shelf.x += need;
                pageIndex = int(p);
                return true;
            }
        }
        if (page.nextY + needH <= kPageSize) {
            page.shelves.push_back({page.nextY, needH, need});
            at = {1, page.nextY + 1, w, h};
            page.nextY += needH;
            pageIndex = int(p);
            return true;
        }
    }
    return false;
}

}  // namespace fh
