# A binary that links no library of the editor: neither Cairo, X11 (nor its xcb protocol
# library), FreeType, libpng nor libjpeg, directly (readelf) nor through another library (ldd).
# The DSP binary of the LV2 bundle: hosts load it where there may be no display, and only the
# UI binary draws. The corvalstrip program: its commands that draw load a library of their own.
# It also carries no request to stay loaded (NODELETE): nothing in it needs one.
# Arguments: -DBINARY=... -DREADELF=... -DLDD=...
execute_process(COMMAND ${READELF} -d ${BINARY} OUTPUT_VARIABLE dynamic ERROR_VARIABLE error RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf -d ${BINARY} failed: ${error}")
endif()
execute_process(COMMAND ${LDD} ${BINARY} OUTPUT_VARIABLE closure ERROR_VARIABLE error RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd ${BINARY} failed: ${error}")
endif()
if(NOT dynamic MATCHES "NEEDED")
  message(FATAL_ERROR "readelf shows no NEEDED entry in ${BINARY}; its output was:\n${dynamic}")
endif()

set(failures "")
foreach(library libcairo libX11 libxcb libfreetype libpng libjpeg)
  # A library's file name: the name, perhaps a version (libpng16), then a dot or a dash.
  set(file "${library}[0-9]*[.-][^] \t\n]*")
  string(REGEX MATCH "\\[${file}\\]" direct "${dynamic}")
  if(direct)
    string(APPEND failures "  links ${library} directly: ${direct}\n")
  endif()
  string(REGEX MATCH "(^|\n)[ \t]*${file}" indirect "${closure}")
  if(indirect)
    string(STRIP "${indirect}" indirect)
    string(APPEND failures "  loads ${library}: ${indirect}\n")
  endif()
endforeach()
if(dynamic MATCHES "NODELETE")
  string(APPEND failures "  is marked to stay loaded (NODELETE)\n")
endif()
if(failures)
  message(FATAL_ERROR "${BINARY}\n${failures}")
endif()
