# `make package` (cpack in the build folder): one Debian package of what the lv2, program and
# package install components hold, laid out as `cmake --install --prefix /usr` lays them out:
#   /usr/lib/lv2/corvalstrip.lv2/            the LV2 bundle, where every LV2 host looks
#   /usr/bin/corvalstrip                     the program
#   /usr/share/corvalstrip/resources/        the artwork of the program and both bundles, once,
#                                            its font a link to fonts-roboto-unhinted's
#   /usr/lib/corvalstrip/Corvalstrip.aaxplugin/  the bundle that `corvalstrip describe` loads
#   /usr/lib/corvalstrip/drawing/            the library that the program's drawing commands load
#   /usr/share/doc/corvalstrip/              the copyright file and the changelog
# and whatever else those components install (manual pages, completions). The runtime
# libraries the binaries link become the package's dependencies through dpkg-shlibdeps. The
# binaries are built with debug information (cmake/Hardening.cmake); cpack strips them in the
# package and keeps their debug information in corvalstrip-dbgsym_<version>_<arch>.ddeb beside
# it, found by build ID under /usr/lib/debug/.build-id.

include(GNUInstallDirs)

set(CORVALSTRIP_MAINTAINER "Hollowmere Craft <corvalstrip@hollowmerecraft.com>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvalstrip)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Hollowmere Craft")
set(CPACK_PACKAGE_CONTACT "${CORVALSTRIP_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "analogue console channel strip: LV2 plug-in and file renderer")
# The long description, under the summary line; CPack indents it as the control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Corvalstrip models an analogue mixing-console channel strip: a microphone
preamplifier with two saturation curves and optional 2x oversampling, a
four-position high-pass, a low shelf, a mid bell, a high shelf and an output
trim, with a bitmap editor.

This package holds the mono and stereo LV2 plug-ins with their editor, for
LV2 hosts such as Ardour, Carla and jalv, and the corvalstrip program, which
renders sound files through the strip.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The editor's font is the system's Roboto, linked from the artwork folder.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-roboto-unhinted)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# The three install components, together in one package.
set(CPACK_COMPONENTS_ALL lv2 program package)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

# What only the package holds: the copyright file, made from LICENSE, and the changelog (a
# native package's, changelog.gz). Its first entry must be this version's.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog changelogHead LIMIT_COUNT 1)
if(NOT changelogHead MATCHES "^corvalstrip \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog begins \"${changelogHead}\", not with version ${PROJECT_VERSION}")
endif()
set(CORVALSTRIP_DEBIAN_DIR ${PROJECT_BINARY_DIR}/debian)
include(${PROJECT_SOURCE_DIR}/cmake/debian/Copyright.cmake)
corvalstrip_copyright(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in
                      ${CORVALSTRIP_DEBIAN_DIR}/copyright)
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CORVALSTRIP_DEBIAN_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${CORVALSTRIP_DEBIAN_DIR}/changelog
  COMMAND ${GZIP} -9nf ${CORVALSTRIP_DEBIAN_DIR}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
  COMMENT "Compressing the Debian changelog"
  VERBATIM)
add_custom_target(corvalstrip_debian_changelog ALL DEPENDS ${CORVALSTRIP_DEBIAN_DIR}/changelog.gz)
install(FILES ${CORVALSTRIP_DEBIAN_DIR}/copyright ${CORVALSTRIP_DEBIAN_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvalstrip COMPONENT package EXCLUDE_FROM_ALL)

# Before cpack splits the debug information off and strips the binaries: the .comment and
# .note sections that a stripped Debian binary goes without.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/RemoveUnneededSections.cmake)

include(CPack)
