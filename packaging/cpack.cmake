# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, vellicor_VERSION_ARCH.deb, made by CPack's DEB generator from everything
# `cmake --install` puts in place: cmake --build build --target package.
# Included by the top-level CMakeLists.txt, as CPack wants.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellicor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write a folder tree into a text file drawn as a tree")
# The extended description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vellicor writes the contents of a folder tree into a plain text file drawn as
a tree. In its window the user picks a folder and a results file, chooses
which files are wanted (type lists, other extensions, name patterns), what
each line shows (size, a file time, folder marks, per-folder counts and
totals) and what is left out, and presses Make. It can also draw a listing
into a JPEG picture and edit listings in a small viewer.
.
vellicor-cli makes the same listings from a terminal.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # vellicor_1.2_amd64.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Vellicor developers <developers@vellicor.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VELLICOR_WEBSITE})
# The libraries the programs link, read from the programs by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own German, French, ... texts for the standard dialog buttons; the window works without.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
# The windows ask for "MS Sans Serif"; Liberation Sans Narrow is the substitute whose widths come
# closest, so the main window keeps its designed size.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
# libgit2 is loaded by name only when a run asks for the .gitignore rules, so dpkg-shlibdeps does
# not see it: its package is named here (listing/CMakeLists.txt finds which one holds it).
if(VELLICOR_LIBGIT2_PACKAGE)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${VELLICOR_LIBGIT2_PACKAGE}")
endif()
# The same for libcrypto, loaded when a SHA-256 or MD5 hash is asked for (hash/CMakeLists.txt).
if(VELLICOR_LIBCRYPTO_PACKAGE)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${VELLICOR_LIBCRYPTO_PACKAGE}")
endif()
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
