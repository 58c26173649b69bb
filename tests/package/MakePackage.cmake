# The Debian package of the build BUILD, made by cpack (CPACK) into a fresh folder OUT: the
# package and, beside it, its debug symbols (a -dbgsym .ddeb).
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${CPACK}" -G DEB --config "${BUILD}/CPackConfig.cmake" -B "${OUT}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB debs "${OUT}/*.deb")
file(GLOB ddebs "${OUT}/*-dbgsym_*.ddeb")
list(LENGTH debs nDebs)
list(LENGTH ddebs nDdebs)
if(NOT rc EQUAL 0 OR NOT nDebs EQUAL 1 OR NOT nDdebs EQUAL 1)
  message(FATAL_ERROR "cpack did not make one package and its debug symbols in ${OUT}:\n${out}${err}")
endif()
message(STATUS "made ${debs} and ${ddebs}")
