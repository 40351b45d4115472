// SPDX-License-Identifier: MIT
// The checks the fuzz driver runs after every operation. They live in a file built
// without coverage feedback: they would otherwise cost more than the game itself
// and steer the fuzzer toward their own branches.
#pragma once

#include "app/app.h"
#include "app/layout.h"
#include "game/invariants.h"

[[noreturn]] void fail(const char* what, const char* text);

// The model's invariants, what one operation may change in it, and the App's own fields.
void check_after(const App& app, const App& before, StepKind kind, const char* what);

// A frame reads the App and writes only its frame counter, one up.
void check_frame(const App& app, const App& before);

// A release only lets go of a held key: the game never hears of it.
void check_release(const App& app, const App& before);
