# Copies the artwork into the bundle's resources folder if there is any: cmake -DSRC=... -DDST=... -P
file(MAKE_DIRECTORY "${DST}")
if(IS_DIRECTORY "${SRC}")
  file(GLOB entries "${SRC}/*")
  if(entries)
    file(COPY ${entries} DESTINATION "${DST}")
  endif()
endif()
