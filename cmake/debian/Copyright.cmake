# corvalstrip_copyright(LICENSE TEMPLATE OUT): the Debian copyright file OUT (machine-readable
# format) from TEMPLATE, with the project's copyright and licence text taken from the LICENSE
# file: its "Copyright (c) ..." line gives the holders of `Files: *`, and the paragraphs after
# that line become the text of the ISC licence paragraph, indented by one space, with a blank
# line written as " .". Made again whenever LICENSE or TEMPLATE changes.
function(corvalstrip_copyright license template out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license} ${template})
  file(READ ${license} text)
  if(NOT text MATCHES "Copyright \\(c\\) ([^\n]+)\n(.*)$")
    message(FATAL_ERROR "${license} has no \"Copyright (c) ...\" line")
  endif()
  set(CORVALSTRIP_COPYRIGHT "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" body)
  string(REPLACE "\n\n" "\n.\n" body "${body}")
  string(REPLACE "\n" "\n " body "${body}")
  set(CORVALSTRIP_LICENSE_TEXT " ${body}")
  configure_file(${template} ${out} @ONLY)
endfunction()
