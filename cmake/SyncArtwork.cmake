# cmake -DSRC=<resources folder> -DDST=<folder> -DFONT=<font file> -DFONT_NAME=<name> -P SyncArtwork.cmake:
# makes DST hold the artwork as the build tree has it: each picture of SRC copied when it
# differs, FONT_NAME a link to the system's font FONT, and nothing else (a file that an older
# build put there is removed).
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY "${DST}")
file(GLOB pictures RELATIVE "${SRC}" "${SRC}/*.png")
file(GLOB present RELATIVE "${DST}" "${DST}/*")
foreach(name ${present})
  if(NOT name IN_LIST pictures AND NOT name STREQUAL FONT_NAME)
    file(REMOVE_RECURSE "${DST}/${name}")
  endif()
endforeach()
foreach(name ${pictures})
  file(COPY_FILE "${SRC}/${name}" "${DST}/${name}" ONLY_IF_DIFFERENT)
endforeach()
if(NOT IS_SYMLINK "${DST}/${FONT_NAME}")
  file(REMOVE "${DST}/${FONT_NAME}")
endif()
file(CREATE_LINK "${FONT}" "${DST}/${FONT_NAME}" SYMBOLIC)
