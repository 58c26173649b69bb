# The Debian package of the build BUILD, made by cpack (CPACK) into a fresh folder OUT and
# unpacked there as dpkg unpacks it (DPKG_DEB -x), then looked at as a user's system sees it:
# the control file names the package, its version and the libraries its binaries link; lilv's
# lv2ls (LV2LS) finds both plug-ins in the unpacked LV2DIR (the build's CORVALSTRIP_LV2_DIR,
# else /usr/lib/lv2), which holds what the build's bundle folder BUNDLE holds; and the unpacked
# program runs from there: --help, describe (the host-simulator bundle it finds beside it),
# snapshot (its artwork) and demo (a render), with a home folder of its own. VERSION is the
# project's version.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/home")

execute_process(COMMAND "${CPACK}" -G DEB --config "${BUILD}/CPackConfig.cmake" -B "${OUT}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB debs "${OUT}/*.deb")
list(LENGTH debs nDebs)
if(NOT rc EQUAL 0 OR NOT nDebs EQUAL 1)
  message(FATAL_ERROR "cpack did not make one package in ${OUT}:\n${out}${err}")
endif()
message(STATUS "made ${debs}")

function(control field expected)
  execute_process(COMMAND "${DPKG_DEB}" --field "${debs}" ${field} OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT value MATCHES "${expected}")
    message(FATAL_ERROR "the package's ${field} is \"${value}\", not ${expected}")
  endif()
endfunction()
control(Package "^corvalstrip$")
control(Version "^${VERSION}$")
control(Section "^sound$")
# dpkg-shlibdeps names the libraries of the binaries: the C++ runtime, libsndfile (the
# program) and Cairo (the editor) among them.
control(Depends "libstdc\\+\\+6.*libsndfile1|libsndfile1.*libstdc\\+\\+6")
control(Depends "libcairo2")

set(root "${OUT}/root")
execute_process(COMMAND "${DPKG_DEB}" -x "${debs}" "${root}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed:\n${err}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../platform/lv2/CheckInstalledBundle.cmake)
if(LV2DIR STREQUAL "")
  set(LV2DIR /usr/lib/lv2)
endif()
check_installed_bundle("${root}${LV2DIR}" "${BUNDLE}" "${LV2LS}")

# run(NAME ARGS... [EXPECT text]): the unpacked program with these arguments in OUT.
function(run)
  cmake_parse_arguments(R "" "EXPECT" "ARGS" ${ARGN})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "HOME=${OUT}/home" "${root}/usr/bin/corvalstrip" ${R_ARGS}
                  WORKING_DIRECTORY "${OUT}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the unpacked corvalstrip ${R_ARGS} failed (${rc}):\n${out}${err}")
  endif()
  if(R_EXPECT AND NOT out MATCHES "${R_EXPECT}")
    message(FATAL_ERROR "the unpacked corvalstrip ${R_ARGS} does not say ${R_EXPECT}:\n${out}${err}")
  endif()
endfunction()
run(ARGS --help EXPECT "render")
run(ARGS describe EXPECT "Corvalstrip")
run(ARGS snapshot "${OUT}/panel.png")
run(ARGS demo)
foreach(made panel.png corvalstrip-demo/dry.wav corvalstrip-demo/processed.wav)
  if(NOT EXISTS "${OUT}/${made}")
    message(FATAL_ERROR "the unpacked program did not write ${OUT}/${made}")
  endif()
endforeach()
file(REMOVE_RECURSE "${OUT}")
