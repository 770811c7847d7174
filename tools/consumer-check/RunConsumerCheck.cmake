# cmake -DBUILD_TREE=... -DCONSUMER_SOURCE=... -DWORK_DIR=... -DGENERATOR=... -DCXX_COMPILER=...
#       -P RunConsumerCheck.cmake
function(run_step description)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${description} failed (${status}):\n${out}\n${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
  set(step_error "${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
run_step("Installing the build tree" ${CMAKE_COMMAND} --install "${BUILD_TREE}" --prefix "${prefix}")
run_step("Configuring the consumer" ${CMAKE_COMMAND} -S "${CONSUMER_SOURCE}" -B "${WORK_DIR}/build"
         -G "${GENERATOR}" -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix})
run_step("Building the consumer" ${CMAKE_COMMAND} --build "${WORK_DIR}/build")
run_step("Running the consumer" "${WORK_DIR}/build/velomir-consumer")

set(expected "\\[WARN\\] \\[Velomir\\.ConsumerCheck\\] installed package works")
if(NOT step_error MATCHES "${expected}")
  message(FATAL_ERROR "The consumer's warning did not reach standard error:\n${step_error}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "The installed package builds and runs in another project")
