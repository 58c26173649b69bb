# Debian's hardening flags, as dpkg-buildflags gives them to a package build with every
# hardening feature on (DEB_BUILD_MAINT_OPTIONS=hardening=+all): on Debian 12 -D_FORTIFY_SOURCE=2,
# -fstack-protector-strong, -Wformat -Werror=format-security, -Wl,-z,relro and -Wl,-z,now, and -g,
# whose debug information the package splits off into its -dbgsym package. Two of its flags are
# left out: the optimisation level, which stays the build type's (-O2 for Release, at which the
# signal path is verified bit for bit), and -ffile-prefix-map, which would make the file names in
# debug information and messages relative to a folder that nothing records. -ffp-contract=off and
# -fno-fast-math are the project's own options and are untouched.
#
# corvalstrip_hardening(): adds them to every target of the calling folder and below, where
# dpkg-buildflags is installed, and then sets CORVALSTRIP_HARDENED in the caller.
function(corvalstrip_hardening)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    message(STATUS "dpkg-buildflags not found: building without Debian's hardening flags")
    return()
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-O|^-ffile-prefix-map=")
    set(${kind} ${flags})
  endforeach()
  message(STATUS "Debian's hardening flags: ${CPPFLAGS} ${CXXFLAGS} ${LDFLAGS}")
  add_compile_options(${CPPFLAGS} ${CXXFLAGS})
  add_link_options(${LDFLAGS})
  set(CORVALSTRIP_HARDENED ON PARENT_SCOPE)
endfunction()
