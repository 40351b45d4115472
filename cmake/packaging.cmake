# The Debian package that `make package` builds.
set(QUARANTILE_MAINTAINER "Quarantile maintainers <maintainers@quarantile.invalid>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarantile)
set(CPACK_PACKAGE_VENDOR Velmor)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "falling-block puzzle of two factions")
set(CPACK_PACKAGE_DESCRIPTION
"Quarantile is a single-player falling-block puzzle for the desktop. The
seven four-cell pieces belong to one of two factions and each falls toward
one of the four edges of a square board. Any straight run of eight or more
cells of one faction is purged in groups of eight; loose cells then slide
the way the pieces fall, so purges can chain.
.
It opens one window through SDL2, under X11 or Wayland, is played with the
keyboard alone and keeps no files or settings.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUARANTILE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the runtime packages of the libraries the binary links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
