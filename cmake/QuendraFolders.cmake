# Each library (Platform, PlatformDesktop, Velomir, QuendraApp) is made of feature folders. A
# folder's own CMakeLists.txt calls quendra_folder() to add its sources to the library and its
# *_test.cpp files to the library's test program, and links what the folder needs.
#
#   quendra_folder(<library> [LIBS <link items>...] [TEST_LIBS <link items>...]
#                  [EXCLUDE <source>...] [PRIVATE_HEADERS <header>...] [TESTS_APART])
#
# EXCLUDE keeps sources out of the library (the folder builds them into a target of its own).
# PRIVATE_HEADERS are the folder's headers that are never installed: those that include another
# library's headers, for the folder's own sources and the build's other targets only.
# TESTS_APART leaves the folder's *_test.cpp files to a test program the folder makes itself
# (tests that need the servers of scripts/desktop-test, say).
# Every folder is recorded in the global property QUENDRA_FOLDERS_<library> (paths from the
# repository root), which the install rules and the layer check read.
function(quendra_folder library)
  cmake_parse_arguments(ARG "TESTS_APART" "" "LIBS;TEST_LIBS;EXCLUDE;PRIVATE_HEADERS" ${ARGN})
  file(GLOB folder_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  file(GLOB folder_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(folder_tests)
    list(REMOVE_ITEM folder_sources ${folder_tests})
  endif()
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(folder_sources)
    target_sources(${library} PRIVATE ${folder_sources})
  endif()
  if(ARG_LIBS)
    target_link_libraries(${library} PRIVATE ${ARG_LIBS})
  endif()
  if(QUENDRA_BUILD_TESTS AND folder_tests AND NOT ARG_TESTS_APART)
    target_sources(${library}Tests PRIVATE ${folder_tests})
    if(ARG_TEST_LIBS)
      target_link_libraries(${library}Tests PRIVATE ${ARG_TEST_LIBS})
    endif()
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY QUENDRA_FOLDERS_${library} ${folder})
  foreach(header ${ARG_PRIVATE_HEADERS})
    set_property(GLOBAL APPEND PROPERTY QUENDRA_PRIVATE_HEADERS ${folder}/${header})
  endforeach()
endfunction()

# Makes a library's test program; the folders that name the library add its tests.
function(quendra_test_program library)
  if(QUENDRA_BUILD_TESTS)
    add_executable(${library}Tests)
    target_link_libraries(${library}Tests PRIVATE ${library} GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${library}Tests DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "QUENDRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()

# Makes a library's test program, then adds every sub-folder that has a CMakeLists.txt. Folders
# under one root may name different libraries (Platform's folders build Platform and
# PlatformDesktop); each of those libraries needs its test program made first.
function(quendra_library library root)
  quendra_test_program(${library})
  file(GLOB_RECURSE folder_lists CONFIGURE_DEPENDS ${root}/*/CMakeLists.txt)
  list(SORT folder_lists)
  foreach(list_file ${folder_lists})
    get_filename_component(folder ${list_file} DIRECTORY)
    add_subdirectory(${folder})
  endforeach()
endfunction()

# A shared library of this build: versioned file names (lib<output name>.so.<major> as the
# SONAME), and only the project's own namespaces exported (cmake/ExportedSymbols.cmake), so that
# the templates of the libraries it uses inside (nlohmann-json, Eigen, ...) stay private to it.
function(quendra_shared_library library output_name)
  set_target_properties(${library} PROPERTIES
    OUTPUT_NAME ${output_name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    LINK_DEPENDS ${QUENDRA_VERSION_SCRIPT})
  target_link_options(${library} PRIVATE
    "LINKER:--version-script=${QUENDRA_VERSION_SCRIPT}")
endfunction()

# Compiles `document` into `library` as `std::string_view <namespace>::<function>()` through a
# small static library `name` (cmake/EmbedText.cmake writes the source at build time), so a
# built-in document is never read at run time.
function(quendra_embedded_text library name document namespace function)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${document} -DOUTPUT=${source}
            -DNAMESPACE=${namespace} -DFUNCTION=${function} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
    DEPENDS ${document} ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
    COMMENT "Embedding ${document}")
  add_library(${name} STATIC ${source})
  target_link_libraries(${library} PRIVATE ${name})
endfunction()
