// SPDX-License-Identifier: MIT
#pragma once

// Takes the user's character-type locale, or C.UTF-8 where that one is not UTF-8,
// so that the window system receives the title as UTF-8.
void use_utf8_ctype();
