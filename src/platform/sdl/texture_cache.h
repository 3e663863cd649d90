#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/picture.h"

namespace fh {

// Every texture the SDL renderer draws from, and the one place they are made: one per picture's
// pixel buffer (given back when unseen for a while), stretched copies of pictures for SDL's
// software renderer, one white disc per radius, and the band buffer uploads go through.
class TextureCache {
public:
    static constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;
    static constexpr int kMaxDiscRadius = 256;

    // `renderer` is borrowed. `beforeTargetSwitch` empties whatever is batched for the screen
    // before a copy is drawn into a texture of its own.
    TextureCache(SDL_Renderer* renderer, std::function<void()> beforeTargetSwitch);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Counts frames for the evictions; the end drops what the frame no longer drew.
    void BeginFrame() { ++frame_; }
    void EndFrame();

    SDL_Texture* CreateTexture(int w, int h, const std::uint32_t* argb);
    // Its pixels from `rows(y, count, argb)`, which writes rows y .. y + count - 1.
    SDL_Texture* CreateTexture(int w, int h, const std::function<void(int, int, std::uint32_t*)>& rows);

    // Null when the picture cannot be made a texture.
    SDL_Texture* PictureTexture(const Picture& picture);
    // `source` stretched once to w x h pixels; kept while it is asked for in consecutive frames.
    SDL_Texture* ScaledCopy(SDL_Texture* source, int w, int h);
    // A white disc with an anti-aliased rim, 2R pixels across (R clamped to 1 .. kMaxDiscRadius).
    SDL_Texture* Disc(int radiusPixels);
    // Pictures without a transparent pixel, and their copies: drawn without blending.
    bool IsOpaque(SDL_Texture* texture) const { return opaque_.count(texture) != 0; }

    // Gives back the textures of pictures the frame since BeginFrame did not draw.
    void DropPicturesNotDrawnThisFrame() { EvictPictures(frame_); }
    // Discs are rasterised for one output scale.
    void DropDiscs();
    void Clear();
    int Created() const { return created_; }

private:
    struct PictureEntry {
        SDL_Texture* texture = nullptr;  // null: the picture could not be made a texture
        std::uint64_t fingerprint = 0;
        std::uint64_t lastFrame = 0;
        std::weak_ptr<const PixelData> owner;  // expired: the key's address may hold another buffer
    };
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

    void DestroyPictureTexture(SDL_Texture* texture);
    void DropScaledCopies(const std::function<bool(const ScaledKey&, const ScaledEntry&)>& drop);
    void EvictPictures(std::uint64_t drawnSince);  // those last drawn before that frame

    // Software: the copy stretched here from the source's own pixels, without a render target.
    SDL_Texture* StretchedInMemory(SDL_Texture* source, int w, int h);

    SDL_Renderer* renderer_;
    // SDL's software renderer keeps a texture's pixels in memory: made streaming, they can be read
    // back for a stretched copy.
    bool software_ = false;
    std::function<void()> beforeTargetSwitch_;
    std::uint64_t frame_ = 0;
    int created_ = 0;
    std::unordered_map<const PixelData*, PictureEntry> pictures_;
    std::unordered_map<int, SDL_Texture*> discs_;
    std::unordered_set<SDL_Texture*> opaque_;
    // Software only: pictures already stretched to the pixel size they are drawn at, so that a
    // redraw copies them 1:1 instead of stretching them again, through a temporary surface, every
    // frame.
    std::unordered_map<ScaledKey, ScaledEntry, ScaledKeyHash> scaled_;
    std::vector<std::uint32_t> upload_;  // see CreateTexture
};

}  // namespace fh
