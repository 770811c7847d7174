# Each library (Platform, Velomir, QuendraApp) is made of feature folders. A folder's own
# CMakeLists.txt calls quendra_folder() to add its sources to the library and its *_test.cpp
# files to the library's test program, and links what the folder needs.
#
#   quendra_folder(<library> [LIBS <link items>...] [TEST_LIBS <link items>...])
function(quendra_folder library)
  cmake_parse_arguments(ARG "" "" "LIBS;TEST_LIBS" ${ARGN})
  file(GLOB folder_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  file(GLOB folder_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(folder_tests)
    list(REMOVE_ITEM folder_sources ${folder_tests})
  endif()
  if(folder_sources)
    target_sources(${library} PRIVATE ${folder_sources})
  endif()
  if(ARG_LIBS)
    target_link_libraries(${library} PRIVATE ${ARG_LIBS})
  endif()
  if(QUENDRA_BUILD_TESTS AND folder_tests)
    target_sources(${library}Tests PRIVATE ${folder_tests})
    if(ARG_TEST_LIBS)
      target_link_libraries(${library}Tests PRIVATE ${ARG_TEST_LIBS})
    endif()
  endif()
endfunction()

# Makes a library and its test program, then adds every sub-folder that has a CMakeLists.txt.
function(quendra_library library root)
  if(QUENDRA_BUILD_TESTS)
    add_executable(${library}Tests)
    target_link_libraries(${library}Tests PRIVATE ${library} GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${library}Tests DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "QUENDRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
  file(GLOB_RECURSE folder_lists CONFIGURE_DEPENDS ${root}/*/CMakeLists.txt)
  list(SORT folder_lists)
  foreach(list_file ${folder_lists})
    get_filename_component(folder ${list_file} DIRECTORY)
    add_subdirectory(${folder})
  endforeach()
endfunction()
