# One CTest test per GoogleTest suite of a test program: `<program> --gtest_filter=<suite>.*`,
# named after the suite (`Suite`, `Prefix/Suite` for a parameterized one, `Suite/0` for a typed
# one; `<program>:<suite>` when an earlier program has a suite of that name). A suite's tests
# share one process instead of starting the program once a test, which for the large test
# programs cost more than the tests themselves.
#
#   quendra_test_suites(<program> [DISCOVERY_TIMEOUT <seconds>] [PROPERTIES <name> <value>...])
#
# The PROPERTIES (LABELS, RESOURCE_LOCK, ENVIRONMENT, TIMEOUT, FIXTURES_REQUIRED, ...) go on each
# suite's test. After each link, this file run as a script (-P) asks the program for its tests
# (--gtest_list_tests) and writes its suites, one a line, which CTest reads when it starts; a
# program not built yet shows as the failing test <program>_NOT_BUILT. One test alone:
# `<program> --gtest_filter=Suite.Test`.
#
# A suite whose tests were all skipped (GTEST_SKIP) and none failed shows as skipped: GoogleTest's
# summary then ends with the list of skipped tests.

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
                  TIMEOUT ${TEST_DISCOVERY_TIMEOUT}
                  OUTPUT_VARIABLE listing
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}")
  endif()
  # A suite's line is its name and a dot, then a comment for a typed suite; its tests' lines
  # are indented.
  string(REGEX MATCHALL "\n[^ \n#]+\\." suite_lines "\n${listing}")
  set(suites "")
  foreach(line ${suite_lines})
    string(REGEX REPLACE "^\n|\\.$" "" suite "${line}")
    string(APPEND suites "${suite}\n")
  endforeach()
  file(WRITE "${SUITES_FILE}" "${suites}")
  return()
endif()

set(QUENDRA_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(quendra_test_suites program)
  cmake_parse_arguments(ARG "" "DISCOVERY_TIMEOUT" "PROPERTIES" ${ARGN})
  if(NOT ARG_DISCOVERY_TIMEOUT)
    set(ARG_DISCOVERY_TIMEOUT 60)
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${program}_suites")
  add_custom_command(TARGET ${program} POST_BUILD
    BYPRODUCTS "${base}.txt"
    COMMAND "${CMAKE_COMMAND}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${program}>"
            -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
            -D "TEST_DISCOVERY_TIMEOUT=${ARG_DISCOVERY_TIMEOUT}"
            -D "SUITES_FILE=${base}.txt"
            -P "${QUENDRA_TEST_SUITES_SCRIPT}"
    VERBATIM)
  set(properties "")
  foreach(item ${ARG_PROPERTIES})
    string(APPEND properties " [==[${item}]==]")
  endforeach()
  # The summary's last lines when every test of the suite ran was skipped: the count passed is
  # 0, then only skipped tests are listed (a failure would be listed after them).
  set(all_skipped "\\[  PASSED  \\] 0 tests\\.\n(\\[  SKIPPED \\] [^\n]*\n)+\n*$")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"if(EXISTS [==[${base}.txt]==])
  file(STRINGS [==[${base}.txt]==] suites)
  foreach(suite IN LISTS suites)
    set(name \"\${suite}\")
    get_property(taken GLOBAL PROPERTY QUENDRA_TEST_SUITE_NAMES)
    list(FIND taken \"\${name}\" taken_at)
    if(taken_at GREATER -1)
      set(name \"${program}:\${suite}\")
    endif()
    set_property(GLOBAL APPEND PROPERTY QUENDRA_TEST_SUITE_NAMES \"\${name}\")
    add_test(\"\${name}\" [==[$<TARGET_FILE:${program}>]==] \"--gtest_filter=\${suite}.*\")
    set_tests_properties(\"\${name}\" PROPERTIES WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
                         SKIP_REGULAR_EXPRESSION [==[${all_skipped}]==]${properties})
    if(suite MATCHES \"^DISABLED_\")
      set_tests_properties(\"\${name}\" PROPERTIES DISABLED TRUE)
    endif()
  endforeach()
else()
  add_test(${program}_NOT_BUILT ${program}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
