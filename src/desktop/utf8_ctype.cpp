// SPDX-License-Identifier: MIT
#include <clocale>
#include <cstring>

#include <langinfo.h>

#include "desktop/utf8_ctype.h"

// SDL's X11 backend encodes the title through the C library's character type:
// in a locale that is not UTF-8 the window gets no UTF-8 name and the em dash
// arrives as raw bytes. Only LC_CTYPE is touched, so number formatting stays C.
void use_utf8_ctype() {
    if (setlocale(LC_CTYPE, "") != nullptr && strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    setlocale(LC_CTYPE, "C.UTF-8");
}
