# Run by cpack on the installed files before it packages them (CPACK_PRE_BUILD_SCRIPTS): takes
# the .comment and .note sections (the compiler's name and version) out of every ELF file, as
# Debian's own packaging does when it strips a binary. The debug information stays, for cpack
# to split off into the -dbgsym package.
find_program(OBJCOPY objcopy REQUIRED)
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(f ${files})
  if(IS_SYMLINK "${f}")
    continue()
  endif()
  file(READ "${f}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND ${OBJCOPY} --remove-section=.comment --remove-section=.note "${f}"
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "objcopy could not take the unneeded sections out of ${f}:\n${err}")
    endif()
  endif()
endforeach()
