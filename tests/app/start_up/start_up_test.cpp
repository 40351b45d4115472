// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/keyboard.h"
#include "sdl_recorder.h"

namespace {

using Calls = std::vector<std::string>;

const char* const DRIVER_LINE = "Vorlune: video driver = dummy\n";

Calls joined(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The start-up in steps; unless a case says otherwise, the machine has no accelerated renderer.
// Hints go before SDL_Init, which reads them, and OVERRIDE what the environment says.
const Calls INIT = {"SDL_SetHintWithPriority(\"SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY\", \"0\", OVERRIDE)",
                    "SDL_Init(TIMER|VIDEO)"};
// What SDL already knows and tells again each time (the driver's name) may be asked any number of
// times, or kept: the order compared is that of the calls that set up, change or shut down.
const char* const REPEATED_QUERIES[] = {"SDL_GetCurrentVideoDriver()"};

Calls that_matter(const Calls& calls) {
    Calls kept;
    for (const std::string& call : calls) {
        if (std::find(std::begin(REPEATED_QUERIES), std::end(REPEATED_QUERIES), call) == std::end(REPEATED_QUERIES))
            kept.push_back(call);
    }
    return kept;
}

const Calls WINDOW = {
    "SDL_CreateWindow(\"Vorlune \xE2\x80\x94 Quarantile\", CENTERED, CENTERED, 664, 764, SHOWN|ALLOW_HIGHDPI)"};
const Calls ACCELERATED = {"SDL_CreateRenderer(window, -1, ACCELERATED|PRESENTVSYNC)"};
const Calls SOFTWARE = {"SDL_CreateRenderer(window, -1, SOFTWARE)"};
// One target for the frame, of the largest layout and in the window's own pixel format, made
// before the first frame and never again.
const Calls TARGET = {"SDL_CreateTexture(renderer, window's format, TARGET, 744, 844)"};
// The frame placed on the window's output: at the layout's own size, pixel for pixel.
const Calls FIT = {"SDL_SetTextureScaleMode(target, NEAREST)"};
// Up to the renderer: unless the script offers an accelerated one, the software one follows.
const Calls OPENED = joined({INIT, WINDOW, ACCELERATED, SOFTWARE});
const Calls FIRST_FRAME = {"SDL_SetRenderDrawBlendMode(renderer, NONE)", "SDL_GetTicks()", "frame"};
// One pass of the main loop: the events, one reading of the clock, the frame, the sleep.
const Calls PASS = {"SDL_PollEvent() until empty", "SDL_GetTicks()", "frame", "SDL_Delay(1)"};
// A pass of a minimised or hidden window: the events, the clock and its ticks, then no frame but
// a wait for SDL's next event, bounded.
const Calls HIDDEN_PASS = {"SDL_PollEvent() until empty", "SDL_GetTicks()", "SDL_WaitEventTimeout(null, 100)"};
const Calls SHUT_DOWN = {"SDL_DestroyRenderer(renderer)", "SDL_DestroyWindow(window)", "SDL_Quit()"};
// The frame placed on a window smaller than the layout: shrunk smoothly.
const Calls SHRUNK_FIT = {"SDL_SetTextureScaleMode(target, LINEAR)"};
// The window refitted to the dummy display of 1024 x 768 for a title bar of 20, then of 30:
// smaller, and moved down far enough for the title bar to show.
const Calls REFIT_TITLE_BAR_20 = {"SDL_SetWindowSize(window, 650, 748)", "SDL_SetWindowPosition(window, 180, 20)"};
const Calls REFIT_TITLE_BAR_30 = {"SDL_SetWindowSize(window, 641, 738)", "SDL_SetWindowPosition(window, 180, 30)"};
// The pass after a resize drains the size change the window reports and refits the frame.
const Calls DRAIN_SIZE_CHANGE = joined({{"SDL_PollEvent() stopped on an event"}, FIT});
const Calls DRAIN_SHRINK = joined({{"SDL_PollEvent() stopped on an event"}, SHRUNK_FIT});

std::string listing(const Calls& calls) {
    std::string text;
    for (const std::string& call : calls) text += "\n    " + call;
    return text;
}

struct StartUpCase {
    const char* name;
    SdlScript script;
    Calls calls;
    int status;
    std::string err;
};

// A close is queued once the first frame of the loop is on screen, so a good start-up makes
// two passes: the second drains the close and still reads the clock, draws and sleeps.
const StartUpCase StartUpCases[] = {
    {"a good start-up shows its first frame before it reads an event",
     SdlScript{.quit_after_frames = 2},
     joined({OPENED, TARGET, FIT, FIRST_FRAME, PASS, PASS, SHUT_DOWN}),
     0,
     DRIVER_LINE},
    {"an accelerated renderer is all it asks for",
     SdlScript{.accelerated_available = true, .quit_after_frames = 2},
     joined({INIT, WINDOW, ACCELERATED, TARGET, FIT, FIRST_FRAME, PASS, PASS, SHUT_DOWN}),
     0,
     DRIVER_LINE},
    // Where the window's format cannot be a target the common one is tried; where no target can
    // be made, the frame is drawn straight, mapped by SDL's logical size, and the game runs.
    {"a target in the window's format failing is tried once more in ARGB8888",
     SdlScript{.texture_failures = 1, .quit_after_frames = 2},
     joined({OPENED,
             TARGET,
             {"SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, TARGET, 744, 844)"},
             FIT,
             FIRST_FRAME,
             PASS,
             PASS,
             SHUT_DOWN}),
     0,
     DRIVER_LINE},
    {"without any target the frame is mapped by the renderer's logical size",
     SdlScript{.texture_failures = 2, .quit_after_frames = 2},
     joined({OPENED,
             TARGET,
             {"SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, TARGET, 744, 844)",
              "SDL_RenderSetLogicalSize(renderer, 664, 764)"},
             FIRST_FRAME,
             PASS,
             PASS,
             SHUT_DOWN}),
     0,
     DRIVER_LINE},
    {"a driver without a name prints no driver line",
     SdlScript{.no_driver_name = true, .quit_after_frames = 2},
     joined({OPENED, TARGET, FIT, FIRST_FRAME, PASS, PASS, SHUT_DOWN}),
     0,
     ""},
    {"a window-less driver that nobody asked for by name is refused without a driver line",
     SdlScript{.driver_asked_for = nullptr},
     joined({INIT, {"SDL_Quit()"}}),
     1,
     "SDL_Init: no display to open a window on: DISPLAY or WAYLAND_DISPLAY must name a running display server\n"},
    // 800 x 600 holds 521 x 600 of the layout's proportions; centred on the dummy display of
    // 1024 x 768 the window's top is at 84, so it moves up to the usable area's top. The frame
    // is shrunk into it smoothly.
    {"on a display too small for the layout the window opens at the largest size that fits",
     SdlScript{.usable = {0, 0, 800, 600}, .quit_after_frames = 2},
     joined(
         {INIT,
          {"SDL_CreateWindow(\"Vorlune \xE2\x80\x94 Quarantile\", CENTERED, CENTERED, 521, 600, SHOWN|ALLOW_HIGHDPI)"},
          ACCELERATED,
          SOFTWARE,
          TARGET,
          {"SDL_SetWindowPosition(window, 251, 0)"},
          SHRUNK_FIT,
          FIRST_FRAME,
          PASS,
          PASS,
          SHUT_DOWN}),
     0,
     DRIVER_LINE},
    {"a size change the window reports refits the renderer in the pass that drains it",
     SdlScript{.quit_after_frames = 3, .resize_after_frames = 2},
     joined({OPENED, TARGET, FIT, FIRST_FRAME, PASS, DRAIN_SIZE_CHANGE, PASS, PASS, SHUT_DOWN}),
     0,
     DRIVER_LINE},
    // Minimised once the loop's first frame is on screen, restored during the second wait.
    {"a minimised window is not drawn but waits for events, and is drawn in the pass that finds it restored",
     SdlScript{.quit_after_frames = 3, .minimise_after_frames = 2, .restore_in_wait = 2},
     joined({OPENED, TARGET, FIT, FIRST_FRAME, PASS, HIDDEN_PASS, HIDDEN_PASS, PASS, PASS, SHUT_DOWN}),
     0,
     DRIVER_LINE},
    // SDL 2's Wayland swap reads the refresh of the window's display: a present there would crash.
    {"a window on no display is not drawn but waits for events, and is drawn once it has one again",
     SdlScript{.quit_after_frames = 3, .displayless_after_frames = 2, .display_back_in_wait = 2},
     joined({OPENED, TARGET, FIT, FIRST_FRAME, PASS, HIDDEN_PASS, HIDDEN_PASS, PASS, PASS, SHUT_DOWN}),
     0,
     DRIVER_LINE},
    // The decorations are reported from the second pass on, and change in the fourth.
    {"decorations refit the window in the pass that first finds them, and again only when they change",
     SdlScript{.borders = {{2, 20, 0, 0, 0}, {4, 30, 0, 0, 0}}, .quit_after_frames = 6},
     joined({OPENED,
             TARGET,
             FIT,
             FIRST_FRAME,
             PASS,
             {"SDL_PollEvent() until empty"},
             REFIT_TITLE_BAR_20,
             {"SDL_GetTicks()", "frame", "SDL_Delay(1)"},
             DRAIN_SHRINK,
             PASS,
             {"SDL_PollEvent() until empty"},
             REFIT_TITLE_BAR_30,
             {"SDL_GetTicks()", "frame", "SDL_Delay(1)"},
             DRAIN_SHRINK,
             PASS,
             PASS,
             SHUT_DOWN}),
     0,
     DRIVER_LINE},
    // Side borders leave the 664 x 764 window's fit as it was.
    {"decorations that leave the fitted size as it was ask for no size, nor for a place on screen",
     SdlScript{.borders = {{2, 0, 4, 0, 4}}, .quit_after_frames = 4},
     joined({OPENED,
             TARGET,
             FIT,
             FIRST_FRAME,
             PASS,
             {"SDL_PollEvent() until empty"},
             {"SDL_GetTicks()", "frame", "SDL_Delay(1)"},
             PASS,
             PASS,
             SHUT_DOWN}),
     0,
     DRIVER_LINE},
    {"SDL_Init failing calls nothing more, not even SDL_Quit",
     SdlScript{.init_fails = true},
     INIT,
     1,
     "SDL_Init: injected init failure\n"},
    {"a window failing quits SDL",
     SdlScript{.window_fails = true},
     joined({INIT, WINDOW, {"SDL_Quit()"}}),
     1,
     std::string(DRIVER_LINE) + "SDL_CreateWindow: injected window failure\n"},
    {"both renderers failing destroy the window and quit SDL, reporting the second failure",
     SdlScript{.renderer_failures = 2},
     joined({OPENED, {"SDL_DestroyWindow(window)", "SDL_Quit()"}}),
     1,
     std::string(DRIVER_LINE) + "SDL_CreateRenderer: injected renderer failure 2\n"},
};

TEST(StartUp, CallsSdlInOrderAndShutsDownOnEveryPath) {
    for (const StartUpCase& c : StartUpCases) {
        SCOPED_TRACE(c.name);
        const RunResult run = run_scripted(c.script);
        const Calls made = that_matter(run.record.calls);
        EXPECT_EQ(made, c.calls) << "calls made:" << listing(made) << "\ncalls wanted:" << listing(c.calls);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

struct HeldSizeCase {
    const char* name;
    const char* driver;
    SDL_Rect usable;
    // The size SDL reports for the window: asked to be 664 x 764 on the roomy display, and
    // 590 x 680 on the laptop's, where the room left for a panel and a title bar shrinks it.
    int w;
    int h;
    bool held;
};

// Room for the layout with the panel and title bar left for on Wayland, and a laptop's screen.
constexpr SDL_Rect ROOMY = {0, 0, 1920, 1200};
constexpr SDL_Rect LAPTOP = {0, 0, 1366, 768};

// SDL's Wayland driver reports the compositor's size in place of the one asked for once the
// window is tiled or maximized; one pixel off on a side is the rounding of a fractional scale.
const HeldSizeCase HeldSizeCases[] = {
    {"the size asked for", "wayland", ROOMY, 664, 764, false},
    {"a tile of another size", "wayland", ROOMY, 960, 1050, true},
    {"a tile as wide as asked", "wayland", ROOMY, 664, 1050, true},
    {"a tile as tall as asked", "wayland", ROOMY, 960, 764, true},
    {"a tile smaller than asked", "wayland", ROOMY, 600, 700, true},
    {"one pixel wider is rounding", "wayland", ROOMY, 665, 764, false},
    {"one pixel taller is rounding", "wayland", ROOMY, 664, 765, false},
    {"one pixel more each way is rounding", "wayland", ROOMY, 665, 765, false},
    {"one pixel less each way is rounding", "wayland", ROOMY, 663, 763, false},
    {"two pixels wider is the compositor's", "wayland", ROOMY, 666, 764, true},
    {"two pixels shorter is the compositor's", "wayland", ROOMY, 664, 762, true},
    {"elsewhere a size that differs may be a resize under way", "x11", ROOMY, 960, 1050, false},
    // Judged against the size asked for, not the layout's.
    {"a shrunk window at the size asked for", "wayland", LAPTOP, 590, 680, false},
    {"a shrunk window at the layout's size is the compositor's", "wayland", LAPTOP, 664, 764, true},
};

// A press of 1 fits the window to the 32 x 32 board it already shows: the one resize counted.
TEST(StartUp, TheCompositorsSizeIsKeptOnWaylandButARoundingIsNot) {
    for (const HeldSizeCase& c : HeldSizeCases) {
        SCOPED_TRACE(c.name);
        SdlScript script;
        script.driver_name = c.driver;
        script.usable = c.usable;
        script.window_w = c.w;
        script.window_h = c.h;
        script.quit_after_frames = 2;
        script.keys = {{1, SDLK_1, true}, {1, SDLK_1, false}};
        const RunResult run = run_scripted(script);
        int32_t resizes = 0;
        for (const std::string& call : run.record.calls) resizes += call.rfind("SDL_SetWindowSize(window, ", 0) == 0;
        EXPECT_EQ(resizes, c.held ? 0 : 1) << "calls made:" << listing(run.record.calls);
        EXPECT_EQ(run.status, 0);
    }
}

// A board key on a display SDL cannot measure, as an output it has not yet set up: the game
// asks for no size there, on any driver, and a measured one gets the one resize.
TEST(StartUp, ADisplaySdlCannotMeasureIsAskedForNoSize) {
    const struct {
        const char* driver;
        bool measured;
    } cases[] = {{"wayland", false}, {"x11", false}, {"wayland", true}, {"x11", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + (c.measured ? ", measured" : ", unmeasured"));
        SdlScript script;
        script.driver_name = c.driver;
        script.usable = ROOMY;
        script.usable_unmeasured = !c.measured;
        script.quit_after_frames = 2;
        script.keys = {{1, SDLK_2, true}, {1, SDLK_2, false}};
        const RunResult run = run_scripted(script);
        int32_t resizes = 0;
        for (const std::string& call : run.record.calls) resizes += call.rfind("SDL_SetWindowSize(window, ", 0) == 0;
        EXPECT_EQ(resizes, c.measured ? 1 : 0) << "calls made:" << listing(run.record.calls);
        EXPECT_EQ(run.status, 0);
    }
}

// SDL 2 before 2.32 keeps a removed Wayland output's freed record in the window's, which sway 1.7
// to 1.9 leave there: under sway (SWAYSOCK set) the game makes its window anew, at the size of the
// board in play (the player's 2 before the removal). Under SDL 2.32, SDL 3 (sdl2-compat's 2.32.50
// and later), another compositor and X11 it keeps its window.
TEST(StartUp, AWindowIsMadeAnewWhereSdlKeepsARemovedOutput) {
    const struct {
        const char* driver;
        SDL_version version;
        bool sway;
        bool anew;
    } cases[] = {{"wayland", {2, 0, 20}, true, true},
                 {"wayland", {2, 26, 5}, true, true},
                 {"wayland", {2, 30, 12}, true, true},
                 {"wayland", {2, 32, 0}, true, false},
                 {"wayland", {2, 32, 54}, true, false},
                 {"wayland", {2, 26, 5}, false, false},
                 {"x11", {2, 26, 5}, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + std::to_string(c.version.minor) + "." +
                     std::to_string(c.version.patch) + (c.sway ? " under sway" : ""));
        SdlScript script;
        if (c.sway) {
            script.environment = {{"SWAYSOCK", "/run/user/1000/sway-ipc.sock"}};
        } else {
            script.unset_environment = {"SWAYSOCK"};
        }
        script.driver_name = c.driver;
        script.sdl_version = c.version;
        script.usable = ROOMY;
        script.keys = {{1, SDLK_2, true}, {1, SDLK_2, false}};
        script.display_removed_after_frames = 2;
        script.quit_after_frames = 4;
        const RunResult run = run_scripted(script);
        Calls made;
        for (const std::string& call : run.record.calls) {
            if (call.rfind("SDL_CreateWindow(", 0) == 0 || call.rfind("SDL_CreateRenderer(", 0) == 0 ||
                call.rfind("SDL_Destroy", 0) == 0)
                made.push_back(call.substr(0, call.find('(')) +
                               (call.find(", 744, 844,") != std::string::npos ? " at 744 x 844" : ""));
        }
        // The recorder has no accelerated renderer: each window's renderer is asked for twice.
        const Calls window = {"SDL_CreateWindow", "SDL_CreateRenderer", "SDL_CreateRenderer"};
        const Calls gone = {"SDL_DestroyRenderer", "SDL_DestroyWindow"};
        const Calls again = {"SDL_CreateWindow at 744 x 844", "SDL_CreateRenderer", "SDL_CreateRenderer"};
        EXPECT_EQ(made, c.anew ? joined({window, gone, again, gone}) : joined({window, gone}))
            << "calls made:" << listing(run.record.calls);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, std::string("Vorlune: video driver = ") + c.driver + "\n");
    }
}

// Wayland scales the window itself, and a Wayland desktop that runs XWayland publishes its
// scale for X11 clients too: read under any driver but x11, the window would be scaled twice.
TEST(StartUp, TheDesktopScaleIsReadFromTheXServerOnlyUnderSdlsX11Driver) {
    const struct {
        const char* driver;
        bool read;
        const char* window;
    } cases[] = {
        {"x11",
         true,
         "SDL_CreateWindow(\"Vorlune \xE2\x80\x94 Quarantile\", CENTERED, CENTERED, 996, 1146, SHOWN|ALLOW_HIGHDPI)"},
        {"wayland", false, WINDOW[0].c_str()},
        {"KMSDRM", false, WINDOW[0].c_str()},
        {nullptr, false, WINDOW[0].c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver != nullptr ? c.driver : "dummy");
        SdlScript script;
        script.driver_name = c.driver;
        script.usable = ROOMY;
        script.x11_desktop_scale = 1.5;
        const RunResult run = run_scripted(script);
        const Calls& calls = run.record.calls;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "read_x11_desktop_scale()"), c.read ? 1 : 0)
            << "calls made:" << listing(calls);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), c.window), 1) << "calls made:" << listing(calls);
        EXPECT_EQ(run.status, 0);
    }
}

// Past a Wayland that cannot be reached the game offers SDL the drivers that may show a window.
// SDL reads that list as a hint from 2.0.22 on and only from the environment before, so the list
// goes where the SDL it runs on reads it; a list the player gave, in SDL 2's spelling or in
// SDL 3's (which sdl2-compat reads too), is left alone.
struct DriverListCase {
    const char* name;
    SDL_version version;
    std::vector<std::pair<const char*, const char*>> players;
    Calls hints;
    Calls environment;
};

const char* const STEERED_HINT = "SDL_SetHint(\"SDL_VIDEODRIVER\", \"x11,KMSDRM\")";

const DriverListCase DriverListCases[] = {
    {"2.0.22 reads the hint", {2, 0, 22}, {}, {STEERED_HINT}, {"SDL_VIDEODRIVER unset", "SDL_VIDEO_DRIVER unset"}},
    {"a later 2.x reads the hint", {2, 30, 0}, {}, {STEERED_HINT}, {"SDL_VIDEODRIVER unset", "SDL_VIDEO_DRIVER unset"}},
    {"2.0.21 reads only the environment", {2, 0, 21}, {}, {}, {"SDL_VIDEODRIVER=x11,KMSDRM", "SDL_VIDEO_DRIVER unset"}},
    {"an older 2.0 reads only the environment",
     {2, 0, 9},
     {},
     {},
     {"SDL_VIDEODRIVER=x11,KMSDRM", "SDL_VIDEO_DRIVER unset"}},
    {"the player's SDL_VIDEODRIVER",
     {2, 30, 0},
     {{"SDL_VIDEODRIVER", "wayland"}},
     {},
     {"SDL_VIDEODRIVER=wayland", "SDL_VIDEO_DRIVER unset"}},
    {"the player's SDL_VIDEODRIVER on an SDL that reads only the environment",
     {2, 0, 21},
     {{"SDL_VIDEODRIVER", "wayland"}},
     {},
     {"SDL_VIDEODRIVER=wayland", "SDL_VIDEO_DRIVER unset"}},
    {"the player's SDL_VIDEO_DRIVER",
     {2, 30, 0},
     {{"SDL_VIDEO_DRIVER", "wayland"}},
     {},
     {"SDL_VIDEODRIVER unset", "SDL_VIDEO_DRIVER=wayland"}},
};

TEST(StartUp, TheDriverListPastAnUnreachableWaylandGoesWhereTheSdlItRunsOnReadsIt) {
    for (const DriverListCase& c : DriverListCases) {
        SCOPED_TRACE(c.name);
        SdlScript script;
        script.sdl_version = c.version;
        script.video_drivers = {"x11", "wayland", "KMSDRM", "offscreen", "dummy"};
        // No Wayland socket can be found; an X server is named. So is a session bus, one that is
        // not there: without an address libdbus, which SDL_Init opens, tries to autolaunch a bus
        // through that X server, and leaks on the way (LeakSanitizer fails the test).
        script.unset_environment = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR"};
        script.environment = {{"DISPLAY", ":1234"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}};
        for (const char* const variable : {"SDL_VIDEODRIVER", "SDL_VIDEO_DRIVER"}) {
            bool players = false;
            for (const auto& set : c.players) players = players || strcmp(set.first, variable) == 0;
            if (!players) script.unset_environment.push_back(variable);
        }
        script.environment.insert(script.environment.end(), c.players.begin(), c.players.end());
        const RunResult run = run_scripted(script);
        Calls hints;
        for (const std::string& call : run.record.calls) {
            if (call.rfind("SDL_SetHint(\"SDL_VIDEODRIVER\"", 0) == 0) hints.push_back(call);
        }
        EXPECT_EQ(hints, c.hints) << "calls made:" << listing(run.record.calls);
        EXPECT_EQ(run.record.driver_environment_at_init, c.environment);
        EXPECT_EQ(run.status, 0) << run.err;
    }
}

// The first piece steps on its START_INTERVAL-th tick. With the clock one tick further at
// every pass, that is the frame of pass START_INTERVAL, but only if the anchor started at
// the clock's first reading: an anchor behind it runs a backlog of ticks in the first pass.
// Frames are compared with the one two before, drawn with the same scanline rows.
TEST(StartUp, TheTickAnchorStartsAtTheClocksFirstReading) {
    const uint32_t starts[] = {100000, 0xFFFFFF00u};
    for (const uint32_t start : starts) {
        SCOPED_TRACE(start);
        SdlScript script;
        script.first_ticks = start;
        script.ticks_step = TICK_MS;
        script.quit_after_frames = START_INTERVAL + 3;
        script.hash_frames = true;
        const RunResult run = run_scripted(script);
        const std::vector<uint64_t>& frames = run.record.frame_hashes;
        ASSERT_GE(frames.size(), static_cast<size_t>(START_INTERVAL + 1));
        ASSERT_NE(frames[0], 0u) << "the frames could not be read back";
        int32_t first_change = -1;
        for (size_t k = 2; k < frames.size() && first_change < 0; ++k) {
            if (frames[k] != frames[k - 2]) first_change = static_cast<int32_t>(k);
        }
        EXPECT_EQ(first_change, START_INTERVAL) << "the frame of the first step (0 is the one before the loop)";
    }
}

// The generator is seeded once per process: seeded already, it is set back to the same
// draws before each run, so that every run and the model below play the same pieces.
constexpr uint32_t PIECE_SEED = 20240611;
void replay_pieces() {
    static GameState seeded;
    game_init(seeded, 32);
    srand(PIECE_SEED);
}

// The tick on which the first piece of a new 32 x 32 game locks, told by the game itself.
int32_t locking_tick() {
    replay_pieces();
    static GameState g;
    game_init(g, 32);
    int32_t tick = 0;
    while (g.threat == 0 && tick < 10000) {
        game_tick(g);
        tick += 1;
    }
    return tick;
}

constexpr uint32_t CLOCK_START = 100000;
constexpr uint32_t FOUR_TICKS_MS = MAX_TICKS_PER_FRAME * TICK_MS;

// The clock while f frames are on screen: four ticks a pass up to fast_passes, then one.
std::vector<uint32_t> clock_of(int32_t fast_passes, int32_t frames) {
    std::vector<uint32_t> clock;
    for (int32_t f = 0; f < frames; ++f) {
        const int32_t fast = f < fast_passes ? f : fast_passes;
        clock.push_back(CLOCK_START + static_cast<uint32_t>(fast) * FOUR_TICKS_MS +
                        static_cast<uint32_t>(f - fast) * TICK_MS);
    }
    return clock;
}

// The frame drawn by the pass after `lock_pass`, with A (strafe left) pressed in press_pass.
uint64_t frame_after(const std::vector<uint32_t>& clock, int32_t press_pass, int32_t lock_pass) {
    replay_pieces();
    SdlScript script;
    script.clock_by_frame = clock;
    script.keys = {{press_pass, SDLK_a, true}};
    script.quit_after_frames = lock_pass + 2;
    script.hash_frames = true;
    const RunResult run = run_scripted(script);
    const size_t frame = static_cast<size_t>(lock_pass + 1);
    return run.record.frame_hashes.size() > frame ? run.record.frame_hashes[frame] : 0;
}

static_assert(REPEAT_MS > TICK_MS && REPEAT_MS <= 2 * TICK_MS,
              "a key pressed two one-tick passes before the lock repeats in the lock's pass");

// A held key's repeat runs before the ticks, on the same clock reading. In the pass where a
// repeat falls due together with the tick that locks the piece, the repeat moves the piece
// that locks; after the ticks it would move the one just spawned. Each order is played out
// in passes of its own, where the repeat falls due one pass before or after the lock.
TEST(StartUp, AHeldKeysRepeatRunsBeforeTheTicksOfItsPass) {
    const int32_t lock_tick = locking_tick();
    ASSERT_LT(lock_tick, 10000) << "the first piece never locked";
    const int32_t fast_passes = (lock_tick - 4) / MAX_TICKS_PER_FRAME;
    // Pass p then runs tick p + 3 * fast_passes.
    const int32_t lock_pass = lock_tick - 3 * fast_passes;
    const std::vector<uint32_t> clock = clock_of(fast_passes, lock_pass + 3);

    const uint64_t together = frame_after(clock, lock_pass - 2, lock_pass);
    std::vector<uint32_t> repeat_a_pass_early = clock;
    repeat_a_pass_early[static_cast<size_t>(lock_pass - 1)] = clock[static_cast<size_t>(lock_pass - 2)] + REPEAT_MS;
    const uint64_t repeat_first = frame_after(repeat_a_pass_early, lock_pass - 2, lock_pass);
    const uint64_t lock_first = frame_after(clock, lock_pass - 1, lock_pass);

    ASSERT_NE(together, 0u) << "the frames could not be read back";
    EXPECT_NE(repeat_first, lock_first) << "the two orders must show apart";
    EXPECT_EQ(together, repeat_first) << "the repeat ran after the ticks of its pass";
}

}  // namespace
