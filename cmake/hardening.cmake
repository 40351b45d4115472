# SPDX-License-Identifier: MIT
# The hardening that Debian builds its own packages with: stack protector,
# fortified C library calls, a position-independent executable and a
# read-only relocation table resolved at start-up.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_link_options(LINKER:-z,relro LINKER:-z,now)

# Fortification needs an optimised build, and AddressSanitizer replaces the
# very calls it would check. The -U keeps a toolchain's own default from
# clashing with ours.
if(NOT QUARANTILE_SANITIZE AND NOT QUARANTILE_FUZZ)
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>"
                        "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
endif()
