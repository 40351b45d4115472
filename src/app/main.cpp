// SPDX-License-Identifier: MIT
#include "app/app.h"

int main(int, char**) { return run(); }
