// SPDX-License-Identifier: MIT
// The SDL calls that run() makes, recorded in order through the linker's --wrap and
// forwarded to the real SDL on its dummy video driver. A script injects failures, the
// clock's readings and the moment a close arrives.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

// Decorations the window manager reports once this many frames are on screen.
struct ScriptedBorders {
    int32_t after_frames;
    int top;
    int left;
    int bottom;
    int right;
};

// The size of the renderer's output from once this many frames are on screen, as on a display
// of another density or in a window of another size.
struct ScriptedOutput {
    int32_t after_frames;
    int w;
    int h;
};

// A key pressed or released once this many frames are on screen.
struct ScriptedKey {
    int32_t after_frames;
    SDL_Keycode key;
    bool down;
};

struct SdlScript {
    bool init_fails = false;
    bool no_driver_name = false;
    // The name SDL_GetCurrentVideoDriver gives in place of the dummy driver's; the driver in
    // use stays dummy.
    const char* driver_name = nullptr;
    // SDL_VIDEODRIVER as run() reads it through SDL_GetHint; the driver in use stays dummy.
    const char* driver_asked_for = "dummy";
    // The usable area SDL_GetDisplayUsableBounds reports; empty leaves the dummy display's.
    SDL_Rect usable = {0, 0, 0, 0};
    // Every display's usable area empty, as SDL reports an output it has not set up.
    bool usable_unmeasured = false;
    bool window_fails = false;
    // Attempts of SDL_CreateRenderer that fail, counted from the first.
    int32_t renderer_failures = 0;
    // Attempts of SDL_CreateTexture that fail, counted from the first.
    int32_t texture_failures = 0;
    // Whether an accelerated renderer exists. The recorder answers that itself, serving a
    // granted attempt with the driver's software renderer: SDL 2's dummy driver has no
    // accelerated renderer and SDL 3's grants one, and the calls recorded must be the
    // game's answer to the machine, not to the SDL it runs on.
    bool accelerated_available = false;
    // The size SDL_GetWindowSize reports, as a compositor that imposes one does; 0 x 0
    // leaves the window's own.
    int window_w = 0;
    int window_h = 0;
    // The decorations in the order reported; before the first, the driver's own answer.
    std::vector<ScriptedBorders> borders = {};
    // Reading i of SDL_GetTicks returns first_ticks + i * ticks_step.
    uint32_t first_ticks = 100000;
    uint32_t ticks_step = 1;
    // When not empty, the clock instead reads clock_by_frame[f] while f frames are on screen
    // (its last entry past its end), so that every reading of one pass agrees.
    std::vector<uint32_t> clock_by_frame = {};
    std::vector<ScriptedKey> keys = {};
    // A close is queued once this many frames are on screen.
    int32_t quit_after_frames = 1;
    // A size change of the window is reported once this many frames are on screen; 0 never.
    int32_t resize_after_frames = 0;
    // The window's move to another display is reported once this many frames are on screen.
    int32_t display_change_after_frames = 0;
    // The window is reported minimised once this many frames are on screen, and restored during
    // the wait for events of the second number, counted from the first wait; 0 never.
    int32_t minimise_after_frames = 0;
    int32_t restore_in_wait = 0;
    // The window is on no display once this many frames are on screen, as when its output is
    // unplugged and SDL has set up no other, until the wait for events of the second number.
    int32_t displayless_after_frames = 0;
    int32_t display_back_in_wait = 0;
    // SDL reports a display removed once this many frames are on screen, as when an output is
    // unplugged; 0 never.
    int32_t display_removed_after_frames = 0;
    bool hash_frames = false;
    // The sizes SDL_GetRendererOutputSize reports in turn; before the first, the renderer's own.
    std::vector<ScriptedOutput> outputs = {};
    // SDL_SetRenderTarget onto the frame target fails, as on a renderer that lists target
    // textures but cannot draw into them.
    bool target_refused = false;
    // Each frame's line is followed by the calls that route it: the render targets it sets,
    // the clears and the copies.
    bool frame_calls = false;
    // Variables set in the environment for the run, and unset after it.
    std::vector<std::pair<const char*, const char*>> environment = {};
    // Variables taken out of the environment for the run, and put back after it. With
    // SDL_VIDEODRIVER among them the game chooses the driver list; SDL_Init is still run on
    // the dummy driver, once the list it would have read is recorded.
    std::vector<const char*> unset_environment = {};
    // The release SDL_GetVersion reports; 0.0.0 leaves the library's own.
    SDL_version sdl_version = {0, 0, 0};
    // The video drivers SDL says it was built with, in its order; empty leaves the library's.
    std::vector<const char*> video_drivers = {};
    // What the read of the X11 desktop's scale returns; the read itself is only recorded.
    double x11_desktop_scale = 1.0;
    // The refresh (Hz) SDL_GetCurrentDisplayMode reports of each display, by its index; a
    // display past the list has no mode. Empty leaves the dummy display's.
    std::vector<int> refresh_by_display = {};
    // The display SDL_GetWindowDisplayIndex reports from the move to another display on
    // (display_change_after_frames); before it, the dummy display's.
    int display_after_change = 0;
    // How long each present takes on the performance counter, in ms; 0 leaves the real counter.
    uint32_t present_ms = 0;
    // The window is reported to have lost the focus once this many frames are on screen; 0 never.
    int32_t focus_lost_after_frames = 0;
    // A close is queued during the wait for events of this number, counted from the first; 0 never.
    int32_t quit_in_wait = 0;
};

struct SdlRecord {
    // One line per call, e.g. "SDL_Delay(1)"; a whole frame, from its first render target or
    // clear to SDL_RenderPresent, is the one line "frame".
    std::vector<std::string> calls;
    // A hash of each presented frame's pixels, when the script asks for them.
    std::vector<uint64_t> frame_hashes;
    // Each hint the game set before SDL_Init, as SDL_GetHint gives it once SDL_Init has
    // run: "NAME=value". The driver list excepted, which the recorder replaces with dummy.
    std::vector<std::string> hints_at_init;
    // SDL_VIDEODRIVER and SDL_VIDEO_DRIVER in the environment as SDL_Init finds them:
    // "NAME=value" or "NAME unset".
    std::vector<std::string> driver_environment_at_init;
};

// Runs run() under the script on the dummy driver and returns what it did. A run past the
// recorder's bound of calls or of time asked to sleep fails the test and is closed.
struct RunResult {
    int status;
    std::string out;
    std::string err;
    SdlRecord record;
};
RunResult run_scripted(const SdlScript& script);
