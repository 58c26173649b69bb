# The Debian package in OUT, unpacked as dpkg unpacks it (DPKG_DEB -x) into a scratch root of its
# own, and looked at as a user's system sees it: the control file names the package, its
# version and the libraries its binaries link; lilv's lv2ls (LV2LS) finds both plug-ins in the
# unpacked LV2DIR (the build's CORVALSTRIP_LV2_DIR, else /usr/lib/lv2), which holds what the
# build's bundle folder BUNDLE holds; and the program is used as a user uses it: by its bare
# name from $PATH, in a working folder of its own that has nothing to do with the package, by a
# user who is not root (nobody, when the test runs as root). It draws the editor with its
# artwork, renders the sound file SOUND, describes the host-simulator bundle it finds and plays
# its demo; without its artwork, drawing fails. VERSION is the project's version, FONT the
# system's Roboto font.
file(GLOB deb "${OUT}/*.deb")

# A world-searchable scratch folder: the build folder may lie where that user cannot go.
execute_process(COMMAND mktemp -d -t corvalstrip-package.XXXXXX OUTPUT_VARIABLE scratch
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mktemp -d failed")
endif()
set(root "${scratch}/root")
set(home "${scratch}/home")
set(work "${scratch}/work")
file(MAKE_DIRECTORY "${home}" "${work}")
file(CHMOD "${scratch}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                   WORLD_READ WORLD_EXECUTE)
file(CHMOD "${home}" "${work}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE
                                          GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
file(COPY "${SOUND}" DESTINATION "${work}")

# fail(MESSAGE): the test fails, leaving no scratch folder behind.
macro(fail message)
  file(REMOVE_RECURSE "${scratch}")
  message(FATAL_ERROR "${message}")
endmacro()

function(control field expected)
  execute_process(COMMAND "${DPKG_DEB}" --field "${deb}" ${field} OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT value MATCHES "${expected}")
    fail("the package's ${field} is \"${value}\", not ${expected}")
  endif()
endfunction()
control(Package "^corvalstrip$")
control(Version "^${VERSION}$")
control(Section "^sound$")
control(Maintainer "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
# dpkg-shlibdeps names the libraries of the binaries: the C++ runtime, libsndfile (the
# program) and Cairo (the editor) among them.
control(Depends "libstdc\\+\\+6.*libsndfile1|libsndfile1.*libstdc\\+\\+6")
control(Depends "libcairo2")
# The font of the editor and the charts is the system's.
control(Depends "fonts-roboto-unhinted")

execute_process(COMMAND "${DPKG_DEB}" -x "${deb}" "${root}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("dpkg-deb -x failed:\n${err}")
endif()
# The package's artwork links the font that its dependency fonts-roboto-unhinted installs: the
# scratch root gets that file where the dependency puts it, as a link to this system's copy.
file(RELATIVE_PATH fontLink /usr/share/corvalstrip/resources "${FONT}")
file(READ_SYMLINK "${root}/usr/share/corvalstrip/resources/Roboto-Regular.ttf" linked)
if(NOT linked STREQUAL fontLink)
  fail("the package's font is a link to ${linked}, not to ${fontLink}")
endif()
get_filename_component(fontDir "${root}${FONT}" DIRECTORY)
file(MAKE_DIRECTORY "${fontDir}")
file(CREATE_LINK "${FONT}" "${root}${FONT}" SYMBOLIC)

include(${CMAKE_CURRENT_LIST_DIR}/../platform/lv2/CheckInstalledBundle.cmake)
# Into /usr/lib/lv2, with the artwork in /usr/share/corvalstrip; into a folder the build names,
# with its own.
set(artwork "")
if(LV2DIR STREQUAL "")
  set(LV2DIR /usr/lib/lv2)
  set(artwork SHARED_ARTWORK)
endif()
check_installed_bundle("${root}${LV2DIR}" "${BUNDLE}" "${LV2LS}" STRIPPED ${artwork})

# The user: nobody when the test runs as root, else the one running it.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(asUser "")
if(uid STREQUAL "0")
  set(asUser setpriv --reuid=nobody --regid=nogroup --clear-groups)
endif()

# run(ARGS... [EXPECT text] [STATUS n]): corvalstrip by its bare name with these arguments in the
# working folder, with only the unpacked bin folder and the system's on $PATH; it must end with
# exit status n (default 0) and print text (on stdout, or on stderr for a failure).
function(run)
  cmake_parse_arguments(R "" "EXPECT;STATUS" "ARGS" ${ARGN})
  if(NOT DEFINED R_STATUS)
    set(R_STATUS 0)
  endif()
  execute_process(COMMAND ${asUser} env -i "PATH=${root}/usr/bin:/usr/bin:/bin" "HOME=${home}" corvalstrip ${R_ARGS}
                  WORKING_DIRECTORY "${work}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "${R_STATUS}")
    fail("corvalstrip ${R_ARGS}, from the unpacked package, ended with ${rc}, not ${R_STATUS}:\n${out}${err}")
  endif()
  if(R_EXPECT AND NOT "${out}${err}" MATCHES "${R_EXPECT}")
    fail("corvalstrip ${R_ARGS}, from the unpacked package, does not say ${R_EXPECT}:\n${out}${err}")
  endif()
  if(R_STATUS EQUAL 0 AND err MATCHES "artwork missing")
    fail("corvalstrip ${R_ARGS}, from the unpacked package, misses artwork:\n${err}")
  endif()
endfunction()
run(ARGS --version EXPECT "^corvalstrip ${VERSION}\n$")
run(ARGS --help EXPECT "render")
run(ARGS describe EXPECT "Corvalstrip")
run(ARGS snapshot panel.png)
run(ARGS render -q tiny.wav tiny-strip.wav)
run(ARGS demo)
foreach(made panel.png tiny-strip.wav corvalstrip-demo/dry.wav corvalstrip-demo/processed.wav)
  if(NOT EXISTS "${work}/${made}")
    fail("the unpacked program did not write ${made}")
  endif()
endforeach()

# Without the artwork, a command that draws fails and writes nothing.
file(RENAME "${root}/usr/share/corvalstrip/resources" "${root}/usr/share/corvalstrip/hidden")
run(ARGS snapshot hidden.png STATUS 1 EXPECT "artwork missing or unreadable: BG.png")
if(EXISTS "${work}/hidden.png")
  fail("corvalstrip snapshot wrote a picture without its artwork")
endif()
file(REMOVE_RECURSE "${scratch}")
