# The folders as a stack of layers, bottom to top: dsp/ (the standard library only),
# platform/ (the framework and host-API layers, which know no plug-in), plugin/, bundles/ (the
# only place that names the plug-in), apps/. A file may include what lies in its own layer or
# below it; tools/, bench/ and tests/ stand outside the stack and no layer includes them.
#
#   cmake -DROOT=<source tree> -P Layers.cmake
#
# reads every #include of every source file in the layers, finds the file it names (beside the
# including file, else anywhere in the tree by the path as written) and fails, naming the file
# and the include, for each one that points up the stack. Includes in angle brackets
# of files outside the tree (the system's) are not ours; dsp/ may include only the standard
# library's headers, which have no extension.
if(NOT ROOT)
  message(FATAL_ERROR "give the source tree: cmake -DROOT=DIR -P Layers.cmake")
endif()
cmake_path(ABSOLUTE_PATH ROOT NORMALIZE)
string(REGEX REPLACE "/$" "" ROOT "${ROOT}")

set(layers dsp platform plugin bundles apps)
set(outside tools bench tests)

# rank_of(path var): the layer of a path relative to ROOT as its rank (0 = dsp), 5 for the
# folders outside the stack, -1 for anything else.
function(rank_of path var)
  string(REGEX MATCH "^[^/]+" top "${path}")
  list(FIND layers "${top}" rank)
  if(rank LESS 0)
    list(FIND outside "${top}" other)
    if(other GREATER_EQUAL 0)
      list(LENGTH layers rank)
    endif()
  endif()
  set(${var} ${rank} PARENT_SCOPE)
endfunction()

# Every source file of ours, by its name without the folder (for the includes that name a file
# by the include path rather than beside the including file).
set(sources)
foreach(folder IN LISTS layers outside)
  file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.c
       ${ROOT}/${folder}/*.cc ${ROOT}/${folder}/*.cpp)
  list(APPEND sources ${found})
endforeach()
foreach(path IN LISTS sources)
  get_filename_component(name "${path}" NAME)
  list(APPEND "byName:${name}" "${path}")
endforeach()

set(problems 0)
foreach(path IN LISTS sources)
  rank_of("${path}" rank)
  list(LENGTH layers top)
  if(rank GREATER_EQUAL top)
    continue()
  endif()
  list(GET layers ${rank} layer)
  get_filename_component(dir "${path}" DIRECTORY)
  file(STRINGS ${ROOT}/${path} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]" include "${line}")
    set(bracket "${CMAKE_MATCH_1}")
    set(named "${CMAKE_MATCH_2}")
    # The file it names: beside the including file (quotes only), else ours by that path.
    set(target "")
    set(beside "${dir}/${named}")
    cmake_path(NORMAL_PATH beside)
    if(bracket STREQUAL "\"" AND EXISTS ${ROOT}/${beside} AND NOT IS_DIRECTORY ${ROOT}/${beside})
      set(target "${beside}")
    else()
      get_filename_component(name "${named}" NAME)
      string(LENGTH "/${named}" tail)
      set(lowest "")
      foreach(candidate IN LISTS "byName:${name}")
        string(LENGTH "${candidate}" length)
        set(ending "")
        if(length GREATER tail)
          math(EXPR from "${length} - ${tail}")
          string(SUBSTRING "${candidate}" ${from} -1 ending)
        endif()
        if(candidate STREQUAL named OR ending STREQUAL "/${named}")
          # Where the name is found in several layers, the lowest is the one that may be meant.
          rank_of("${candidate}" candidateRank)
          if(lowest STREQUAL "" OR candidateRank LESS lowest)
            set(lowest ${candidateRank})
            set(target "${candidate}")
          endif()
        endif()
      endforeach()
    endif()
    string(STRIP "${line}" shown)
    if(target STREQUAL "")
      if(layer STREQUAL "dsp" AND named MATCHES "[./]")
        message(NOTICE "${path}: ${shown}: dsp/ includes only the standard library")
        math(EXPR problems "${problems} + 1")
      endif()
      continue()
    endif()
    rank_of("${target}" targetRank)
    if(targetRank GREATER rank)
      if(targetRank GREATER_EQUAL top)
        set(why "no layer includes a file of tools/, bench/ or tests/")
      elseif(rank EQUAL 0)
        set(why "dsp/ includes only the standard library")
      else()
        list(GET layers ${targetRank} upper)
        set(why "${layer}/ lies below ${upper}/")
      endif()
      message(NOTICE "${path}: ${shown} points up the stack to ${target}: ${why}")
      math(EXPR problems "${problems} + 1")
    endif()
  endforeach()
endforeach()

string(REPLACE ";" ", " stack "${layers}")
if(problems GREATER 0)
  message(FATAL_ERROR "${problems} include(s) point up the stack (${stack} from the bottom)")
endif()
list(LENGTH sources count)
message(STATUS "the includes of ${count} files point down the stack: ${stack} from the bottom")
