# `cmake --install` of the lv2 component of the build BUILD, into a fresh folder OUT: with an
# install prefix the bundle goes into <prefix>/lib/lv2, without one into ~/.lv2 (HOME points
# into OUT here), and in both places it holds what the build's bundle holds and lilv finds
# both plug-ins there (LV2LS lists them). LV2DIR is the build's CORVALSTRIP_LV2_DIR, PREFIX its
# install prefix, BUNDLE its bundle folder.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/home")

file(GLOB_RECURSE built RELATIVE "${BUNDLE}" "${BUNDLE}/*")
list(SORT built)

function(check_installed lv2dir)
  set(installed "${lv2dir}/corvalstrip.lv2")
  file(GLOB_RECURSE copied RELATIVE "${installed}" "${installed}/*")
  list(SORT copied)
  if(NOT copied STREQUAL built)
    message(FATAL_ERROR "${installed} holds\n  ${copied}\nbut the build's bundle holds\n  ${built}")
  endif()
  foreach(f ${built})
    file(SHA256 "${BUNDLE}/${f}" a)
    file(SHA256 "${installed}/${f}" b)
    if(NOT a STREQUAL b)
      message(FATAL_ERROR "${installed}/${f} differs from the build's copy")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "LV2_PATH=${lv2dir}" "${LV2LS}" OUTPUT_VARIABLE listed RESULT_VARIABLE rc)
  foreach(uri urn:com.hollowmerecraft:corvalstrip:mono urn:com.hollowmerecraft:corvalstrip:stereo)
    string(FIND "${listed}" "${uri}" at)
    if(NOT rc EQUAL 0 OR at EQUAL -1)
      message(FATAL_ERROR "lv2ls does not find ${uri} in ${lv2dir}:\n${listed}")
    endif()
  endforeach()
endfunction()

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
  check_installed("${OUT}/dest${LV2DIR}")
  file(REMOVE_RECURSE "${OUT}")
  return()
endif()

install_lv2(--prefix "${OUT}/prefix")
check_installed("${OUT}/prefix/lib/lv2")
if(EXISTS "${OUT}/home/.lv2")
  message(FATAL_ERROR "an install with a prefix also wrote into ~/.lv2")
endif()

if(PREFIX STREQUAL "/usr/local")
  install_lv2()
  check_installed("${OUT}/home/.lv2")
endif()
file(REMOVE_RECURSE "${OUT}")
