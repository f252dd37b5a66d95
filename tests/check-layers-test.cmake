cmake_minimum_required(VERSION 3.22)
# The include check on small trees: a sound one passes, and each way a folder
# can stray from the layers it links fails naming what strays.
#   cmake -DCHECK=scripts/check-layers.cmake -DWORK=scratch-folder -P tests/check-layers-test.cmake

# Makes WORK/src from "path|include;..." entries and LINKS from `links`, runs
# the check and compares its outcome with `expected` ("" passes, else a text
# the failure must contain).
function(check_tree name files links expected)
  set(root ${WORK}/${name})
  file(REMOVE_RECURSE ${root})
  foreach(entry ${files})
    string(REPLACE "|" ";" parts "${entry}")
    list(POP_FRONT parts path)
    set(text "#pragma once\n")
    foreach(header ${parts})
      string(APPEND text "#include \"${header}\"\n")
    endforeach()
    file(WRITE ${root}/src/${path} "${text}")
  endforeach()
  file(WRITE ${root}/links.cmake "${links}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${root}/src -DLINKS=${root}/links.cmake -P ${CHECK}
                  RESULT_VARIABLE result ERROR_VARIABLE said OUTPUT_QUIET)
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      message(SEND_ERROR "${name}: the check failed on a sound tree:\n${said}")
    endif()
  elseif(result EQUAL 0)
    message(SEND_ERROR "${name}: the check passed, expected: ${expected}")
  else()
    string(REGEX REPLACE "[ \n]+" " " said "${said}")
    string(FIND "${said}" "${expected}" at)
    if(at LESS 0)
      message(SEND_ERROR "${name}: the failure does not say \"${expected}\":\n${said}")
    endif()
  endif()
endfunction()

set(sound "list(APPEND targets_base b)\nlist(APPEND targets_core c)\nlist(APPEND links_core base)\n")
check_tree(sound "base/A.h;core/B.h|base/A.h|core/C.h;core/C.h" "${sound}" "")
check_tree(not_linked "base/A.h;core/B.h|base/A.h;core/C.cpp|classifiers/D.h" "${sound}"
           "src/core/C.cpp: #include \"classifiers/D.h\" (the targets of src/core, c, link base)")
check_tree(linked_unused "base/A.h;core/B.h|core/C.h;core/C.h" "${sound}"
           "src/core: its targets (c) link base, which none of its sources includes")
check_tree(linked_above "base/A.h|core/B.h;core/B.h|base/A.h"
           "${sound}list(APPEND links_base core)\n" "src/base links core, a layer not below it")
check_tree(no_layer "base/A.h;core/B.h|base/A.h;util/E.h" "${sound}" "src/util: a folder that is no layer")
