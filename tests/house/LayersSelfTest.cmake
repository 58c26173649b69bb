# Layers.cmake on small trees made here, one per case: a file that includes another, and
# whether the check must name that include as pointing up the stack ("up") or pass ("ok").
#
#   cmake -DCHECK=Layers.cmake -DWORK=<scratch folder> -P LayersSelfTest.cmake
if(NOT CHECK OR NOT WORK)
  message(FATAL_ERROR "give -DCHECK=Layers.cmake -DWORK=DIR")
endif()

# including file | its include line | the file it names, made in the tree ("-": none) | up/ok
set(cases
  "dsp/Filter.h|#include \"Param.h\"|platform/plug/Param.h|up"
  "dsp/Filter.cpp|#include <sndfile.h>|-|up"
  "dsp/Filter.cpp|#include <cmath>|-|ok"
  "dsp/Filter.cpp|#include \"Section.h\"|dsp/Section.h|ok"
  "platform/plug/Param.h|#include \"Strip.h\"|plugin/Strip.h|up"
  "platform/lv2/Wrapper.cpp|#include \"Binding.h\"|bundles/lv2/Binding.h|up"
  "platform/aax/Wrapper.cpp|#include \"../../plugin/Strip.h\"|plugin/Strip.h|up"
  "platform/graphics/Draw.cpp|#include <render/Render.h>|apps/tool/render/Render.h|up"
  "platform/lv2/Wrapper.cpp|#include \"Param.h\"|platform/plug/Param.h|ok"
  "plugin/Strip.cpp|#include \"Param.h\"|platform/plug/Param.h|ok"
  "plugin/Strip.cpp|#include \"Section.h\"|dsp/Section.h|ok"
  "plugin/Strip.cpp|#include \"Binding.h\"|bundles/lv2/Binding.h|up"
  "plugin/Strip.cpp|#include \"Layout.h\"|tools/artwork/Layout.h|up"
  "bundles/lv2/Binding.cpp|#include \"Strip.h\"|plugin/Strip.h|ok"
  "bundles/aax/Binding.cpp|#include \"Render.h\"|apps/tool/Render.h|up"
  "apps/tool/Main.cpp|#include \"Binding.h\"|bundles/lv2/Binding.h|ok"
  "apps/tool/Main.cpp|#include \"Helper.h\"|tests/apps/Helper.h|up"
  "tests/apps/Helper.h|#include \"Render.h\"|apps/tool/Render.h|ok"
)

set(failures 0)
set(index 0)
foreach(case IN LISTS cases)
  math(EXPR index "${index} + 1")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 from)
  list(GET fields 1 include)
  list(GET fields 2 named)
  list(GET fields 3 expected)

  set(tree ${WORK}/case${index})
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/${from} "// includes\n\n${include}\n\n#include <vector>\n")
  if(NOT named STREQUAL "-")
    file(WRITE ${tree}/${named} "#pragma once\n")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${err}" "${from}: ${include}" named_at)

  if(expected STREQUAL "up" AND (result EQUAL 0 OR named_at LESS 0))
    message(NOTICE "case ${index}: ${from} with ${include} (${named}) should fail, naming the include; "
                   "exit ${result}, said:\n${out}${err}")
    math(EXPR failures "${failures} + 1")
  elseif(expected STREQUAL "ok" AND NOT result EQUAL 0)
    message(NOTICE "case ${index}: ${from} with ${include} (${named}) should pass; exit ${result}, said:\n${out}${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

# A name found in two layers is the lower one's for a file that may include it there.
set(tree ${WORK}/two-layers)
file(REMOVE_RECURSE ${tree})
file(WRITE ${tree}/plugin/Strip.cpp "#include \"Common.h\"\n")
file(WRITE ${tree}/dsp/Common.h "#pragma once\n")
file(WRITE ${tree}/apps/tool/Common.h "#pragma once\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -P ${CHECK} RESULT_VARIABLE result OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(NOTICE "a name in dsp/ and apps/ included by plugin/ should pass; exit ${result}, said:\n${err}")
  math(EXPR failures "${failures} + 1")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the include check went wrong")
endif()
