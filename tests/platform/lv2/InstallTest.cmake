# `cmake --install` of the lv2 component of the build BUILD, into a fresh folder OUT: with an
# install prefix the bundle goes into <prefix>/lib/lv2, without one into ~/.lv2 (HOME points
# into OUT here), and in both places it holds what the build's bundle holds and lilv finds
# both plug-ins there (LV2LS lists them). LV2DIR is the build's CORVALSTRIP_LV2_DIR, PREFIX its
# install prefix, BUNDLE its bundle folder.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/home")

include(${CMAKE_CURRENT_LIST_DIR}/CheckInstalledBundle.cmake)

# Installs with HOME pointing into OUT; DESTDIR, where given, keeps an absolute folder in OUT too.
function(install_lv2)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "HOME=${OUT}/home" "DESTDIR=${DESTDIR}"
                          ${CMAKE_COMMAND} --install "${BUILD}" --component lv2 ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install ${ARGN} failed:\n${out}${err}")
  endif()
endfunction()

set(DESTDIR "")
if(NOT LV2DIR STREQUAL "")
  # The build names its own folder: installed under OUT, never into the folder itself.
  set(DESTDIR "${OUT}/dest")
  install_lv2()
  check_installed_bundle("${OUT}/dest${LV2DIR}" "${BUNDLE}" "${LV2LS}")
  file(REMOVE_RECURSE "${OUT}")
  return()
endif()

install_lv2(--prefix "${OUT}/prefix")
check_installed_bundle("${OUT}/prefix/lib/lv2" "${BUNDLE}" "${LV2LS}" SHARED_ARTWORK)
if(EXISTS "${OUT}/home/.lv2")
  message(FATAL_ERROR "an install with a prefix also wrote into ~/.lv2")
endif()

if(PREFIX STREQUAL "/usr/local")
  install_lv2()
  check_installed_bundle("${OUT}/home/.lv2" "${BUNDLE}" "${LV2LS}")
endif()
file(REMOVE_RECURSE "${OUT}")
