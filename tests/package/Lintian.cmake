# lintian (LINTIAN; empty: not installed, and the test skips) on the package in OUT, with every
# tag shown (-I --pedantic): an error, a warning or an informational tag (the hardening tags
# among them) fails the test.
if(LINTIAN STREQUAL "")
  message("lintian is not installed: skipped")
  return()
endif()
file(GLOB deb "${OUT}/*.deb")
execute_process(COMMAND "${LINTIAN}" -I --pedantic "${deb}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("lintian -I --pedantic ${deb}:\n${out}")
string(REGEX MATCHALL "(^|\n)[EWI]: [^\n]*" failing "${out}")
if(failing OR NOT rc EQUAL 0)
  message(FATAL_ERROR "lintian finds fault with the package:\n${out}${err}")
endif()
