# The test list as CTest shows it: every test carries the label of its area, and every name is
# readable and stable, short enough for one line of `ctest -N` (at most LIMIT characters) and
# free of what GoogleTest prints for a parameter it cannot name (memory bytes, "GetParam()").
#
#   cmake -DCTEST=<ctest> -DBUILD=<build tree> -DAREAS="dsp;plugin;..." -DLIMIT=160 -P TestList.cmake
foreach(var CTEST BUILD AREAS LIMIT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "TestList.cmake needs -D${var}=...")
  endif()
endforeach()

function(list_tests var)
  execute_process(COMMAND ${CTEST} --test-dir ${BUILD} -N ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ctest -N ${ARGN} failed (${rc}): ${err}")
  endif()
  string(REPLACE ";" "\\;" out "${out}")
  string(REPLACE "\n" ";" lines "${out}")
  set(tests "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^ *Test +#[0-9]+: ")
      list(APPEND tests "${line}")
    endif()
  endforeach()
  set(${var} "${tests}" PARENT_SCOPE)
endfunction()

set(faults "")
list_tests(all)
foreach(line IN LISTS all)
  string(LENGTH "${line}" length)
  if(length GREATER LIMIT)
    string(APPEND faults "longer than ${LIMIT} characters: ${line}\n")
  endif()
  string(REGEX REPLACE "^ *Test +#[0-9]+: " "" name "${line}")
  if(name MATCHES "byte object|GetParam|TypeParam|#|[<>]")
    string(APPEND faults "not a readable, stable name: ${line}\n")
  endif()
endforeach()

string(JOIN "|" areas ${AREAS})
list_tests(unlabelled -LE "^(${areas})$")
foreach(line IN LISTS unlabelled)
  string(APPEND faults "no area among its labels: ${line}\n")
endforeach()

if(faults)
  message(FATAL_ERROR "${faults}")
endif()
list(LENGTH all count)
message(STATUS "${count} tests, each named readably and labelled with its area")
