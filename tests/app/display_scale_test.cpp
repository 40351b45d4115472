/*
 * Runs a table of output and window sizes through display_scale, which must give output pixels per
 * window pixel on each axis, and 1 on both where either size is still 0.
 */
#include <gtest/gtest.h>

#include "app/app.h"

namespace {

struct ScaleCase {
    const char* name;
    int32_t output_w;
    int32_t output_h;
    int32_t window_w;
    int32_t window_h;
    float x;
    float y;
};

// The axes are divided separately: 1488 / 744 is 2 across while 844 / 844 is 1 down.
const ScaleCase ScaleCases[] = {
    {"density 1 draws one to one", 664, 764, 664, 764, 1.0f, 1.0f},
    {"density 2 doubles", 1328, 1528, 664, 764, 2.0f, 2.0f},
    {"a fractional density of 1.5", 996, 1146, 664, 764, 1.5f, 1.5f},
    {"each axis on its own", 1488, 844, 744, 844, 2.0f, 1.0f},
    {"an output not yet known leaves the scale at 1", 0, 0, 664, 764, 1.0f, 1.0f},
    {"a window not yet sized leaves the scale at 1", 1328, 1528, 0, 0, 1.0f, 1.0f},
};

TEST(DisplayScale, IsOutputPixelsPerWindowPixel) {
    for (const ScaleCase& c : ScaleCases) {
        SCOPED_TRACE(c.name);
        const RenderScale scale = display_scale(c.output_w, c.output_h, c.window_w, c.window_h);
        EXPECT_FLOAT_EQ(scale.x, c.x);
        EXPECT_FLOAT_EQ(scale.y, c.y);
    }
}

}  // namespace
