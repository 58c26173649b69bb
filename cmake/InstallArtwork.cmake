# At install time, from the code that cmake/Artwork.cmake gives install(CODE):
# corvalstrip_install_artwork(PICTURES FONT FONT_NAME DIR) installs the pictures into DIR below
# the install prefix (and DESTDIR), and there links FONT_NAME to the system's font FONT: by a
# relative path where the link and the font lie in one top-level folder (/usr), else by its
# absolute path, as Debian's policy has links.
function(corvalstrip_install_artwork pictures font fontName dir)
  set(final "${CMAKE_INSTALL_PREFIX}/${dir}")
  file(INSTALL DESTINATION "${final}" TYPE FILE FILES ${pictures})
  string(REGEX MATCH "^/[^/]*" top "${final}")
  string(REGEX MATCH "^/[^/]*" fontTop "${font}")
  set(target "${font}")
  if(top STREQUAL fontTop)
    file(RELATIVE_PATH target "${final}" "${font}")
  endif()
  message(STATUS "Installing: $ENV{DESTDIR}${final}/${fontName} -> ${target}")
  file(CREATE_LINK "${target}" "$ENV{DESTDIR}${final}/${fontName}" SYMBOLIC)
endfunction()
