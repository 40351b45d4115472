// SPDX-License-Identifier: MIT
#include "sdl_recorder.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <SDL.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "desktop/x11_settings.h"

namespace {

// Shared by all the wrappers below, which keep SDL's own signatures and so have no argument to
// carry a test's context. They rely on the linker's wrap option: a call to SDL_X lands in
// __wrap_SDL_X, and __real_SDL_X is SDL's own function. A wrapper notes the call in record,
// answers from script where the script has an answer, and otherwise passes it on. run_scripted
// puts this state back to its start before each run, so a new counter or flag must be reset there
// too.
SdlScript script;
SdlRecord record;
// The last handles SDL returned, kept so that the record can say "window" or "target" rather than
// an address, which would differ from run to run.
SDL_Window* created_window = nullptr;
SDL_Renderer* created_renderer = nullptr;
SDL_Texture* created_texture = nullptr;
// Counts attempts, failed ones included, so that the script can make the first few fail and let a
// later one through.
int32_t renderer_attempts = 0;
int32_t texture_attempts = 0;
uint32_t ticks_read = 0;
// Frames presented so far, the first one before the loop included. It is the clock of the script:
// each after_frames value is compared with it.
int32_t frames = 0;
int32_t waits = 0;
// True from the first drawing call of a frame until its present. Calls that reach note meanwhile
// are counted against the bounds but not listed.
bool in_frame = false;
std::vector<uint8_t> pixels;
// Names of the hints the game has set, in order, so that SDL_Init's wrapper can read back which
// values are in force once SDL is up.
std::vector<std::string> hints_set;

// The driver list SDL 2 reads, and the one SDL 3 reads, under sdl2-compat too.
constexpr const char* VIDEO_DRIVER = "SDL_VIDEODRIVER";
const char* const DriverVariables[] = {VIDEO_DRIVER, "SDL_VIDEO_DRIVER"};

// A run that goes past either bound has slipped into a loop that never ends or never waits:
// kept, its calls would fill the machine's memory, or its sleeps hold the test for ever.
// It is failed with a close and the calls before it; one that ignores the close as well is
// aborted at twice the bound.
constexpr int64_t MAX_CALLS = 20000;
constexpr int64_t MAX_SLEEP_MS = 3000;
// Used twice when a bound is passed: the failure text shows this many of the last calls, while the
// record keeps this many of the first.
constexpr size_t CALLS_KEPT_PAST_BOUND = 40;
int64_t calls_made = 0;
int64_t slept_ms = 0;
// The failure text, and also the flag: while it is empty no bound has been passed, and once it is
// filled nothing more is recorded.
std::string bound_passed;

// Each entry must be a single bit, because flags() takes any overlap with the value as a match.
struct FlagName {
    uint32_t bit;
    const char* name;
};

const FlagName InitFlags[] = {
    {SDL_INIT_TIMER, "TIMER"},
    {SDL_INIT_AUDIO, "AUDIO"},
    {SDL_INIT_VIDEO, "VIDEO"},
    {SDL_INIT_JOYSTICK, "JOYSTICK"},
    {SDL_INIT_HAPTIC, "HAPTIC"},
    {SDL_INIT_GAMECONTROLLER, "GAMECONTROLLER"},
    {SDL_INIT_EVENTS, "EVENTS"},
    {SDL_INIT_SENSOR, "SENSOR"},
};

const FlagName WindowFlags[] = {
    {SDL_WINDOW_FULLSCREEN, "FULLSCREEN"},
    {SDL_WINDOW_OPENGL, "OPENGL"},
    {SDL_WINDOW_SHOWN, "SHOWN"},
    {SDL_WINDOW_HIDDEN, "HIDDEN"},
    {SDL_WINDOW_BORDERLESS, "BORDERLESS"},
    {SDL_WINDOW_RESIZABLE, "RESIZABLE"},
    {SDL_WINDOW_MINIMIZED, "MINIMIZED"},
    {SDL_WINDOW_MAXIMIZED, "MAXIMIZED"},
    {SDL_WINDOW_INPUT_GRABBED, "INPUT_GRABBED"},
    {SDL_WINDOW_ALLOW_HIGHDPI, "ALLOW_HIGHDPI"},
    {SDL_WINDOW_ALWAYS_ON_TOP, "ALWAYS_ON_TOP"},
    {SDL_WINDOW_VULKAN, "VULKAN"},
};

const FlagName RendererFlags[] = {
    {SDL_RENDERER_SOFTWARE, "SOFTWARE"},
    {SDL_RENDERER_ACCELERATED, "ACCELERATED"},
    {SDL_RENDERER_PRESENTVSYNC, "PRESENTVSYNC"},
    {SDL_RENDERER_TARGETTEXTURE, "TARGETTEXTURE"},
};

// Known bits by name, in the table's order, and whatever is left in hex.
template <size_t N>
std::string flags(uint32_t value, const FlagName (&names)[N]) {
    // Each named bit is cleared from value once written, so what remains is what the table does
    // not know. SDL_WINDOW_FULLSCREEN_DESKTOP, which is FULLSCREEN plus 0x1000, comes out as
    // "FULLSCREEN|0x1000".
    std::string text;
    for (const FlagName& f : names) {
        if ((value & f.bit) == 0) continue;
        if (!text.empty()) text += "|";
        text += f.name;
        value &= ~f.bit;
    }
    // A value of zero still needs a text, and gives "0x0".
    if (value != 0 || text.empty()) {
        char rest[16];
        snprintf(rest, sizeof rest, "0x%" PRIx32, value);
        if (!text.empty()) text += "|";
        text += rest;
    }
    return text;
}

std::string position(int value) {
    // SDL defines these positions as unsigned constants, hence the casts before comparing them
    // with the int argument.
    if (value == static_cast<int>(SDL_WINDOWPOS_CENTERED)) return "CENTERED";
    if (value == static_cast<int>(SDL_WINDOWPOS_UNDEFINED)) return "UNDEFINED";
    return std::to_string(value);
}

std::string window_name(const SDL_Window* window) {
    // Null is tested first because created_window is null too until a window exists, and a null
    // argument would otherwise be reported as the window.
    if (window == nullptr) return "null";
    return window == created_window ? "window" : "another window";
}

std::string renderer_name(const SDL_Renderer* renderer) {
    if (renderer == nullptr) return "null";
    return renderer == created_renderer ? "renderer" : "another renderer";
}

std::string blend_name(SDL_BlendMode mode) {
    switch (mode) {
    case SDL_BLENDMODE_NONE: return "NONE";
    case SDL_BLENDMODE_BLEND: return "BLEND";
    default: return std::to_string(static_cast<int>(mode));
    }
}

// Declared ahead because note needs it, while its definition needs queue_close further down.
void check_bounds();

void note(const std::string& call) {
    // Checked before recording: the call that passes a bound fills bound_passed here and is then
    // itself left out of the list.
    check_bounds();
    if (!in_frame && bound_passed.empty()) record.calls.push_back(call);
}

// The first call of a frame opens it; with frame_calls, the calls that route it are listed.
void note_in_frame(const std::string& call) {
    // Counts each call once: inside an open frame the check is made here, while for the first call
    // note("frame") makes it.
    if (in_frame) check_bounds();
    // The flag may only be raised after this line, since note drops what it is given while
    // in_frame is true.
    if (!in_frame) note("frame");
    in_frame = true;
    if (script.frame_calls && bound_passed.empty()) record.calls.push_back(call);
}

std::string texture_name(const SDL_Texture* texture) {
    if (texture == nullptr) return "null";
    return texture == created_texture ? "target" : "another texture";
}

std::string rect_text(const SDL_Rect* rect) {
    if (rect == nullptr) return "all";
    std::ostringstream text;
    text << rect->x << " " << rect->y << " " << rect->w << " " << rect->h;
    return text.str();
}

std::string priority_name(SDL_HintPriority priority) {
    switch (priority) {
    case SDL_HINT_DEFAULT: return "DEFAULT";
    case SDL_HINT_NORMAL: return "NORMAL";
    case SDL_HINT_OVERRIDE: return "OVERRIDE";
    default: return std::to_string(static_cast<int>(priority));
    }
}

void queue_display_removed() {
    SDL_Event removed;
    // Zeroed so that the fields not set here hold known values; the display index stays 0.
    // SDL_PushEvent copies the event into its queue, so a local is enough.
    memset(&removed, 0, sizeof removed);
    removed.type = SDL_DISPLAYEVENT;
    removed.display.event = SDL_DISPLAYEVENT_DISCONNECTED;
    SDL_PushEvent(&removed);
}

}  // namespace

// Declared before the other real functions because hash_pixels, defined ahead of them, calls it.
extern "C" int __real_SDL_GetRendererOutputSize(SDL_Renderer* renderer, int* w, int* h);
extern "C" const char* __real_SDL_GetHint(const char* name);

namespace {

// Reduces what the renderer has drawn to one number, so that tests can compare frames without
// keeping their pixels. Returns 0 if the size or the pixels cannot be read.
uint64_t hash_pixels(SDL_Renderer* renderer) {
    int w = 0;
    int h = 0;
    // Asks the real function: the wrapper may answer with a scripted size, and a buffer of that
    // size would not match the pixels SDL writes into it.
    if (__real_SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return 0;
    const int pitch = w * 4;
    pixels.assign(static_cast<size_t>(pitch) * static_cast<size_t>(h), 0);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), pitch) != 0) return 0;
    uint64_t hash = 0xCBF29CE484222325ULL;
    // Xor first, then multiply, modulo 2 to the 64th. Every byte passes through the
    // multiplications after it, so the result depends on where a byte stands and not just on its
    // value.
    for (const uint8_t byte : pixels) hash = (hash ^ byte) * 0x100000001B3ULL;
    return hash;
}

void queue_close() {
    SDL_Event close;
    memset(&close, 0, sizeof close);
    close.type = SDL_QUIT;
    SDL_PushEvent(&close);
}

[[noreturn]] void abort_run() {
    // Ends both captures before printing, or the message would go into the captured text and be
    // lost with the process. What had been captured is dropped.
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    fprintf(stderr, "%s\nand it went on past twice the bound, ignoring the close: aborted\n", bound_passed.c_str());
    abort();
}

// Called once for each counted SDL call. Exactly 20000 calls and 3000 ms are still within bounds;
// the 20001st call writes the report, cuts the record and queues a close. After that it only
// counts on, and aborts past 40000 calls or 6000 ms.
void check_bounds() {
    calls_made += 1;
    if (!bound_passed.empty()) {
        if (calls_made > 2 * MAX_CALLS || slept_ms > 2 * MAX_SLEEP_MS) abort_run();
        return;
    }
    if (calls_made <= MAX_CALLS && slept_ms <= MAX_SLEEP_MS) return;
    // The text must be built before the record is cut, because the last calls it quotes are among
    // those removed.
    std::ostringstream text;
    text << "the recorder's bound passed: " << calls_made << " SDL calls (at most " << MAX_CALLS << "), " << slept_ms
         << " ms asked to sleep or wait (at most " << MAX_SLEEP_MS
         << "): the loop never ends, or never waits for SDL's events. The last calls:";
    const size_t shown = std::min(record.calls.size(), CALLS_KEPT_PAST_BOUND);
    for (size_t i = record.calls.size() - shown; i < record.calls.size(); ++i) text << "\n    " << record.calls[i];
    bound_passed = text.str();
    record.calls.resize(std::min(record.calls.size(), CALLS_KEPT_PAST_BOUND));
    record.calls.emplace_back("(the recorder's bound passed: the calls after it dropped)");
    queue_close();
}

void queue_keys() {
    for (const ScriptedKey& k : script.keys) {
        // An exact match, tested once after each present, so a key is queued once. One with
        // after_frames 2 is pushed during the second present, and keys sharing a frame keep the
        // script's order. The first test comes with frames at 1, so a key at 0 is not sent.
        if (k.after_frames != frames) continue;
        SDL_Event key;
        memset(&key, 0, sizeof key);
        key.type = k.down ? SDL_KEYDOWN : SDL_KEYUP;
        key.key.state = k.down ? SDL_PRESSED : SDL_RELEASED;
        key.key.windowID = SDL_GetWindowID(created_window);
        key.key.keysym.sym = k.key;
        key.key.keysym.scancode = SDL_GetScancodeFromKey(k.key);
        SDL_PushEvent(&key);
    }
}

// Only announces a change: the real window is left as it is. The new size or display that the game
// then reads has to come from the script as well, as when outputs switch after 2 frames and the
// resize event is queued after 2 frames.
void queue_window_event(SDL_WindowEventID what) {
    SDL_Event change;
    memset(&change, 0, sizeof change);
    change.type = SDL_WINDOWEVENT;
    change.window.event = what;
    change.window.windowID = SDL_GetWindowID(created_window);
    SDL_PushEvent(&change);
}

}  // namespace

extern "C" {

int __real_SDL_Init(Uint32 flags);
void __real_SDL_GetVersion(SDL_version* version);
int __real_SDL_GetNumVideoDrivers(void);
const char* __real_SDL_GetVideoDriver(int index);
const char* __real_SDL_GetCurrentVideoDriver(void);
SDL_Window* __real_SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags);
void __real_SDL_SetWindowSize(SDL_Window* window, int w, int h);
void __real_SDL_SetWindowPosition(SDL_Window* window, int x, int y);
int __real_SDL_GetWindowDisplayIndex(SDL_Window* window);
SDL_bool __real_SDL_SetHint(const char* name, const char* value);
SDL_bool __real_SDL_SetHintWithPriority(const char* name, const char* value, SDL_HintPriority priority);
int __real_SDL_GetDisplayUsableBounds(int display, SDL_Rect* rect);
void __real_SDL_GetWindowSize(SDL_Window* window, int* w, int* h);
int __real_SDL_GetWindowBordersSize(SDL_Window* window, int* top, int* left, int* bottom, int* right);
int __real_SDL_RenderSetLogicalSize(SDL_Renderer* renderer, int w, int h);
SDL_Renderer* __real_SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags);
SDL_Texture* __real_SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h);
int __real_SDL_SetTextureScaleMode(SDL_Texture* texture, SDL_ScaleMode mode);
int __real_SDL_SetRenderDrawBlendMode(SDL_Renderer* renderer, SDL_BlendMode mode);
int __real_SDL_SetRenderTarget(SDL_Renderer* renderer, SDL_Texture* texture);
int __real_SDL_RenderClear(SDL_Renderer* renderer);
int __real_SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* from, const SDL_Rect* to);
void __real_SDL_RenderPresent(SDL_Renderer* renderer);
int __real_SDL_PollEvent(SDL_Event* event);
int __real_SDL_WaitEventTimeout(SDL_Event* event, int timeout);
Uint32 __real_SDL_GetTicks(void);
void __real_SDL_Delay(Uint32 ms);
void __real_SDL_DestroyRenderer(SDL_Renderer* renderer);
void __real_SDL_DestroyWindow(SDL_Window* window);
void __real_SDL_Quit(void);
int __real_SDL_GetCurrentDisplayMode(int display, SDL_DisplayMode* mode);
Uint64 __real_SDL_GetPerformanceCounter(void);
Uint64 __real_SDL_GetPerformanceFrequency(void);

SDL_bool __wrap_SDL_SetHint(const char* name, const char* value) {
    note(std::string("SDL_SetHint(\"") + name + "\", \"" + (value ? value : "(null)") + "\")");
    // Remembered whether or not SDL accepts the value, since the value in force is read back after
    // SDL_Init.
    hints_set.emplace_back(name);
    return __real_SDL_SetHint(name, value);
}

SDL_bool __wrap_SDL_SetHintWithPriority(const char* name, const char* value, SDL_HintPriority priority) {
    note(std::string("SDL_SetHintWithPriority(\"") + name + "\", \"" + (value ? value : "(null)") + "\", " +
         priority_name(priority) + ")");
    hints_set.emplace_back(name);
    return __real_SDL_SetHintWithPriority(name, value, priority);
}

int __wrap_SDL_Init(Uint32 init_flags) {
    note("SDL_Init(" + flags(init_flags, InitFlags) + ")");
    // Taken before anything below changes the environment, so that the record shows what the game
    // had arranged by the time it called SDL_Init.
    for (const char* const name : DriverVariables) {
        const char* const value = getenv(name);
        record.driver_environment_at_init.push_back(std::string(name) + (value ? std::string("=") + value : " unset"));
    }
    if (script.init_fails) {
        SDL_SetError("injected init failure");
        return -1;
    }
    // Whatever the game asked for, SDL runs on its dummy driver here.
    const char* const asked = getenv(VIDEO_DRIVER);
    // Either a hint or the environment can lead SDL to a real video driver, so a driver hint from
    // the game forces the override even when the variable still says "dummy".
    const bool hint_set = std::find(hints_set.begin(), hints_set.end(), VIDEO_DRIVER) != hints_set.end();
    if (hint_set || asked == nullptr || strcmp(asked, "dummy") != 0) {
        for (const char* const name : DriverVariables) setenv(name, "dummy", 1);
        // The real function, so that this hint appears neither in the record nor in hints_set. The
        // override priority is needed to win over one the game may have set.
        __real_SDL_SetHintWithPriority(VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
    }
    const int result = __real_SDL_Init(init_flags);
    for (const std::string& name : hints_set) {
        // The driver hint is skipped because its value may be the one forced just above and not
        // the game's.
        if (name == VIDEO_DRIVER) continue;
        const char* const value = __real_SDL_GetHint(name.c_str());
        record.hints_at_init.push_back(name + "=" + (value ? value : "(unset)"));
    }
    return result;
}

const char* __wrap_SDL_GetCurrentVideoDriver(void) {
    note("SDL_GetCurrentVideoDriver()");
    // A missing name takes precedence over a scripted one. With neither, the real driver's name is
    // returned.
    if (script.no_driver_name) return nullptr;
    return script.driver_name != nullptr ? script.driver_name : __real_SDL_GetCurrentVideoDriver();
}

SDL_Window* __wrap_SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 window_flags) {
    std::ostringstream call;
    call << "SDL_CreateWindow(\"" << (title ? title : "(null)") << "\", " << position(x) << ", " << position(y) << ", "
         << w << ", " << h << ", " << flags(window_flags, WindowFlags) << ")";
    note(call.str());
    // The call is noted before the injected failure, so a refused attempt appears in the record
    // too.
    if (script.window_fails) {
        SDL_SetError("injected window failure");
        return nullptr;
    }
    created_window = __real_SDL_CreateWindow(title, x, y, w, h, window_flags);
    return created_window;
}

void __wrap_SDL_SetWindowSize(SDL_Window* window, int w, int h) {
    note("SDL_SetWindowSize(" + window_name(window) + ", " + std::to_string(w) + ", " + std::to_string(h) + ")");
    __real_SDL_SetWindowSize(window, w, h);
}

void __wrap_SDL_SetWindowPosition(SDL_Window* window, int x, int y) {
    note("SDL_SetWindowPosition(" + window_name(window) + ", " + position(x) + ", " + position(y) + ")");
    __real_SDL_SetWindowPosition(window, x, y);
}

void __wrap_SDL_GetVersion(SDL_version* version) {
    // A major version of 0 stands for no scripted version.
    if (script.sdl_version.major == 0) {
        __real_SDL_GetVersion(version);
        return;
    }
    *version = script.sdl_version;
}

int __wrap_SDL_GetNumVideoDrivers(void) {
    // The count and the names must come from the same list, so this wrapper and the next switch on
    // the same condition.
    if (script.video_drivers.empty()) return __real_SDL_GetNumVideoDrivers();
    return static_cast<int>(script.video_drivers.size());
}

const char* __wrap_SDL_GetVideoDriver(int index) {
    if (script.video_drivers.empty()) return __real_SDL_GetVideoDriver(index);
    if (index < 0 || static_cast<size_t>(index) >= script.video_drivers.size()) return nullptr;
    return script.video_drivers[static_cast<size_t>(index)];
}

// Queries, answered from the script where it says so, and not recorded.
const char* __wrap_SDL_GetHint(const char* name) {
    // The real hint would also see the environment variable, which run_scripted sets to "dummy".
    // The script's answer is given instead, null included.
    if (strcmp(name, "SDL_VIDEODRIVER") == 0) return script.driver_asked_for;
    return __real_SDL_GetHint(name);
}

int __wrap_SDL_GetDisplayUsableBounds(int display, SDL_Rect* rect) {
    // Reports success with an empty rectangle, so a caller that looks only at the status would
    // take 0 x 0 for a measurement. It wins over a scripted usable area.
    if (script.usable_unmeasured) {
        *rect = SDL_Rect{};
        return 0;
    }
    if (script.usable.w <= 0 || script.usable.h <= 0) return __real_SDL_GetDisplayUsableBounds(display, rect);
    *rect = script.usable;
    return 0;
}

// Not recorded: the loop asks every pass.
void __wrap_SDL_GetWindowSize(SDL_Window* window, int* w, int* h) {
    __real_SDL_GetWindowSize(window, w, h);
    // Both sides must be scripted; with only one given, the real size stands.
    if (script.window_w <= 0 || script.window_h <= 0) return;
    if (w != nullptr) *w = script.window_w;
    if (h != nullptr) *h = script.window_h;
}

int __wrap_SDL_GetWindowBordersSize(SDL_Window* window, int* top, int* left, int* bottom, int* right) {
    const ScriptedBorders* due = nullptr;
    for (const ScriptedBorders& b : script.borders) {
        // The last entry already due wins, so entries belong in ascending order of after_frames.
        // With entries at 0 and 2, the first answers until the second present and the other from
        // then on.
        if (b.after_frames <= frames) due = &b;
    }
    if (due == nullptr) return __real_SDL_GetWindowBordersSize(window, top, left, bottom, right);
    if (top != nullptr) *top = due->top;
    if (left != nullptr) *left = due->left;
    if (bottom != nullptr) *bottom = due->bottom;
    if (right != nullptr) *right = due->right;
    return 0;
}

// A window on no display (its output gone), or moved to another one, as the script says.
int __wrap_SDL_GetWindowDisplayIndex(SDL_Window* window) {
    // The loss is timed in frames but the return in waits, since a game that has stopped drawing
    // presents nothing to count. With 2 and 3, the display is gone from the second present until
    // the third wait begins. Zero in either field means it is never gone.
    const bool gone = script.displayless_after_frames > 0 && frames >= script.displayless_after_frames &&
                      waits < script.display_back_in_wait;
    if (gone) return -1;
    const bool moved = script.display_change_after_frames > 0 && frames >= script.display_change_after_frames;
    return moved ? script.display_after_change : __real_SDL_GetWindowDisplayIndex(window);
}

int __wrap_SDL_GetCurrentDisplayMode(int display, SDL_DisplayMode* mode) {
    const std::vector<int>& refresh = script.refresh_by_display;
    if (refresh.empty()) return __real_SDL_GetCurrentDisplayMode(display, mode);
    if (display < 0 || static_cast<size_t>(display) >= refresh.size()) return SDL_SetError("no display %d", display);
    // Starts from display 0's real mode, as a scripted display need not exist for the driver, and
    // replaces only the refresh rate. With {60, 144}, display 1 gets display 0's mode at 144 Hz
    // and display 2 is an error.
    const int status = __real_SDL_GetCurrentDisplayMode(0, mode);
    mode->refresh_rate = refresh[static_cast<size_t>(display)];
    return status;
}

// In ms, and a present's worth on from each frame presented.
Uint64 __wrap_SDL_GetPerformanceCounter(void) {
    // Must test the same field as the frequency below, because a caller divides one by the other.
    // With present_ms at 16, the counter reads 48 after three frames, and 48 / 1000 is 48 ms.
    if (script.present_ms == 0) return __real_SDL_GetPerformanceCounter();
    return static_cast<Uint64>(frames) * script.present_ms;
}

Uint64 __wrap_SDL_GetPerformanceFrequency(void) {
    return script.present_ms == 0 ? __real_SDL_GetPerformanceFrequency() : 1000;
}

int __wrap_SDL_RenderSetLogicalSize(SDL_Renderer* renderer, int w, int h) {
    note("SDL_RenderSetLogicalSize(" + renderer_name(renderer) + ", " + std::to_string(w) + ", " + std::to_string(h) +
         ")");
    return __real_SDL_RenderSetLogicalSize(renderer, w, h);
}

SDL_Renderer* __wrap_SDL_CreateRenderer(SDL_Window* window, int index, Uint32 renderer_flags) {
    note("SDL_CreateRenderer(" + window_name(window) + ", " + std::to_string(index) + ", " +
         flags(renderer_flags, RendererFlags) + ")");
    renderer_attempts += 1;
    // With renderer_failures at 2, the first and second attempts fail whatever flags they ask for,
    // and the third goes on to the checks below.
    if (renderer_attempts <= script.renderer_failures) {
        SDL_SetError("injected renderer failure %d", renderer_attempts);
        return nullptr;
    }
    const bool accelerated = (renderer_flags & SDL_RENDERER_ACCELERATED) != 0;
    if (accelerated && !script.accelerated_available) {
        SDL_SetError("no accelerated renderer");
        return nullptr;
    }
    // An accelerated request is met with a plain software renderer, without its other flags, so
    // the run needs no graphics hardware and no vsync. The record still shows the flags asked for.
    const Uint32 granted = accelerated ? static_cast<Uint32>(SDL_RENDERER_SOFTWARE) : renderer_flags;
    created_renderer = __real_SDL_CreateRenderer(window, index, granted);
    return created_renderer;
}

SDL_Texture* __wrap_SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h) {
    const std::string kind = access == SDL_TEXTUREACCESS_TARGET ? "TARGET" : std::to_string(access);
    // SDL builds differ in the dummy window's format; what matters is that the target takes it.
    const bool window_format = created_window != nullptr && format == SDL_GetWindowPixelFormat(created_window);
    const std::string format_name = window_format ? "window's format" : SDL_GetPixelFormatName(format);
    note("SDL_CreateTexture(" + renderer_name(renderer) + ", " + format_name + ", " + kind + ", " + std::to_string(w) +
         ", " + std::to_string(h) + ")");
    texture_attempts += 1;
    // The same scheme as for renderers: the first texture_failures attempts fail, and later ones
    // reach SDL.
    if (texture_attempts <= script.texture_failures) {
        SDL_SetError("injected texture failure %d", texture_attempts);
        return nullptr;
    }
    created_texture = __real_SDL_CreateTexture(renderer, format, access, w, h);
    return created_texture;
}

int __wrap_SDL_SetTextureScaleMode(SDL_Texture* texture, SDL_ScaleMode mode) {
    const char* const name = mode == SDL_ScaleModeNearest  ? "NEAREST"
                             : mode == SDL_ScaleModeLinear ? "LINEAR"
                                                           : "OTHER";
    // Listed only outside a frame, as with every call given to note: a filter chosen between two
    // drawing calls would leave no line.
    note(std::string("SDL_SetTextureScaleMode(") + (texture == created_texture ? "target" : "another texture") + ", " +
         name + ")");
    return __real_SDL_SetTextureScaleMode(texture, mode);
}

int __wrap_SDL_SetRenderDrawBlendMode(SDL_Renderer* renderer, SDL_BlendMode mode) {
    note("SDL_SetRenderDrawBlendMode(" + renderer_name(renderer) + ", " + blend_name(mode) + ")");
    return __real_SDL_SetRenderDrawBlendMode(renderer, mode);
}

int __wrap_SDL_GetRendererOutputSize(SDL_Renderer* renderer, int* w, int* h) {
    const ScriptedOutput* due = nullptr;
    for (const ScriptedOutput& o : script.outputs) {
        // As with the borders, the last due entry wins. Scripted sizes change only what the game
        // is told; the real output keeps its size.
        if (o.after_frames <= frames) due = &o;
    }
    if (due == nullptr) return __real_SDL_GetRendererOutputSize(renderer, w, h);
    if (w != nullptr) *w = due->w;
    if (h != nullptr) *h = due->h;
    return 0;
}

int __wrap_SDL_SetRenderTarget(SDL_Renderer* renderer, SDL_Texture* texture) {
    // Going back to the window, a null texture, is never refused, so the game can still draw
    // straight after a refusal.
    const bool refused = script.target_refused && texture != nullptr;
    note_in_frame("SDL_SetRenderTarget(" + renderer_name(renderer) + ", " + texture_name(texture) + ")" +
                  (refused ? " refused" : ""));
    if (refused) {
        SDL_SetError("injected render target failure");
        return -1;
    }
    return __real_SDL_SetRenderTarget(renderer, texture);
}

int __wrap_SDL_RenderClear(SDL_Renderer* renderer) {
    note_in_frame("SDL_RenderClear(" + renderer_name(renderer) + ")");
    return __real_SDL_RenderClear(renderer);
}

int __wrap_SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* from, const SDL_Rect* to) {
    note_in_frame("SDL_RenderCopy(" + renderer_name(renderer) + ", " + texture_name(texture) + ", " + rect_text(from) +
                  " onto " + rect_text(to) + ")");
    return __real_SDL_RenderCopy(renderer, texture, from, to);
}

void __wrap_SDL_RenderPresent(SDL_Renderer* renderer) {
    if (!in_frame) note("SDL_RenderPresent without a frame");
    // Closes the frame, so that calls after the present are listed again.
    in_frame = false;
    // Read before the real present, since SDL does not promise what the back buffer holds
    // afterwards.
    if (script.hash_frames) record.frame_hashes.push_back(hash_pixels(renderer));
    __real_SDL_RenderPresent(renderer);
    // Raised before anything is queued, so that a setting of 1 means after this first present. A
    // setting of 0 matches no frame.
    frames += 1;
    queue_keys();
    if (frames == script.resize_after_frames) queue_window_event(SDL_WINDOWEVENT_SIZE_CHANGED);
    if (frames == script.display_change_after_frames) queue_window_event(SDL_WINDOWEVENT_DISPLAY_CHANGED);
    if (frames == script.minimise_after_frames) queue_window_event(SDL_WINDOWEVENT_MINIMIZED);
    if (frames == script.focus_lost_after_frames) queue_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    if (frames == script.display_removed_after_frames) queue_display_removed();
    // Queued last, so that the other events of the same frame reach the game ahead of the close.
    if (frames == script.quit_after_frames) queue_close();
}

// A drain is one line, whatever SDL queued of its own: it ends "until empty" only if the
// last poll found the queue empty.
int __wrap_SDL_PollEvent(SDL_Event* event) {
    const int pending = __real_SDL_PollEvent(event);
    const std::string line = pending ? "SDL_PollEvent() stopped on an event" : "SDL_PollEvent() until empty";
    if (!in_frame && bound_passed.empty() && !record.calls.empty() &&
        record.calls.back().rfind("SDL_PollEvent", 0) == 0) {
        // A poll merged into the previous line still counts, or a loop that only polls would never
        // reach the bound.
        check_bounds();
        record.calls.back() = line;
    } else {
        note(line);
    }
    return pending;
}

int __wrap_SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
    note(std::string("SDL_WaitEventTimeout(") + (event == nullptr ? "null" : "event") + ", " + std::to_string(timeout) +
         ")");
    waits += 1;
    // A timeout of zero or less adds nothing. The time is added after the note, so it is judged at
    // the next counted call.
    slept_ms += timeout > 0 ? timeout : 0;
    // Queued before the real wait, which then finds an event ready and returns without sleeping
    // out its timeout.
    if (waits == script.restore_in_wait) queue_window_event(SDL_WINDOWEVENT_RESTORED);
    if (waits == script.quit_in_wait) queue_close();
    return __real_SDL_WaitEventTimeout(event, timeout);
}

Uint32 __wrap_SDL_GetTicks(void) {
    const std::vector<uint32_t>& by_frame = script.clock_by_frame;
    const size_t f = static_cast<size_t>(frames);
    // A clock by frame is held at its last value once the list runs out: {0, 16, 40} gives 40 from
    // the second present on. Without one, time moves with each reading: first_ticks 1000 and
    // ticks_step 5 give 1000, 1005, 1010.
    const uint32_t now = by_frame.empty() ? script.first_ticks + ticks_read * script.ticks_step
                                          : by_frame[f < by_frame.size() ? f : by_frame.size() - 1];
    ticks_read += 1;
    note("SDL_GetTicks()");
    return now;
}

void __wrap_SDL_Delay(Uint32 ms) {
    // Added before the note, so that an overlong delay is reported, and the close queued, before
    // the sleep begins.
    slept_ms += ms;
    note("SDL_Delay(" + std::to_string(ms) + ")");
    __real_SDL_Delay(ms);
}

void __wrap_SDL_DestroyRenderer(SDL_Renderer* renderer) {
    note("SDL_DestroyRenderer(" + renderer_name(renderer) + ")");
    __real_SDL_DestroyRenderer(renderer);
}

void __wrap_SDL_DestroyWindow(SDL_Window* window) {
    note("SDL_DestroyWindow(" + window_name(window) + ")");
    __real_SDL_DestroyWindow(window);
}

void __wrap_SDL_Quit(void) {
    note("SDL_Quit()");
    __real_SDL_Quit();
}

// The read of the X server's settings (x11_settings.h): recorded, not made, so that no tester's
// own desktop reaches the run. Declared as the real one is, so that the two cannot part.
decltype(read_x11_desktop_scale) __wrap_read_x11_desktop_scale;
double __wrap_read_x11_desktop_scale() {
    note("read_x11_desktop_scale()");
    return script.x11_desktop_scale;
}

}  // extern "C"

namespace {

// The flag tells a variable that was unset from one set to an empty text, which restoring must
// treat differently.
struct SavedVariable {
    std::string name;
    bool set;
    std::string value;
};

// Each variable the run changes, as it was before.
std::vector<SavedVariable> save_environment(const SdlScript& s) {
    // Both driver variables are saved in any case, because the SDL_Init wrapper may set them even
    // when the script names neither.
    std::vector<std::string> names(std::begin(DriverVariables), std::end(DriverVariables));
    for (const auto& variable : s.environment) names.emplace_back(variable.first);
    for (const char* const name : s.unset_environment) names.emplace_back(name);
    std::vector<SavedVariable> saved;
    for (const std::string& name : names) {
        const char* const value = getenv(name.c_str());
        // The value is copied at once, as a later setenv may invalidate the pointer getenv
        // returned. A name listed twice gets the same value in both entries, since nothing has
        // been changed yet.
        saved.push_back({name, value != nullptr, value != nullptr ? value : ""});
    }
    return saved;
}

void restore_environment(const std::vector<SavedVariable>& saved) {
    for (auto v = saved.rbegin(); v != saved.rend(); ++v) {
        if (v->set) {
            setenv(v->name.c_str(), v->value.c_str(), 1);
        } else {
            unsetenv(v->name.c_str());
        }
    }
}

}  // namespace

// Runs the game's run() once under the script and returns its status, its output and the recorded
// calls. Runs must follow one another and never overlap, because the state, the environment and
// the output captures belong to the whole process.
RunResult run_scripted(const SdlScript& s) {
    script = s;
    record = SdlRecord{};
    created_window = nullptr;
    created_renderer = nullptr;
    created_texture = nullptr;
    renderer_attempts = 0;
    texture_attempts = 0;
    ticks_read = 0;
    frames = 0;
    waits = 0;
    in_frame = false;
    hints_set.clear();
    calls_made = 0;
    slept_ms = 0;
    bound_passed.clear();
    // Must come before the first setenv below, or the changed values would be saved as the
    // originals.
    const std::vector<SavedVariable> saved = save_environment(script);
    setenv(VIDEO_DRIVER, "dummy", 1);
    // Applied after the default driver, so a script may replace it. The removals come last and win
    // over a variable that is also set here.
    for (const auto& [name, value] : script.environment) setenv(name, value, 1);
    for (const char* const name : script.unset_environment) unsetenv(name);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = run();
    // Restored as soon as run() returns, so that the next test starts from the environment this
    // one found.
    restore_environment(saved);
    RunResult result;
    result.err = testing::internal::GetCapturedStderr();
    result.out = testing::internal::GetCapturedStdout();
    result.status = status;
    result.record = record;
    // Reported only once both captures have ended: gtest prints failures to standard output, and
    // this one would otherwise be swallowed into the result.
    if (!bound_passed.empty()) ADD_FAILURE() << bound_passed;
    return result;
}
