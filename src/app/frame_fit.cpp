// SPDX-License-Identifier: MIT
#include "app/frame_fit.h"

// SDL's logical size maps the layout's window coordinates onto the output at the
// largest proportional scale that fits, centred; the clear at the start of each frame
// covers the whole output, so the margins get the background colour. At the layout's
// own size on a density-1 output the mapping is the identity, and on a density-2
// output an exact doubling, with the same pixels as drawing unscaled or at a scale of 2.
void fit_renderer_to_window(App& app) { SDL_RenderSetLogicalSize(app.renderer, app.window_w, app.window_h); }
