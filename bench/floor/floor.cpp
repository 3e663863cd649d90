// The least SDL2 program that shows what the game shows at start: the same window (size, title,
// flags), the same renderer choice, one cleared frame presented, then an idle wait in
// SDL_WaitEvent until closed. measure.py reads its first-frame line as it reads the game's, so
// that the game's start-up and memory can be taken as ratios to this floor in the same run.
#include <SDL.h>
#include <time.h>

#include <cstdio>

#include "platform/sdl/process_probe.h"

using fh::HasGraphicsDevice;
using fh::SecondsSinceProcessStart;

int main() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "[error] no window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Window* window = SDL_CreateWindow("Five Hundred", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          1280, 720, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        std::fprintf(stderr, "[error] no window: %s\n", SDL_GetError());
        return 1;
    }
    // The game's choice: SDL's software renderer without a graphics device.
    const bool software = !HasGraphicsDevice() && !SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    SDL_Renderer* renderer = software ? nullptr : SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        std::fprintf(stderr, "[error] no renderer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RenderSetLogicalSize(renderer, 1280, 720);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);

    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    std::fprintf(stderr,
                 "[info] first frame of Floor presented %.1f ms after the process started (at %lld.%06ld)\n",
                 SecondsSinceProcessStart() * 1000, (long long)wall.tv_sec, wall.tv_nsec / 1000);
    std::fflush(stderr);

    SDL_Event e;
    while (SDL_WaitEvent(&e)) {
        if (e.type == SDL_QUIT) break;
        // A window shown again or resized wants its frame back, as the game would redraw it.
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
            SDL_RenderClear(renderer);
            SDL_RenderPresent(renderer);
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
