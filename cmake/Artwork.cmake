# The editor's artwork: the pictures in resources/ (drawn by tools/artwork) and the font, which is
# the system's Roboto (Debian's fonts-roboto-unhinted) under the file name the editor loads it by,
# a link to the system's file wherever the artwork lies.
find_file(CORVALSTRIP_FONT Roboto-Regular.ttf PATHS /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF
          NO_DEFAULT_PATH REQUIRED DOC "The Roboto font (Debian's fonts-roboto-unhinted)")
set(CORVALSTRIP_FONT_NAME Roboto-Regular.ttf)
file(GLOB CORVALSTRIP_PICTURES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*.png)

# corvalstrip_artwork_folder(TARGET DIR): a target, built by default and on every build, that
# keeps DIR the build tree's copy of the artwork (cmake/SyncArtwork.cmake).
function(corvalstrip_artwork_folder target dir)
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -DSRC=${PROJECT_SOURCE_DIR}/resources -DDST=${dir} -DFONT=${CORVALSTRIP_FONT}
            -DFONT_NAME=${CORVALSTRIP_FONT_NAME} -P ${PROJECT_SOURCE_DIR}/cmake/SyncArtwork.cmake
    COMMENT "Bringing the artwork in ${dir} up to date"
    VERBATIM)
endfunction()

# The code that installs the artwork, for install(CODE): into the data folder of the install
# prefix, where the program and every bundle installed with it find it (cmake/InstallArtwork.cmake).
include(GNUInstallDirs)
set(CORVALSTRIP_INSTALL_ARTWORK "
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallArtwork.cmake\")
  corvalstrip_install_artwork(\"${CORVALSTRIP_PICTURES}\" \"${CORVALSTRIP_FONT}\" ${CORVALSTRIP_FONT_NAME}
                              \"${CMAKE_INSTALL_DATADIR}/corvalstrip/resources\")
")
