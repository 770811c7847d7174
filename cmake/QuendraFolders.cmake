# Each library (Platform, PlatformDesktop, Velomir, QuendraApp) is made of feature folders. A
# folder's own CMakeLists.txt calls quendra_folder() to add its sources to the library and its
# *_test.cpp files to the library's test program, and links what the folder needs.
#
#   quendra_folder(<library> [LIBS <link items>...] [TEST_LIBS <link items>...]
#                  [EXCLUDE <source>...] [PRIVATE_HEADERS <header>...] [ALONE <source>...]
#                  [PLAIN <source>...] [TESTS_APART] [BACKEND])
#
# EXCLUDE keeps sources out of the library (the folder builds them into a target of its own).
# PRIVATE_HEADERS are the folder's headers that are never installed: those that include another
# library's headers, for the folder's own sources and the build's other targets only.
# ALONE names sources (library or test) compiled on their own, outside the folder's unity
# batches (quendra_speed_up_build below), because a name they keep to themselves is another
# source's too.
# PLAIN names sources compiled alone and without the precompiled headers: GCC 12 reports a false
# -Warray-bounds in a few string concatenations once other headers come first.
# TESTS_APART leaves the folder's *_test.cpp files to a test program the folder makes itself
# (tests that need the servers of scripts/desktop-test, say).
# BACKEND marks a folder of Platform that backs the interfaces with a desktop library (PulseAudio,
# Qt, X11, ...): the interface folders include none of it (tools/layer-check).
# Every folder is recorded in the global property QUENDRA_FOLDERS_<library> (paths from the
# repository root), which the install rules and the layer check read; a backend folder in
# QUENDRA_BACKEND_FOLDERS as well.
function(quendra_folder library)
  cmake_parse_arguments(ARG "TESTS_APART;BACKEND" "" "LIBS;TEST_LIBS;EXCLUDE;PRIVATE_HEADERS;ALONE;PLAIN" ${ARGN})
  foreach(source ${ARG_ALONE} ${ARG_PLAIN})
    set(alone_properties SKIP_UNITY_BUILD_INCLUSION ON)
    if(source IN_LIST ARG_PLAIN)
      list(APPEND alone_properties SKIP_PRECOMPILE_HEADERS ON)
    endif()
    # Here too, for the test programs the folder makes itself.
    set_source_files_properties(${source} PROPERTIES ${alone_properties})
    foreach(target ${library} ${library}Tests)
      if(TARGET ${target})
        set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${source} TARGET_DIRECTORY ${target}
                                    PROPERTIES ${alone_properties})
      endif()
    endforeach()
  endforeach()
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
  if(ARG_BACKEND)
    set_property(GLOBAL APPEND PROPERTY QUENDRA_BACKEND_FOLDERS ${folder})
  endif()
  foreach(header ${ARG_PRIVATE_HEADERS})
    set_property(GLOBAL APPEND PROPERTY QUENDRA_PRIVATE_HEADERS ${folder}/${header})
  endforeach()
endfunction()

# Makes a library's test program; the folders that name the library add its tests. A program
# named in QUENDRA_INSTRUMENTED_ONLY_TESTS is made but left out of the default build and of CTest
# (`cmake --build build --target <program>` still builds it): scripts/test runs the platform
# layer's and the speech package's tests once, in the instrumented build (scripts/sanitize),
# which checks what the plain run checks and memory and undefined behaviour besides.
function(quendra_test_program library)
  if(QUENDRA_BUILD_TESTS)
    if("${library}Tests" IN_LIST QUENDRA_INSTRUMENTED_ONLY_TESTS)
      add_executable(${library}Tests EXCLUDE_FROM_ALL)
    else()
      add_executable(${library}Tests)
      quendra_test_suites(${library}Tests
                          PROPERTIES ENVIRONMENT "QUENDRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    endif()
    target_link_libraries(${library}Tests PRIVATE ${library} GTest::gmock GTest::gtest_main)
  endif()
endfunction()

# Builds a folder's sources of wide instructions again for the Platform test program, over SIMD
# Everywhere's portable intrinsics (Platform/Accelerate/InstructionRegion.hpp), in a static
# library `name` linked into PlatformTests: a processor without those instructions still runs
# their logic there. Only on x86-64 and when the tests are built, and only as PlatformTests needs
# it (a build that leaves that program out builds none of it).
function(quendra_emulated_wide_sources name)
  if(NOT QUENDRA_BUILD_TESTS OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    return()
  endif()
  find_path(SIMDE_INCLUDE_DIR simde/x86/avx512.h REQUIRED)
  add_library(${name} STATIC EXCLUDE_FROM_ALL ${ARGN})
  target_include_directories(${name} PRIVATE ${SIMDE_INCLUDE_DIR})
  target_compile_definitions(${name} PRIVATE QUENDRA_EMULATED_ROADS)
  # Its wide types are structures of 256-bit halves there, passed between its inlined helpers;
  # clang warns of their passing without AVX-512's registers (-Wpsabi), which nothing outside sees.
  target_compile_options(${name} PRIVATE -mavx2 -mfma -mf16c -Wno-psabi)
  target_link_libraries(${name} PRIVATE Platform)
  set_target_properties(${name} PROPERTIES QUENDRA_NO_UNITY_BUILD ON)
  target_link_libraries(PlatformTests PRIVATE ${name})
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

# Build speed: the whole of CI must fit a two-core machine with a cold compiler cache.
#
# Unity builds (QUENDRA_UNITY_BUILD): quendra_speed_up_build(), called once at the end of the
# top-level CMakeLists.txt, goes through every target of the build and compiles its C++ sources
# QUENDRA_UNITY_BATCH_SIZE at a time in the order of their paths, so that a batch may span
# neighbouring folders of the target: one file in the build tree's unity/ folder includes each
# batch's sources (by their path from the repository root, so a clone elsewhere reuses the
# compiler cache). Batches bounded by folders left many of a few files each, and every batch pays
# again for the headers and templates all of them share (six batches of an application test
# folder or two took 45 CPU-seconds, the same 24 sources in one batch 26). So the names a source
# keeps to itself (static functions, anonymous namespaces, type and namespace aliases, macros)
# must be unique within its target, and a using-directive must stay inside a named namespace (in
# an anonymous one it reaches every source after it). A source that cannot share a batch gets the source property
# SKIP_UNITY_BUILD_INCLUSION (with TARGET_DIRECTORY <target>); sources with their own compile
# definitions or options are always compiled alone, and so is a target with the property
# QUENDRA_NO_UNITY_BUILD.
#
# Test programs (targets linking GoogleTest) are compiled with QUENDRA_TEST_OPTIONS after the
# build type's options (-Og unless set otherwise; empty keeps the build type's) in every build
# type but Debug: the code they test is in the libraries, built as the build type says, and a
# test source at -O2 costs half again the compile time of one at -Og. The sanitizer build
# (scripts/sanitizer-build) gives -O0 and no fuzzing coverage: a sanitized test source at -O1
# with coverage took 2.5 times as long to compile.
#
# The application's own code (targets with the property QUENDRA_APP_CODE: its windows, settings,
# history and the like, where the speech package does the heavy work) is compiled with
# QUENDRA_APP_OPTIONS (-Og unless set otherwise) after the build type's in every build type but
# Debug and Release: at -O2 a batch of it took half again as long to compile, and the library
# was a fifth of the build. A Release build, the one that ships, keeps the build type's options.
#
# The tests' fixture writers and stand-in servers (the bundle writers of tools/mlbundle, the test
# hub, the fake chat server and the like: targets with the property QUENDRA_TEST_FIXTURE) are
# compiled with QUENDRA_FIXTURE_OPTIONS after the build type's (-Og unless set otherwise: the bundle
# writers' batches took 104 CPU-seconds at -O2, 45 at -Og, and they run for a moment). The
# instrumented build (scripts/sanitizer-build) compiles them without the sanitizers: they are the
# tests' own trusted code, which the sanitized code under test calls or is fed by, and ASan and
# UBSan take plain objects linked beside instrumented ones. QUENDRA_TARGET_OPTIONS gives single
# targets options of their own (<target>:<option> items), last on their command lines.
#
# Precompiled headers (QUENDRA_PRECOMPILED_HEADERS): every target left with three or more
# compile units precompiles the standard library's large headers and nlohmann-json, and a test
# program (a target linking GoogleTest) GoogleTest and GoogleMock as well, and a target linking Qt
# Widgets the Qt headers most of its sources include (the windows' batches parsed them each).
set(QUENDRA_PRECOMPILED_COMMON <algorithm> <array> <atomic> <charconv> <chrono> <cmath> <cstdint>
    <cstring> <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex> <optional> <set>
    <span> <sstream> <stdexcept> <string> <string_view> <thread> <utility> <vector>
    <nlohmann/json.hpp>)
set(QUENDRA_PRECOMPILED_TEST <gtest/gtest.h> <gmock/gmock.h>)
set(QUENDRA_PRECOMPILED_QT <QApplication> <QHBoxLayout> <QImage> <QLabel> <QLineEdit> <QPainter>
    <QPushButton> <QVBoxLayout> <QWidget>)

function(quendra_collect_targets directory out)
  get_property(found DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    quendra_collect_targets(${subdirectory} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Whether `source` of `target` must be compiled on its own.
function(quendra_compiled_alone target source out)
  set(alone FALSE)
  foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
                   SKIP_UNITY_BUILD_INCLUSION GENERATED HEADER_FILE_ONLY)
    get_source_file_property(value ${source} TARGET_DIRECTORY ${target} ${property})
    if(value)
      set(alone TRUE)
    endif()
  endforeach()
  set(${out} ${alone} PARENT_SCOPE)
endfunction()

# Replaces the batched sources of `target` by its unity files; sets `units` to the number of
# C++ compile units left. The batched sources are taken in the order of their paths, so a batch
# may span neighbouring folders of the target.
function(quendra_unity_target target units)
  get_target_property(target_dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  get_target_property(no_unity ${target} QUENDRA_NO_UNITY_BUILD)
  set(batch_sources)
  set(count 0)
  foreach(source ${sources})
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    math(EXPR count "${count} + 1")
    if(NOT IS_ABSOLUTE ${source})
      set(source ${target_dir}/${source})
    endif()
    # A source another target of this folder batches as well is marked header-only already.
    get_property(batched_here GLOBAL PROPERTY QUENDRA_UNITY_BATCHED)
    if("${target_dir}|${source}" IN_LIST batched_here)
      set(alone FALSE)
    else()
      quendra_compiled_alone(${target} ${source} alone)
    endif()
    if(alone OR no_unity OR NOT QUENDRA_UNITY_BUILD)
      continue()
    endif()
    list(APPEND batch_sources ${source})
  endforeach()
  list(LENGTH batch_sources batched)
  if(batched LESS 2)
    set(${units} ${count} PARENT_SCOPE)
    return()
  endif()
  list(SORT batch_sources)
  set(index 0)
  while(batch_sources)
    list(LENGTH batch_sources left)
    set(take ${QUENDRA_UNITY_BATCH_SIZE})
    if(left LESS take)
      set(take ${left})
    endif()
    list(SUBLIST batch_sources 0 ${take} batch)
    if(take EQUAL left)
      set(batch_sources "")
    else()
      list(SUBLIST batch_sources ${take} -1 batch_sources)
    endif()
    set(content "/* Written by cmake/QuendraFolders.cmake: one compile unit of ${target}. */\n")
    foreach(source ${batch})
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
      string(APPEND content "#include \"${relative}\"\n")
    endforeach()
    set(unity_file ${PROJECT_BINARY_DIR}/unity/${target}/${target}_${index}.cpp)
    file(CONFIGURE OUTPUT ${unity_file} CONTENT "${content}")
    set_source_files_properties(${batch} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    foreach(source ${batch})
      set_property(GLOBAL APPEND PROPERTY QUENDRA_UNITY_BATCHED "${target_dir}|${source}")
    endforeach()
    target_sources(${target} PRIVATE ${unity_file})
    # A type of an anonymous namespace inside a class of the source would look, to GCC, like
    # one of a header shared by several sources; here it is not (clang has no such warning).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set_source_files_properties(${unity_file} TARGET_DIRECTORY ${target} PROPERTIES
                                  COMPILE_OPTIONS -Wno-subobject-linkage)
    endif()
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    math(EXPR count "${count} - ${take} + 1")
    math(EXPR index "${index} + 1")
  endwhile()
  set(${units} ${count} PARENT_SCOPE)
endfunction()

# Programs folded into one (QUENDRA_FOLD_PROGRAMS on): a program with the target property
# QUENDRA_FOLD_INTO <name> is left out of `all` (building it by its name still works), and its
# sources, link items, compile definitions, options, include folders and dependencies go into the
# program <name> instead, which is compiled as a test program is (QUENDRA_TEST_OPTIONS), in unity
# batches like any other target. The benchmarks use it
# (bench/CMakeLists.txt): a build that only checks that they still build and link (CI; they run
# from scripts/bench's Release build, one program each) compiles each once without the build
# type's optimisation and links once instead of once a benchmark. A program the folder left out of
# `all` itself stays out. A folder calls quendra_fold_programs() once, anywhere in its
# CMakeLists.txt: the folding is done at the end of the folder, when all it says of its programs
# is known, and in its scope, where the packages it found are.
function(quendra_fold_programs)
  if(QUENDRA_FOLD_PROGRAMS)
    cmake_language(DEFER CALL quendra_fold_folder_programs)
  endif()
endfunction()

function(quendra_fold_folder_programs)
  get_property(targets DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(into ${target} QUENDRA_FOLD_INTO)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(NOT into OR excluded)
      continue()
    endif()
    get_target_property(target_dir ${target} SOURCE_DIR)
    if(NOT TARGET ${into})
      add_executable(${into})
      get_target_property(binary_dir ${target} BINARY_DIR)
      set_target_properties(${into} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${binary_dir}
                            QUENDRA_CHECK_ONLY ON)
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
      if(NOT IS_ABSOLUTE ${source} AND NOT source MATCHES "^\\$<")
        set(source ${target_dir}/${source})
      endif()
      target_sources(${into} PRIVATE ${source})
    endforeach()
    foreach(property LINK_LIBRARIES COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES
                     LINK_OPTIONS MANUALLY_ADDED_DEPENDENCIES)
      get_target_property(values ${target} ${property})
      if(NOT values)
        continue()
      endif()
      if(property STREQUAL "LINK_LIBRARIES")
        target_link_libraries(${into} PRIVATE ${values})
      elseif(property STREQUAL "COMPILE_DEFINITIONS")
        target_compile_definitions(${into} PRIVATE ${values})
      elseif(property STREQUAL "COMPILE_OPTIONS")
        target_compile_options(${into} PRIVATE ${values})
      elseif(property STREQUAL "INCLUDE_DIRECTORIES")
        target_include_directories(${into} PRIVATE ${values})
      elseif(property STREQUAL "LINK_OPTIONS")
        target_link_options(${into} PRIVATE ${values})
      else()
        add_dependencies(${into} ${values})
      endif()
    endforeach()
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endforeach()
endfunction()

# The coverage libFuzzer steers by (QUENDRA_FUZZ_COVERAGE, compile options; scripts/sanitizer-build
# gives -fsanitize=fuzzer-no-link) goes on the fuzz harnesses (targets with the property
# QUENDRA_FUZZER, tools/fuzz/harnesses) and on every target of this build they link, directly or
# through another. What no harness links (the speech package, the application, the test programs
# and tools) is compiled without it, and runs its sanitized tests without its counters.
function(quendra_fuzz_coverage targets)
  set(pending)
  foreach(target ${targets})
    get_target_property(fuzzer ${target} QUENDRA_FUZZER)
    if(fuzzer)
      list(APPEND pending ${target})
    endif()
  endforeach()
  set(covered)
  while(pending)
    list(POP_FRONT pending target)
    if(target IN_LIST covered)
      continue()
    endif()
    list(APPEND covered ${target})
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(items ${target} ${property})
      foreach(item ${items})
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        if(NOT TARGET "${item}")
          continue()
        endif()
        get_target_property(aliased ${item} ALIASED_TARGET)
        if(aliased)
          set(item ${aliased})
        endif()
        get_target_property(imported ${item} IMPORTED)
        if(NOT imported)
          list(APPEND pending ${item})
        endif()
      endforeach()
    endforeach()
  endwhile()
  foreach(target ${covered})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      target_compile_options(${target} PRIVATE ${QUENDRA_FUZZ_COVERAGE})
    endif()
  endforeach()
  message(STATUS "Fuzzing coverage (${QUENDRA_FUZZ_COVERAGE}) on: ${covered}")
endfunction()

function(quendra_speed_up_build)
  quendra_collect_targets(${PROJECT_SOURCE_DIR} targets)
  if(QUENDRA_FUZZ_COVERAGE)
    quendra_fuzz_coverage("${targets}")
  endif()
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    quendra_unity_target(${target} units)
    get_target_property(links ${target} LINK_LIBRARIES)
    set(test_program FALSE)
    if(links MATCHES "GTest::" OR target MATCHES "Tests$")
      set(test_program TRUE)
    endif()
    # A program only built to show that it still builds (quendra_fold_programs) takes the test
    # programs' options, not their headers.
    get_target_property(check_only ${target} QUENDRA_CHECK_ONLY)
    if((test_program OR check_only) AND QUENDRA_TEST_OPTIONS AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
      target_compile_options(${target} PRIVATE ${QUENDRA_TEST_OPTIONS})
    endif()
    get_target_property(app_code ${target} QUENDRA_APP_CODE)
    if(app_code AND NOT test_program AND QUENDRA_APP_OPTIONS AND NOT CMAKE_BUILD_TYPE MATCHES "^(Debug|Release)$")
      target_compile_options(${target} PRIVATE ${QUENDRA_APP_OPTIONS})
    endif()
    get_target_property(fixture ${target} QUENDRA_TEST_FIXTURE)
    if(fixture AND QUENDRA_FIXTURE_OPTIONS)
      target_compile_options(${target} PRIVATE ${QUENDRA_FIXTURE_OPTIONS})
    endif()
    foreach(item ${QUENDRA_TARGET_OPTIONS})
      if(item MATCHES "^${target}:(.+)$")
        target_compile_options(${target} PRIVATE ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(QUENDRA_PRECOMPILED_HEADERS AND units GREATER_EQUAL 3)
      set(headers ${QUENDRA_PRECOMPILED_COMMON})
      if(test_program)
        list(APPEND headers ${QUENDRA_PRECOMPILED_TEST})
      endif()
      if(links MATCHES "Qt6::Widgets")
        list(APPEND headers ${QUENDRA_PRECOMPILED_QT})
      endif()
      target_precompile_headers(${target} PRIVATE ${headers})
    endif()
  endforeach()
endfunction()
