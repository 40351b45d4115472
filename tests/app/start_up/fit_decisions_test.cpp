// SPDX-License-Identifier: MIT
// How run() routes each frame onto the renderer's output, read from the SDL calls it makes:
// the copy's filter, whether the frame goes through the target, and where the copy lands.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdl_recorder.h"

namespace {

using Calls = std::vector<std::string>;

std::string listing(const Calls& calls) {
    std::string text;
    for (const std::string& call : calls) text += "\n    " + call;
    return text;
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The calls that route frame `which` (0 is the one before the loop), as frame_calls lists them.
Calls frame_route(const Calls& calls, int32_t which) {
    Calls route;
    int32_t frame = -1;
    for (const std::string& call : calls) {
        if (call == "frame") {
            frame += 1;
            continue;
        }
        const bool routing = starts_with(call, "SDL_SetRenderTarget") || starts_with(call, "SDL_RenderClear") ||
                             starts_with(call, "SDL_RenderCopy");
        if (frame == which && routing) route.push_back(call);
        if (frame == which && !routing) break;
    }
    return route;
}

// The filter chosen for the copy, the last time before frame `which`.
std::string filter_before(const Calls& calls, int32_t which) {
    std::string filter = "none";
    int32_t frame = -1;
    for (const std::string& call : calls) {
        if (call == "frame" && ++frame == which) break;
        if (starts_with(call, "SDL_SetTextureScaleMode(target, ")) filter = call.substr(32, call.size() - 33);
    }
    return filter;
}

const Calls STRAIGHT = {"SDL_SetRenderTarget(renderer, null)", "SDL_RenderClear(renderer)"};
Calls through_target(const char* place) {
    return {"SDL_SetRenderTarget(renderer, target)",
            "SDL_SetRenderTarget(renderer, null)",
            std::string("SDL_RenderCopy(renderer, target, 0 0 664 764 onto ") + place + ")"};
}

// The 32 x 32 layout is 664 x 764; the output's size is what the renderer reports.
struct RouteCase {
    const char* name;
    int output_w;
    int output_h;
    bool target_refused;
    const char* filter;
    Calls route;
};

const RouteCase RouteCases[] = {
    {"the layout's own size is drawn straight", 664, 764, false, "NEAREST", STRAIGHT},
    // The clear covers the pixel more; the frame's place is still the layout's rectangle.
    {"a pixel wider is drawn straight", 665, 764, false, "NEAREST", STRAIGHT},
    {"a pixel taller is drawn straight", 664, 765, false, "NEAREST", STRAIGHT},
    {"a pixel more each way is scaled, filtered", 665, 765, false, "LINEAR", through_target("0 0 664 765")},
    {"twice the layout, pixel for pixel", 1328, 1528, false, "NEAREST", through_target("0 0 1328 1528")},
    // A whole-number scale is judged on the frame's place, not on the output.
    {"twice, centred in a wider output", 1400, 1528, false, "NEAREST", through_target("36 0 1328 1528")},
    {"twice, centred in a taller output", 1328, 1600, false, "NEAREST", through_target("0 36 1328 1528")},
    {"one to one beside margins as wide as itself", 1328, 764, false, "NEAREST", through_target("332 0 664 764")},
    // Twice as wide, but a row taller than twice: both sides are judged.
    {"twice as wide and a row more is filtered", 1329, 1529, false, "LINEAR", through_target("0 0 1328 1529")},
    {"a desktop scale of 150 %", 996, 1146, false, "LINEAR", through_target("0 0 996 1146")},
    {"a shrunk window", 521, 600, false, "LINEAR", through_target("0 0 521 599")},
    // A target the renderer will not draw into: straight and unscaled, nothing copied.
    {"a shrunk window on a renderer refusing the target",
     521,
     600,
     true,
     "LINEAR",
     {"SDL_SetRenderTarget(renderer, target) refused",
      "SDL_SetRenderTarget(renderer, null)",
      "SDL_RenderClear(renderer)"}},
    {"the layout's own size never asks for the target", 664, 764, true, "NEAREST", STRAIGHT},
};

TEST(FitDecisions, EachFrameTakesTheRouteItsPlaceOnTheOutputCallsFor) {
    for (const RouteCase& c : RouteCases) {
        SCOPED_TRACE(c.name);
        SdlScript script;
        script.outputs = {{0, c.output_w, c.output_h}};
        script.target_refused = c.target_refused;
        script.frame_calls = true;
        script.quit_after_frames = 2;
        const RunResult run = run_scripted(script);
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(filter_before(run.record.calls, 0), c.filter);
        // The frame before the loop and the loop's two.
        for (int32_t frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(frame_route(run.record.calls, frame), c.route)
                << "frame " << frame << "; calls made:" << listing(run.record.calls);
        }
    }
}

// The window reports a change once two frames are on screen, and from then on its output is
// twice the layout: the pass that drains the report refits the frame before it draws.
struct RefitCase {
    const char* name;
    bool display_change;
};

const RefitCase RefitCases[] = {
    {"a size change", false},
    {"a move to a display of another density", true},
};

TEST(FitDecisions, AWindowMovedToAnotherDisplayIsRefittedAsAResizedOneIs) {
    for (const RefitCase& c : RefitCases) {
        SCOPED_TRACE(c.name);
        SdlScript script;
        script.outputs = {{2, 1328, 1528}};
        script.frame_calls = true;
        script.quit_after_frames = 3;
        if (c.display_change) {
            script.display_change_after_frames = 2;
        } else {
            script.resize_after_frames = 2;
        }
        const RunResult run = run_scripted(script);
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(frame_route(run.record.calls, 1), STRAIGHT) << listing(run.record.calls);
        EXPECT_EQ(frame_route(run.record.calls, 2), through_target("0 0 1328 1528")) << listing(run.record.calls);
        EXPECT_EQ(filter_before(run.record.calls, 2), "NEAREST");
    }
}

// The environment asks SDL 3 to scale the window up from one pixel per unit; the game's own
// hint must still be the one in force once SDL is up, under SDL 2 as under sdl2-compat.
TEST(FitDecisions, TheNativeDensityHintOverridesTheEnvironment) {
    SdlScript script;
    script.environment = {{"SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY", "1"}};
    const RunResult run = run_scripted(script);
    ASSERT_EQ(run.status, 0);
    ASSERT_GE(run.record.calls.size(), 2u);
    EXPECT_EQ(run.record.calls[0], "SDL_SetHintWithPriority(\"SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY\", \"0\", OVERRIDE)");
    EXPECT_EQ(run.record.calls[1], "SDL_Init(TIMER|VIDEO)");
    EXPECT_EQ(run.record.hints_at_init, Calls{"SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY=0"});
}

}  // namespace
