# SPDX-License-Identifier: MIT
# The Debian package, built by scripts/make-deb from this tree's install with
# dpkg-deb. CPack's DEB generator is not used: it takes the modes of the
# archive's members from the files it writes, so the package changed with the
# umask of the build (docs/packaging.md).
set(QUARANTILE_MAINTAINER "Quarantile maintainers <maintainers@quarantile.invalid>"
    CACHE STRING "Maintainer named in the Debian package")

add_custom_target(deb
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-deb ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
            ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${QUARANTILE_MAINTAINER}
    VERBATIM USES_TERMINAL)
add_dependencies(deb quarantile quarantile_manual)
