# Runs CheckLayers.cmake on a scratch copy of a library's sources and table: the copy passes as
# it stands, and each deliberately wrong include, written into one file of the copy on its own,
# makes the check fail, naming that file and that include.
#
#   cmake -DCHECKER=<CheckLayers.cmake> -DROOT=<library folder> -DTABLE=<its Layers.txt>
#         -DPREFIX=<include prefix> -DWORK=<scratch folder>
#         -DCASES=<file>=<included path>|... -P CheckLayersCopyTest.cmake
#
# A case's file is given from ROOT; when it exists the include is added to its end.
cmake_minimum_required(VERSION 3.25)
foreach(variable CHECKER ROOT TABLE PREFIX WORK CASES)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "CheckLayersCopyTest.cmake needs -D${variable}=...")
  endif()
endforeach()

get_filename_component(root_name "${ROOT}" NAME)
set(copy "${WORK}/${root_name}")
file(REMOVE_RECURSE "${WORK}")
file(COPY "${ROOT}" DESTINATION "${WORK}" FILES_MATCHING PATTERN "*.cpp" PATTERN "*.hpp")
file(COPY_FILE "${TABLE}" "${WORK}/Layers.txt")

function(run_check out_result out_said)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${copy} -DTABLE=${WORK}/Layers.txt
                          -DPREFIX=${PREFIX} -P "${CHECKER}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\n" " " said "${out}${err}")
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_said} "${said}" PARENT_SCOPE)
endfunction()

run_check(result said)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the check failed on the untouched copy: ${said}")
endif()

set(failed "")
string(REPLACE "|" ";" cases "${CASES}")
list(LENGTH cases case_count)
foreach(case IN LISTS cases)
  if(NOT case MATCHES "^([^=]+)=(.+)$")
    message(FATAL_ERROR "a case is \"<file>=<included path>\", not \"${case}\"")
  endif()
  set(file "${CMAKE_MATCH_1}")
  set(included "${CMAKE_MATCH_2}")
  set(path "${copy}/${file}")
  set(original "")
  set(existed FALSE)
  if(EXISTS "${path}")
    set(existed TRUE)
    file(READ "${path}" original)
  endif()
  file(WRITE "${path}" "${original}#include \"${included}\"\n")
  run_check(result said)
  string(REGEX REPLACE "([][+.*()^$?|])" "\\\\\\1" expected "${file} includes ${included}: ")
  if(result EQUAL 0)
    list(APPEND failed "not caught: ${file} including ${included}")
  elseif(NOT said MATCHES "${expected}")
    list(APPEND failed "caught but not named: ${file} including ${included}: ${said}")
  endif()
  if(existed)
    file(WRITE "${path}" "${original}")
  else()
    file(REMOVE "${path}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")

if(failed)
  foreach(line IN LISTS failed)
    message(NOTICE "${line}")
  endforeach()
  message(FATAL_ERROR "the layer check missed deliberate wrong includes")
endif()
message(STATUS "the layer check caught all ${case_count} deliberate wrong includes")
