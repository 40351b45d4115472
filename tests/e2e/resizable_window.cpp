// SPDX-License-Identifier: MIT
// A plain resizable SDL window that draws one colour until it is ended: a window each desktop may
// maximise and tile, beside the game's, which it may not.
#include <SDL.h>

#include <csignal>

namespace {

volatile sig_atomic_t ended = 0;

void on_end(int) { ended = 1; }

}  // namespace

int main(int, char**) {
    signal(SIGTERM, on_end);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* const window = SDL_CreateWindow(
        "resizable", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 400, 300, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    SDL_Renderer* const renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (renderer == nullptr) return 1;
    while (!ended) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) ended = 1;
        }
        SDL_SetRenderDrawColor(renderer, 60, 90, 140, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        SDL_Delay(16);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
