# Runs lv2_validate (VALIDATE) on the Turtle files of the bundle folder BUNDLE. All three files
# must exist and be read (the validator only says "Skipping file" of a file it cannot read), and the
# validator must report no error and no warning.
foreach(name manifest.ttl corvalstrip.ttl presets.ttl)
  if(NOT EXISTS "${BUNDLE}/${name}")
    message(FATAL_ERROR "${BUNDLE}/${name} was not generated")
  endif()
endforeach()
execute_process(COMMAND "${VALIDATE}" "${BUNDLE}/manifest.ttl" "${BUNDLE}/corvalstrip.ttl" "${BUNDLE}/presets.ttl"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
string(FIND "${report}" "Skipping file ${BUNDLE}" skipped)
if(NOT result EQUAL 0 OR NOT skipped EQUAL -1 OR report MATCHES "error:|warning:" OR NOT report MATCHES "Found 0 errors")
  message(FATAL_ERROR "lv2_validate does not accept the bundle's Turtle:\n${report}")
endif()
message(STATUS "${report}")
