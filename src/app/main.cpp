// SPDX-License-Identifier: MIT
#include "app/app.h"

// Arguments are ignored.
int main(int /*argc*/, char** /*argv*/) { return run(); }
