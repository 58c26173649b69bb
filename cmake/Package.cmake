# `make package` (cpack in the build folder): one Debian package of what the lv2 and program
# install components hold, laid out as `cmake --install --prefix /usr` lays them out:
#   /usr/lib/lv2/corvalstrip.lv2/            the LV2 bundle, where every LV2 host looks
#   /usr/bin/corvalstrip                     the program
#   /usr/share/corvalstrip/resources/        its artwork
#   /usr/lib/corvalstrip/Corvalstrip.aaxplugin/  the bundle that `corvalstrip describe` loads
# and whatever else those components install (manual pages, completions). The runtime
# libraries the binaries link become the package's dependencies through dpkg-shlibdeps.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvalstrip)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Hollowmere Craft")
set(CPACK_PACKAGE_CONTACT "Hollowmere Craft")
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
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# The two install components, together in one package.
set(CPACK_COMPONENTS_ALL lv2 program)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

include(CPack)
